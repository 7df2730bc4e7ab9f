// At login the companion may start before the window manager is ready, and a
// window manager that is still starting drops map requests. One that never
// shows the window leaves the user with nothing on the screen: the program
// says so.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <thread>

#include "tests/fixture/wait.h"
#include "tests/x11/desktop.h"
#include "tests/x11/shown_head.h"

namespace tobbelin::test::x11 {
namespace {

TEST(LateWindowManagerTest, TheWindowAppearsEvenWhenTheFirstMapRequestIsDropped) {
  DesktopOptions options;
  options.manager = WindowManager::NoManager;
  Desktop desktop(options);
  desktop.RunSimpleWindowManager(/*dropped=*/2);
  Companion companion(desktop.ClientEnvironment());
  companion.Start();
  WindowId window = 0;
  const bool appeared = WaitUntil(
      [&] {
        const auto windows = desktop.TopLevelsOfClass("tobbelin");
        if (windows.size() != 1 || !desktop.Viewable(windows[0])) return false;
        window = windows[0];
        return true;
      },
      5s);
  ASSERT_TRUE(appeared) << companion.Output();
  const platform::POINT at = desktop.Position(window);
  EXPECT_EQ(at.x, 822);  // and where it belongs: top edge, centred
  EXPECT_EQ(at.y, 0);
}

TEST(LateWindowManagerTest, AWindowNeverShownIsToldOnStderrOnce) {
  DesktopOptions options;
  options.manager = WindowManager::NoManager;
  Desktop desktop(options);
  desktop.RunSimpleWindowManager(/*dropped=*/INT_MAX);
  Companion companion(desktop.ClientEnvironment());
  companion.Start();
  const std::string told = "the window has not appeared 5 s after it asked to be shown";
  ASSERT_TRUE(WaitUntil([&] { return companion.Output().find(told) != std::string::npos; }, 8s))
      << companion.Output();
  // Asked again every half second meanwhile, and told only once.
  std::this_thread::sleep_for(1s);
  const std::string output = companion.Output();
  EXPECT_EQ(output.find(told), output.rfind(told)) << output;
  EXPECT_TRUE(desktop.TopLevelsOfClass("tobbelin").size() == 1 &&
              !desktop.Viewable(desktop.TopLevelsOfClass("tobbelin")[0]));
}

}  // namespace
}  // namespace tobbelin::test::x11
