// A click in a see-through part of the head lands on the native Wayland
// window behind it, where XWayland passes the window's input shape on to the
// compositor (XWayland 24 does; 22.1, Debian 12's, does not: there the click
// lands on no window at all). Never on the head.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "tests/fixture/companion.h"
#include "tests/fixture/wait.h"
#include "tests/support/folders.h"
#include "tests/wayland/session.h"
#include "tests/x11/picture.h"

// X11's headers last: their macros (None, Status) clash with gtest's names.
#include <X11/Xlib.h>

namespace tobbelin::test::wayland {
namespace {

using namespace std::chrono_literals;

// XWayland's version as its vendor release number: 1MMmmppp (12201009 is
// 22.1.9).
int XWaylandRelease(const Session& session) {
  Display* display = XOpenDisplay(session.Get("DISPLAY").c_str());
  if (display == nullptr) throw std::runtime_error("cannot open XWayland's display");
  const int release = XVendorRelease(display);
  XCloseDisplay(display);
  return release;
}

std::string NativeLog(const Session& session) {
  return FileText(session.folder() / "native.log");
}

class ClickThroughTest : public ::testing::TestWithParam<Desk> {};

TEST_P(ClickThroughTest, AClickInASeeThroughPartGoesPastTheHead) {
  const Desk desk = GetParam();
  Session session({std::string(desk.name) + "-click-through", desk.compositor, {{1280, 800}}});
  session.OpenNativeWindow(100, 100);
  Companion companion(session.ClientEnvironment(), /*withBus=*/true);
  companion.PlaceAt(500, 300);
  Child& run = companion.Start();
  const WindowId window = session.WaitForX11Client("tobbelin");
  ASSERT_NE(window, 0u) << companion.Output();
  const platform::POINT corner = session.X11Position(window);

  // The head's top-left corner is see-through.
  ASSERT_EQ(x11::ExpectedShape().at(3, 3), 0);
  session.MovePointer(corner.x + 3, corner.y + 3);
  std::this_thread::sleep_for(200ms);  // a double-click's first press must not count as a drag's
  session.DoubleClick();

  const int release = XWaylandRelease(session);
  const bool passesShape = release >= 12'400'000;
  const bool reached =
      WaitUntil([&] { return NativeLog(session).find("pressed") != std::string::npos; },
                passesShape ? 3s : 1s);
  EXPECT_EQ(reached, passesShape) << "XWayland's release " << release << "; the native window "
                                  << "says: " << NativeLog(session);
  // A double-click on the head would have ended the program.
  EXPECT_TRUE(run.Running()) << companion.Output();

  // Away from the head the native window hears the click: what it says above
  // is what it saw.
  session.MovePointer(100, 100);
  session.DoubleClick();
  EXPECT_TRUE(WaitUntil([&] { return NativeLog(session).find("pressed") != std::string::npos; }))
      << NativeLog(session);
}

INSTANTIATE_TEST_SUITE_P(Desktops, ClickThroughTest,
                         ::testing::Values(Desk{"gnome", Compositor::Gnome},
                                           Desk{"kwin", Compositor::Kwin}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tobbelin::test::wayland
