// Without a helper the program polls X11 as on any X11 desktop: the eyes
// follow the pointer over X11 windows. It takes up a helper that comes later
// and lets go of one that leaves, and of a session bus that goes, which it
// takes up again when the bus is back.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/fixture/companion.h"
#include "tests/fixture/wait.h"
#include "tests/wayland/eyes.h"
#include "tests/wayland/session.h"

namespace tobbelin::test::wayland {
namespace {

using namespace std::chrono_literals;

constexpr platform::Colour kX11Colour = platform::Rgb(0, 255, 255);
constexpr const char* kExtensionName = "invalid.tobbelin.Pointer";

// The head at (800, 400): eyes level at y = 468. X11 windows far left and
// far right of it; the native window under everything else.
constexpr platform::POINT kOverLeftX11{200, 468};
constexpr platform::POINT kOverRightX11{1700, 468};
constexpr platform::POINT kOverNative{500, 468};

struct Look {
  const char* name;
  platform::POINT pointer;
  Direction towards;
};

void Expect(Session& session, platform::POINT corner, const std::string& prefix,
            std::initializer_list<Look> looks) {
  for (const Look& look : looks) {
    SCOPED_TRACE(prefix + look.name);
    session.MovePointer(look.pointer.x, look.pointer.y);
    EXPECT_EQ(PupilsTurned(session, corner, look.towards, prefix + look.name), "");
  }
}

TEST(GnomeWithoutExtensionTest, EyesFollowOverX11WindowsAndTakeUpTheExtensionWhileItIsOn) {
  Session session({"gnome-without-extension",
                   Compositor::Gnome,
                   {{1920, 1080}},
                   /*extensionEnabled=*/false});
  session.OpenNativeWindow(kOverNative.x, kOverNative.y);
  session.OpenX11Window(100, 400, 200, 150, kX11Colour);
  session.OpenX11Window(1600, 400, 200, 150, kX11Colour);
  Companion companion(session.ClientEnvironment(), /*withBus=*/true);
  companion.PlaceAt(800, 400);
  Child& run = companion.Start();
  const WindowId window = session.WaitForX11Client("tobbelin");
  ASSERT_NE(window, 0u) << companion.Output();
  const platform::POINT corner = session.X11Position(window);

  Expect(session, corner, "off-",
         {{"x11-left", kOverLeftX11, {-1, 0}}, {"x11-right", kOverRightX11, {1, 0}}});

  session.SetExtensionEnabled(true);
  ASSERT_TRUE(WaitUntil([&] { return session.NameHasOwner(kExtensionName); }, 5s));
  Expect(session, corner, "on-",
         {{"x11-right", kOverRightX11, {1, 0}}, {"native-left", kOverNative, {-1, 0}}});

  // Its last answer (over the native window, left) no longer counts.
  session.SetExtensionEnabled(false);
  ASSERT_TRUE(WaitUntil([&] { return !session.NameHasOwner(kExtensionName); }, 5s));
  Expect(session, corner, "off-again-",
         {{"x11-right", kOverRightX11, {1, 0}}, {"x11-left", kOverLeftX11, {-1, 0}}});

  // And once more: taken up again.
  session.SetExtensionEnabled(true);
  ASSERT_TRUE(WaitUntil([&] { return session.NameHasOwner(kExtensionName); }, 5s));
  Expect(session, corner, "on-again-",
         {{"x11-right", kOverRightX11, {1, 0}}, {"native-left", kOverNative, {-1, 0}}});
  EXPECT_TRUE(run.Running()) << companion.Output();
  // Nothing of this is a fault to tell the user about; only that the
  // extension is off, if it was when the program looked.
  EXPECT_EQ(
      std::regex_replace(companion.Output(),
                         std::regex("tobbelin: [^\n]*GNOME Shell extension is off[^\n]*\n"), ""),
      "");
}

TEST(KwinWithoutSessionBusTest, TheProgramRunsAndTheEyesFollowOverX11Windows) {
  Session session({"kwin-without-bus", Compositor::Kwin, {{1920, 1080}}});
  session.OpenX11Window(100, 400, 200, 150, kX11Colour);
  session.OpenX11Window(1600, 400, 200, 150, kX11Colour);
  Companion companion(session.ClientEnvironment(), /*withBus=*/false);
  companion.PlaceAt(800, 400);
  Child& run = companion.Start();
  const WindowId window = session.WaitForX11Client("tobbelin");
  ASSERT_NE(window, 0u) << companion.Output();
  const platform::POINT corner = session.X11Position(window);
  Expect(session, corner, "",
         {{"x11-left", kOverLeftX11, {-1, 0}}, {"x11-right", kOverRightX11, {1, 0}}});
  EXPECT_TRUE(run.Running()) << companion.Output();
}

// The socket of a bus address "unix:path=SOCKET,...".
std::string BusSocket(const std::string& address) {
  const std::string prefix = "unix:path=";
  if (!address.starts_with(prefix)) throw std::runtime_error("not a socket's address: " + address);
  return address.substr(prefix.size(), address.find(',') - prefix.size());
}

TEST(KwinBusLostTest, TheEyesFallBackToX11AndFollowAgainOnceTheBusIsBack) {
  Session session({"kwin-bus-lost", Compositor::Kwin, {{1920, 1080}}});
  session.OpenNativeWindow(kOverNative.x, kOverNative.y);
  session.OpenX11Window(1600, 400, 200, 150, kX11Colour);
  // The program reaches the bus through a relay of its own (socat), which
  // the test ends and starts again: for the program, the bus goes and comes
  // back.
  // In the session's folder, which goes with the session.
  const std::filesystem::path folder = session.folder() / "relay";
  std::filesystem::create_directories(folder);
  const std::string socket = (folder / "bus").string();
  const std::string bus = BusSocket(session.Get("DBUS_SESSION_BUS_ADDRESS"));
  const auto startRelay = [&] {
    std::filesystem::remove(socket);
    Child relay({{"/usr/bin/socat", "UNIX-LISTEN:" + socket + ",fork", "UNIX-CONNECT:" + bus},
                 {"PATH=/usr/bin:/bin"},
                 folder.string(),
                 (folder / "relay.log").string()});
    if (!WaitUntil([&] { return std::filesystem::exists(socket); }, 5s))
      throw std::runtime_error("socat did not start");
    return relay;
  };
  std::vector<std::string> environment;
  for (const std::string& entry : session.ClientEnvironment()) {
    environment.push_back(entry.starts_with("DBUS_SESSION_BUS_ADDRESS=")
                              ? "DBUS_SESSION_BUS_ADDRESS=unix:path=" + socket
                              : entry);
  }
  Child relay = startRelay();
  Companion companion(environment, /*withBus=*/true);
  companion.PlaceAt(800, 400);
  Child& run = companion.Start();
  const WindowId window = session.WaitForX11Client("tobbelin");
  ASSERT_NE(window, 0u) << companion.Output();
  const platform::POINT corner = session.X11Position(window);
  Expect(session, corner, "", {{"native-left", kOverNative, {-1, 0}}});

  relay.Stop();  // its forks, and so the program's connection, with it
  Expect(session, corner, "lost-", {{"x11-right", kOverRightX11, {1, 0}}});
  // Over the native window X11 does not see the pointer, and no helper can
  // tell: the eyes stay where X11 last saw it, seven ticks on.
  session.MovePointer(kOverNative.x, kOverNative.y);
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(PupilsTurned(session, corner, {1, 0}, "lost-native"), "");

  relay = startRelay();
  // Looked for again every two seconds; then the script is loaded anew.
  std::string seen;
  EXPECT_TRUE(WaitUntil(
      [&] {
        session.MovePointer(kOverNative.x, kOverNative.y + 1);
        session.MovePointer(kOverNative.x, kOverNative.y);
        seen = PupilsTurned(session, corner, {-1, 0}, "back-native-left");
        return seen.empty();
      },
      10s))
      << seen;
  EXPECT_TRUE(run.Running()) << companion.Output();
  EXPECT_EQ(companion.Output(), "");
}

}  // namespace
}  // namespace tobbelin::test::wayland
