// Under XWayland with the compositor's helper (the GNOME Shell extension, the
// KWin script the program loads): the eyes follow the pointer over native
// Wayland windows and the bare desktop, where X11 alone does not see it, on
// two monitors, at the exact root position.
#include <gtest/gtest.h>

#include <string>

#include "tests/fixture/companion.h"
#include "tests/wayland/eyes.h"
#include "tests/wayland/session.h"
#include "watcher/eye_maths.h"

namespace tobbelin::test::wayland {
namespace {

constexpr platform::Colour kX11Colour = platform::Rgb(0, 255, 255);

struct FollowDesk {
  const char* name;
  Compositor compositor;
  int x11Primary;  // the monitor, from the left, where the program's coordinates start
};

void PrintTo(const FollowDesk& desk, std::ostream* out) {
  *out << desk.name;
}

struct Step {
  const char* name;
  platform::POINT pointer;  // root coordinates
  Direction left;           // where the pupils must turn
  Direction right;
  bool x11Sees;  // whether XQueryPointer sees the pointer there
};

class FollowTest : public ::testing::TestWithParam<FollowDesk> {};

TEST_P(FollowTest, TheEyesFollowThePointerOverEveryWindowAtItsRootPosition) {
  const FollowDesk desk = GetParam();
  // Two monitors of 1280 x 800 side by side; the compositor opens the native
  // window, maximized, on the left one. The head stands on the right one.
  Session session({std::string(desk.name) + "-follow",
                   desk.compositor,
                   {{1280, 800}, {1280, 800}},
                   /*extensionEnabled=*/true});
  if (desk.x11Primary != 0) session.SetX11Primary(desk.x11Primary);
  const platform::POINT origin{1280 * desk.x11Primary, 0};
  session.OpenNativeWindow(300, 400);
  session.OpenX11Window(2200, 250, 250, 250, kX11Colour);

  Companion companion(session.ClientEnvironment(), /*withBus=*/true);
  companion.PlaceAt(1780 - origin.x, 300);
  Child& run = companion.Start();
  const WindowId window = session.WaitForX11Client("tobbelin");
  ASSERT_NE(window, 0u) << companion.Output();
  const platform::POINT corner = session.X11Position(window);
  ASSERT_EQ(corner.x, 1780);
  ASSERT_EQ(corner.y, 300);
  const platform::POINT leftEye{corner.x + watcher::kLeftEyeCentre.x,
                                corner.y + watcher::kLeftEyeCentre.y};

  const Step steps[] = {
      // X11 sees it too: the pupils start out looking the other way.
      {"x11-window-right", {2300, leftEye.y}, {1, 0}, {1, 0}, true},
      // Exactly on the left eye's centre: one pixel off would turn that
      // pupil all the way.
      {"left-eye-centre", leftEye, kCentred, {-1, 0}, true},
      {"native-window-left", {300, leftEye.y}, {-1, 0}, {-1, 0}, false},
      {"desktop-below", {1917, 780}, {0, 1}, {0, 1}, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    session.MovePointer(step.pointer.x, step.pointer.y);
    EXPECT_EQ(PupilsTurned(session, corner, step.left, step.right, step.name), "");
    const platform::POINT x11 = session.X11Pointer();
    // Where X11 does not see the pointer, only the helper can have turned
    // the eyes.
    EXPECT_EQ(x11.x == step.pointer.x && x11.y == step.pointer.y, step.x11Sees)
        << "XQueryPointer: " << x11.x << "," << x11.y;
  }
  EXPECT_TRUE(run.Running()) << companion.Output();
}

INSTANTIATE_TEST_SUITE_P(Desktops, FollowTest,
                         ::testing::Values(
                             // X11's primary monitor moved to the right: the program's coordinates
                             // start at root (1280, 0) and the left monitor's are negative.
                             FollowDesk{"gnome", Compositor::Gnome, 1},
                             FollowDesk{"kwin", Compositor::Kwin, 0}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tobbelin::test::wayland
