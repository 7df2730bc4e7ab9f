// On an X11 server that is not XWayland the program polls X11 alone: it does
// not so much as connect to the session bus, even when there is one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "tests/fixture/child.h"
#include "tests/fixture/companion.h"
#include "tests/fixture/wait.h"
#include "tests/wayland/bus.h"
#include "tests/x11/desktop.h"
#include "tests/x11/picture.h"

namespace tobbelin::test::wayland {
namespace {

using namespace std::chrono_literals;

TEST(PlainX11Test, TheProgramLeavesTheSessionBusAlone) {
  x11::Desktop desktop;
  const std::string address = "unix:path=" + (desktop.folder() / "bus").string();
  Child daemon(ChildOptions{
      {"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address},
      {"PATH=/usr/bin:/bin"},
      desktop.folder().string(),
      (desktop.folder() / "bus.log").string()});
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(desktop.folder() / "bus"); }));
  sd_bus* bus = OpenBus(address);

  Companion companion({"DISPLAY=" + desktop.DisplayName(), "DBUS_SESSION_BUS_ADDRESS=" + address},
                      /*withBus=*/true);
  companion.PlaceAt(500, 300);
  Child& run = companion.Start();
  ASSERT_TRUE(WaitUntil([&] { return desktop.ClientsOfClass("tobbelin").size() == 1; }, 10s))
      << companion.Output();
  // Some ticks, with the pointer moving: the left pupil turns to each place
  // (the head stands at (500, 300), its left eye 94, 68 into it).
  const platform::POINT eye{500 + 94, 300 + 68};
  for (int i = 0; i < 5; ++i) {
    const platform::POINT pointer{100 + 50 * i, i % 2 == 0 ? 100 : 600};
    desktop.MovePointer(pointer.x, pointer.y);
    const double length = std::hypot(pointer.x - eye.x, pointer.y - eye.y);
    EXPECT_TRUE(WaitUntil([&] {
      const x11::Offset seen = x11::PupilOffset(desktop, eye);
      return (seen.x * (pointer.x - eye.x) + seen.y * (pointer.y - eye.y)) / length > 3.0;
    })) << "the eyes do not follow the pointer to "
        << pointer.x << "," << pointer.y;
  }
  EXPECT_TRUE(run.Running()) << companion.Output();
  EXPECT_TRUE(NamesOf(bus, run.pid()).empty());
  CloseBus(bus);
}

}  // namespace
}  // namespace tobbelin::test::wayland
