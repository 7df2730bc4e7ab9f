// The program ends when none of its windows is left: destroyed or closed from
// outside, or never made. Then no handler runs, so nothing is written, and no
// message loop waits for ever with no window.
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_modul.h"
#include "tests/headless/fixture.h"
#include "watcher/f_wendrel.h"

namespace tobbelin::test::headless {
namespace {

using platform::headless::Fault;

class LifetimeTest : public HeadlessTest {
 protected:
  watcher::fWendrel& Window() { return runtime_.Instance<watcher::fWendrel>(); }
  std::vector<std::string> CallNames() const {
    std::vector<std::string> names;
    for (const auto& call : system_.Calls()) names.push_back(call.name);
    return names;
  }
};

// When another program destroys the window: resting, or in the middle of a
// move (button held, pointer moving on after it went).
struct Moment {
  const char* name;
  bool moving;
};

void PrintTo(const Moment& moment, std::ostream* out) {
  *out << moment.name;
}

class DestroyedFromOutsideTest : public LifetimeTest,
                                 public ::testing::WithParamInterface<Moment> {};

TEST_P(DestroyedFromOutsideTest, EndsTheProgramWithoutSavingAndNothingRunsAfter) {
  runtime_.Start(app::AppModul::Main);
  ASSERT_FALSE(runtime_.Ended());
  const platform::Hwnd window = Window().hWnd();
  const platform::POINT at = system_.Window(window).position;
  system_.MovePointer(at.x + 94, at.y + 68);
  if (GetParam().moving) system_.PressButton(1);
  system_.ClearCalls();
  system_.DestroyFromOutside(window);
  EXPECT_TRUE(runtime_.Ended());
  EXPECT_EQ(runtime_.ExitCode(), platform::kExitNoWindowLeft);
  EXPECT_FALSE(Window().Loaded());
  // Nothing runs any more: no tick, no press, no double-click.
  system_.MovePointer(at.x + 200, at.y + 200);
  if (GetParam().moving) system_.ReleaseButton(1);
  system_.Tick();
  system_.MovePointer(900, 70);
  system_.DoubleClick();
  EXPECT_EQ(CallNames(), std::vector<std::string>{"Quit"});
  EXPECT_FALSE(std::filesystem::exists(IniPath()));
}

INSTANTIATE_TEST_SUITE_P(Moments, DestroyedFromOutsideTest,
                         ::testing::Values(Moment{"resting", false},
                                           Moment{"in_the_middle_of_a_move", true}),
                         [](const auto& param) { return std::string(param.param.name); });

// What the Windows backend does when RegisterClassExA or CreateWindowExA
// fails: no window, or a failure raised.
class WindowNeverMadeTest : public LifetimeTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(WindowNeverMadeTest, EndsInsteadOfRunningALoopWithoutAWindow) {
  system_.InjectFault("CreateWindow", GetParam());
  EXPECT_EQ(runtime_.Run(app::AppModul::Main), platform::kExitNoWindowLeft);
  EXPECT_TRUE(runtime_.Ended());
  EXPECT_TRUE(system_.Ended());
  EXPECT_EQ(system_.IndexOf("RunMessageLoop"), -1);
  EXPECT_FALSE(Window().Loaded());
  EXPECT_TRUE(system_.Windows().empty());
  EXPECT_EQ(system_.IndexOf("SetTimer"), -1);
  EXPECT_FALSE(std::filesystem::exists(IniPath()));
}

INSTANTIATE_TEST_SUITE_P(Faults, WindowNeverMadeTest,
                         ::testing::Values(Fault::Reports, Fault::Unreachable),
                         [](const auto& param) {
                           return std::string(param.param == Fault::Reports ? "no_window"
                                                                            : "raises");
                         });

TEST_F(LifetimeTest, AWindowThatCouldNotBeMadeIsMadeAtTheNextAccess) {
  system_.InjectFault("CreateWindow", Fault::Unreachable);
  EXPECT_THROW(Window().SetTop(0), platform::Failure);
  EXPECT_FALSE(Window().Loaded());
  system_.ClearFaults();
  Window().SetTop(150);
  ASSERT_TRUE(Window().Loaded());
  // Loaded in full, once: shaped, on top, its timer running.
  EXPECT_EQ(system_.CallsNamed("SetWindowRgn").size(), 1u);
  EXPECT_EQ(system_.CallsNamed("SetWindowPos").size(), 1u);
  EXPECT_EQ(system_.CallsNamed("SetTimer").size(), 1u);
  EXPECT_EQ(system_.Window(Window().hWnd()).position.y, 10);
}

TEST_F(LifetimeTest, ATimerThatCannotStartCostsOnlyItsTicks) {
  system_.InjectFault("SetTimer", Fault::Unreachable);
  EXPECT_EQ(runtime_.Run(app::AppModul::Main), 0);
  EXPECT_FALSE(runtime_.Ended());
  const auto& state = system_.Window(Window().hWnd());
  EXPECT_TRUE(state.shape.has_value());
  EXPECT_TRUE(state.topmost);
  EXPECT_TRUE(state.visible);
}

// A window of its own beside the watcher: the program lasts while either is
// left.
class Plain : public platform::Form {
 public:
  Plain() : platform::Form(Config()) {}

 private:
  static platform::FormConfig Config() {
    platform::FormConfig config;
    config.clientWidth = 300;
    config.clientHeight = 300;
    return config;
  }
};

TEST_F(LifetimeTest, TheProgramLastsWhileAnyWindowIsLeft) {
  runtime_.Start(app::AppModul::Main);
  Plain& other = runtime_.Instance<Plain>();
  other.Show();
  system_.DestroyFromOutside(Window().hWnd());
  EXPECT_FALSE(runtime_.Ended());
  system_.DestroyFromOutside(other.hWnd());
  EXPECT_TRUE(runtime_.Ended());
  EXPECT_EQ(runtime_.ExitCode(), platform::kExitNoWindowLeft);
}

}  // namespace
}  // namespace tobbelin::test::headless
