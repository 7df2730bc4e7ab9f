// On an X11 server that is not XWayland the program polls X11 alone: it does
// not so much as connect to the session bus, even when there is one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include "tests/fixture/child.h"
#include "tests/fixture/wait.h"
#include "tests/wayland/bus.h"
#include "tests/wayland/companion.h"
#include "tests/x11/desktop.h"

namespace tobbelin_wayland {
namespace {

using test_fixture::WaitUntil;
using namespace std::chrono_literals;

TEST(PlainX11Test, TheProgramLeavesTheSessionBusAlone) {
  tobbelin_x11::Desktop desktop;
  const std::string address = "unix:path=" + (desktop.folder() / "bus").string();
  test_fixture::Child daemon(test_fixture::ChildOptions{
      {"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address},
      {"PATH=/usr/bin:/bin"},
      desktop.folder().string(),
      (desktop.folder() / "bus.log").string()});
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(desktop.folder() / "bus"); }));
  sd_bus* bus = OpenBus(address);

  Companion companion({"DISPLAY=" + desktop.DisplayName(), "DBUS_SESSION_BUS_ADDRESS=" + address},
                      /*withBus=*/true, 500, 300);
  test_fixture::Child& run = companion.Start();
  ASSERT_TRUE(WaitUntil([&] { return desktop.ClientsOfClass("tobbelin").size() == 1; }, 10s))
      << companion.Output();
  // Some ticks, with the pointer moving.
  for (int i = 0; i < 5; ++i) {
    desktop.MovePointer(100 + 50 * i, 100);
    std::this_thread::sleep_for(70ms);
  }
  EXPECT_TRUE(run.Running()) << companion.Output();
  EXPECT_TRUE(NamesOf(bus, run.pid()).empty());
  CloseBus(bus);
}

}  // namespace
}  // namespace tobbelin_wayland
