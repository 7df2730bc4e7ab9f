// Under each window manager, and under none: what the head asks of the
// manager (to be kept above others, no taskbar entry) is what the manager
// keeps in its state; and whether a focused window shown full screen covers
// it, which is the manager's choice (the EWMH stacks such a window above
// those kept above; some managers do not).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/fixture/wait.h"
#include "tests/x11/desktop.h"
#include "tests/x11/picture.h"
#include "tests/x11/shown_head.h"
#include "tests/x11/window_manager.h"

namespace tobbelin::test::x11 {
namespace {

constexpr platform::POINT kTopCentre{822, 0};  // 1920 x 1080
constexpr platform::Colour kRed = platform::Rgb(255, 0, 0);

DesktopOptions Under(WindowManager manager) {
  DesktopOptions options;
  options.manager = manager;
  return options;
}

// Where the head stays above a focused full-screen window (as measured,
// and as docs/x11.md says). With no manager nothing is shown full screen,
// and the head raises itself over whatever covers it.
bool AboveFullscreen(WindowManager manager) {
  switch (manager) {
    case WindowManager::NoManager:
    case WindowManager::Xfwm4:
    case WindowManager::Xfwm4Compositing:
    case WindowManager::Mutter:
      return true;
    default:
      return false;
  }
}

// A solid point of the head at the top centre, off the painted eyes.
platform::POINT SolidPoint() {
  const platform::Image shape = ExpectedShape();
  for (int y = shape.height() / 2;; ++y) {
    for (int x = 0; x < shape.width(); ++x) {
      if (shape.at(x, y) != 0 && !UnderAnEye(x, y)) return {kTopCentre.x + x, kTopCentre.y + y};
    }
  }
}

class StackingTest : public ::testing::TestWithParam<WindowManager> {
 protected:
  StackingTest() : desktop_(Under(GetParam())), companion_(desktop_.ClientEnvironment()) {}
  void SetUp() override {
    companion_.Start();
    window_ = WaitForWindow(desktop_, companion_);
    ASSERT_NE(window_, 0u);
  }
  Desktop desktop_;
  Companion companion_;
  WindowId window_ = 0;
};

TEST_P(StackingTest, TheManagerKeepsItAboveAndOffTheTaskbar) {
  desktop_.WaitUntilQuiet();
  EXPECT_TRUE(desktop_.HasAtom(window_, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"));
  EXPECT_TRUE(desktop_.HasAtom(window_, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"));
}

TEST_P(StackingTest, AFocusedFullScreenWindowCoversItWhereTheManagerSaysSo) {
  const bool managed = GetParam() != WindowManager::NoManager;
  // With no manager, a window as large as the screen, on top, stands for one
  // shown full screen.
  const WindowId full = managed ? desktop_.OpenWindow(100, 100, 800, 600, kRed, false)
                                : desktop_.OpenWindow(0, 0, 1920, 1080, kRed, false);
  if (managed) {
    desktop_.AskFullscreen(full);
    ASSERT_TRUE(WaitUntil([&] {
      return desktop_.HasAtom(full, "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN");
    })) << "not shown full screen";
    ASSERT_TRUE(WaitUntil([&] {
      const platform::RECT r = desktop_.Rectangle(full);
      return r.left == 0 && r.top == 0 && r.right == 1920 && r.bottom == 1080;
    })) << "not the whole screen";
  }
  // Focused, as a user who clicks into it has it.
  desktop_.MovePointer(1900, 1000);
  desktop_.Click(1);
  ASSERT_TRUE(!managed || WaitUntil([&] { return desktop_.KeyboardFocus() == full; }))
      << "the full-screen window did not get the focus";
  const platform::POINT head = SolidPoint();
  const bool above = AboveFullscreen(GetParam());
  const auto shows = [&] { return (desktop_.PixelAt(head.x, head.y) != kRed) == above; };
  EXPECT_TRUE(WaitUntil(shows)) << (above ? "covered by" : "above") << " the full-screen window";
  desktop_.WaitUntilQuiet();
  EXPECT_TRUE(shows()) << "after a while " << (above ? "covered by" : "above")
                       << " the full-screen window";
}

INSTANTIATE_TEST_SUITE_P(Desktops, StackingTest, ::testing::ValuesIn(AllWindowManagers()),
                         [](const auto& param) { return NameOf(param.param); });

}  // namespace
}  // namespace tobbelin::test::x11
