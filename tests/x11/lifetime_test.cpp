// How the program ends when something outside ends it: the X server going
// away, an interrupt, its window destroyed or closed. It never hangs or
// spins, and writes nothing.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "platform/forms.h"
#include "tests/fixture/wait.h"
#include "tests/x11/companion.h"
#include "tests/x11/desktop.h"

namespace tobbelin_x11 {
namespace {

TEST(LifetimeTest, EndsPromptlyWhenTheServerGoesAway) {
  Desktop desktop;
  Companion companion(&desktop);
  Child& run = companion.Start();
  ASSERT_NE(companion.WaitForWindow(), 0u);
  desktop.StopServer();
  const auto code = run.WaitExit(3s);
  ASSERT_TRUE(code.has_value()) << "still running without a server";
  EXPECT_NE(*code, 0);
  EXPECT_NE(companion.Output().find("X server"), std::string::npos) << companion.Output();
  EXPECT_FALSE(companion.Settings().has_value());
}

class InterruptTest : public ::testing::TestWithParam<int> {};

TEST_P(InterruptTest, EndsWithoutWritingTheSettingsFile) {
  Desktop desktop;
  Companion companion(&desktop);
  Child& run = companion.Start();
  ASSERT_NE(companion.WaitForWindow(), 0u);
  run.Signal(GetParam());
  const auto code = run.WaitExit(3s);
  ASSERT_TRUE(code.has_value());
  EXPECT_FALSE(companion.Settings().has_value());
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& param) {
                           return std::string(param.param == SIGTERM ? "term" : "interrupt");
                         });

struct Removal {
  const char* name;
  void (Desktop::*remove)(WindowId);
};

void PrintTo(const Removal& removal, std::ostream* out) {
  *out << removal.name;
}

class WindowGoneTest : public ::testing::TestWithParam<Removal> {};

TEST_P(WindowGoneTest, EndsWithoutSavingAndTheNextStartComesUp) {
  Desktop desktop;
  Companion companion(&desktop);
  Child& run = companion.Start();
  const WindowId window = companion.WaitForWindow();
  ASSERT_NE(window, 0u);
  (desktop.*GetParam().remove)(window);
  const auto code = run.WaitExit(3s);
  ASSERT_TRUE(code.has_value()) << "still running without its window";
  EXPECT_EQ(*code, platform::kExitNoWindowLeft);
  EXPECT_FALSE(companion.Settings().has_value());

  // The lock went with it: the next start comes up at once.
  Child& next = companion.Start();
  EXPECT_NE(companion.WaitForWindow(), 0u);
  EXPECT_TRUE(next.Running());
}

INSTANTIATE_TEST_SUITE_P(Ways, WindowGoneTest,
                         ::testing::Values(Removal{"destroyed_from_outside", &Desktop::Close},
                                           Removal{"closed_by_the_window_manager",
                                                   &Desktop::AskToClose}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tobbelin_x11
