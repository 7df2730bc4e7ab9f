// Every way the program ends: by its own double-click, as a second copy,
// without a display, when the X server goes, when its window is closed or
// destroyed from outside, on a signal. Each ends with its own exit code (or
// dies of the signal), leaves the settings file as it must be, never hangs,
// and lets the next start come up at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <string>

#include "platform/forms/forms.h"
#include "tests/fixture/wait.h"
#include "tests/x11/desktop.h"
#include "tests/x11/shown_head.h"

namespace tobbelin::test::x11 {
namespace {

constexpr platform::POINT kFirstPlace{822, 0};  // the top centre of 1920 x 1080
constexpr platform::POINT kLeftEye{94, 68};
constexpr int kCannotRun = 1;
constexpr int kWindowGone = platform::kExitNoWindowLeft;

// The first copy, its window shown at the first start's place.
Child& Shown(const Desktop& desktop, Companion& companion) {
  Child& run = companion.Start();
  EXPECT_NE(WaitForWindow(desktop, companion), 0u);
  return run;
}

Child& EndBySignal(const Desktop& desktop, Companion& companion, int signal) {
  Child& run = Shown(desktop, companion);
  run.Signal(signal);
  return run;
}

struct Way {
  const char* name;
  // Starts what is needed and makes a copy end; returns that copy.
  Child& (*end)(Desktop& desktop, Companion& companion);
  int code;              // its exit code, or KilledBy(the signal)
  const char* settings;  // the file afterwards; nullptr: none
  // Its one line of output contains this; "": says nothing; nullptr: not
  // looked at (where the window went, requests on their way to it may fail,
  // and each kind of failure is told once).
  const char* says;
};

void PrintTo(const Way& way, std::ostream* out) {
  *out << way.name;
}

constexpr Way kWays[] = {
    {"double_click",
     [](Desktop& desktop, Companion& companion) -> Child& {
       Child& run = Shown(desktop, companion);
       desktop.MovePointer(kFirstPlace.x + kLeftEye.x, kFirstPlace.y + kLeftEye.y);
       desktop.DoubleClick();
       return run;
     },
     0, "[Ferrowind Tobbelin]\r\nTop=0\r\nLeft=12330\r\n", ""},
    // The copy that ends is the second; the first runs on.
    {"second_copy",
     [](Desktop& desktop, Companion& companion) -> Child& {
       Shown(desktop, companion);
       return companion.Start();
     },
     0, nullptr, ""},
    {"no_display",
     [](Desktop& desktop, Companion& companion) -> Child& {
       companion.UseDisplay({});
       Child& run = companion.Start();
       companion.UseDisplay(desktop.ClientEnvironment());
       return run;
     },
     kCannotRun, nullptr, "DISPLAY"},
    {"server_gone",
     [](Desktop& desktop, Companion& companion) -> Child& {
       Child& run = Shown(desktop, companion);
       desktop.StopServer();
       return run;
     },
     kCannotRun, nullptr, "X server"},
    {"window_closed_by_the_window_manager",
     [](Desktop& desktop, Companion& companion) -> Child& {
       Child& run = Shown(desktop, companion);
       desktop.AskToClose(desktop.WindowsOfClass("tobbelin").at(0));
       return run;
     },
     kWindowGone, nullptr, nullptr},
    {"window_destroyed_from_outside",
     [](Desktop& desktop, Companion& companion) -> Child& {
       Child& run = Shown(desktop, companion);
       desktop.Close(desktop.WindowsOfClass("tobbelin").at(0));
       return run;
     },
     kWindowGone, nullptr, nullptr},
    {"sigterm",
     [](Desktop& desktop, Companion& companion) -> Child& {
       return EndBySignal(desktop, companion, SIGTERM);
     },
     KilledBy(SIGTERM), nullptr, ""},
    {"sigint",
     [](Desktop& desktop, Companion& companion) -> Child& {
       return EndBySignal(desktop, companion, SIGINT);
     },
     KilledBy(SIGINT), nullptr, ""},
    {"sigkill",
     [](Desktop& desktop, Companion& companion) -> Child& {
       return EndBySignal(desktop, companion, SIGKILL);
     },
     KilledBy(SIGKILL), nullptr, ""},
};

class WaysToEndTest : public ::testing::TestWithParam<Way> {};

TEST_P(WaysToEndTest, ExactCodeSettingsAsTheyMustBeAndTheNextStartComesUp) {
  const Way& way = GetParam();
  auto desktop = std::make_unique<Desktop>();
  Companion companion(desktop->ClientEnvironment());
  Child& ending = way.end(*desktop, companion);
  ASSERT_FALSE(::testing::Test::HasFailure());
  const auto code = ending.WaitExit(kEndsWithin);
  ASSERT_TRUE(code.has_value()) << "still running; output: " << companion.Output();
  EXPECT_EQ(*code, way.code) << "output: " << companion.Output();
  if (way.settings == nullptr) {
    EXPECT_FALSE(companion.Settings().has_value()) << *companion.Settings();
  } else {
    EXPECT_EQ(companion.Settings().value_or("(no file)"), way.settings);
  }
  const std::string output = companion.Output();
  if (way.says != nullptr && *way.says == '\0') {
    EXPECT_EQ(output, "");
  } else if (way.says != nullptr) {
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    EXPECT_NE(output.find(way.says), std::string::npos) << output;
  }

  // Whatever still runs goes (the first copy of "second_copy"); then the
  // next start, on a new server where the last one went, comes up at once
  // where the settings file says.
  companion.StopAll();
  if (!desktop->Alive()) {
    desktop = std::make_unique<Desktop>();
    companion.UseDisplay(desktop->ClientEnvironment());
  }
  Child& next = companion.Start();
  const WindowId window = WaitForWindow(*desktop, companion);
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(next.Running());
  const platform::POINT at = desktop->Position(window);
  EXPECT_EQ(at.x, kFirstPlace.x);
  EXPECT_EQ(at.y, kFirstPlace.y);
}

INSTANTIATE_TEST_SUITE_P(All, WaysToEndTest, ::testing::ValuesIn(kWays),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tobbelin::test::x11
