// Only Tobbelin hears where the pointer is, and only its helper tells it:
// another client of the session bus gets no position from the GNOME
// extension, under its name or the Shell's; the program takes no push from
// anyone but the helper it registered with (the extension's connection,
// KWin's), refuses numbers that are no position, and keeps its tick under a
// flood of messages.
#include <gtest/gtest.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/fixture/companion.h"
#include "tests/fixture/wait.h"
#include "tests/wayland/bus.h"
#include "tests/wayland/bus_relay.h"
#include "tests/wayland/eyes.h"
#include "tests/wayland/session.h"
#include "watcher/eye_maths.h"

namespace tobbelin::test::wayland {
namespace {

using namespace std::chrono_literals;

constexpr const char* kHelperName = "invalid.tobbelin.Pointer";
constexpr const char* kPath = "/invalid/tobbelin/Pointer";
constexpr const char* kHelperInterface = "invalid.tobbelin.Pointer";
constexpr const char* kSinkInterface = "invalid.tobbelin.PointerSink";

// The head at (500, 300): its eyes level at y = 368.
constexpr platform::POINT kCorner{500, 300};
constexpr platform::POINT kLeft{100, 368};
constexpr platform::POINT kRight{1200, 368};

// A connection of the test's own to the session's bus.
class Client {
 public:
  explicit Client(Session& session) : bus_(OpenBus(session.Get("DBUS_SESSION_BUS_ADDRESS"))) {}
  ~Client() { CloseBus(bus_); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  sd_bus* bus() const { return bus_; }

  // The error's name, or "" when the call succeeded.
  template <class... Arguments>
  std::string Call(const std::string& destination, const char* interface, const char* member,
                   const char* types, Arguments... arguments) {
    sd_bus_error error{};  // SD_BUS_ERROR_NULL, without its C compound literal
    sd_bus_message* reply = nullptr;
    const int r = sd_bus_call_method(bus_, destination.c_str(), kPath, interface, member, &error,
                                     &reply, types, arguments...);
    std::string name = r >= 0 ? "" : (error.name != nullptr ? error.name : "failed");
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    return name;
  }

  // Handles what comes for `span`.
  void Serve(std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
      if (sd_bus_process(bus_, nullptr) > 0) continue;
      sd_bus_wait(bus_, 10'000);
    }
  }

 private:
  sd_bus* bus_;
};

// Counts the Update calls that reach `client` at kPath.
struct SinkCount {
  int updates = 0;
  static int On(sd_bus_message* call, void* self, sd_bus_error* /*error*/) {
    if (sd_bus_message_is_method_call(call, kSinkInterface, "Update") <= 0) return 0;
    ++static_cast<SinkCount*>(self)->updates;
    return sd_bus_reply_method_return(call, "b", 1);
  }
};

std::string ProgramName(Session& session, pid_t pid) {
  std::vector<std::string> names;
  WaitUntil([&] { return !(names = session.NamesOf(pid)).empty(); }, 5s);
  return names.empty() ? "" : names.front();
}

TEST(GnomeHelperTest, AnotherClientGetsNoPositionUnderTheHelpersNameOrTheShells) {
  Session session({"gnome-other-client",
                   Compositor::Gnome,
                   {{1280, 800}},
                   /*extensionEnabled=*/true});
  session.OpenNativeWindow(kLeft.x, kLeft.y);
  Companion companion(session.ClientEnvironment(), /*withBus=*/true);
  companion.PlaceAt(kCorner.x, kCorner.y);
  Child& run = companion.Start();
  ASSERT_NE(session.WaitForX11Client("tobbelin"), 0u) << companion.Output();
  ASSERT_TRUE(WaitUntil([&] { return session.NameHasOwner(kHelperName); }, 5s));

  Client other(session);
  SinkCount sink;
  sd_bus_add_object(other.bus(), nullptr, kPath, SinkCount::On, &sink);
  EXPECT_EQ(other.Call(kHelperName, kHelperInterface, "Watch", ""),
            "org.freedesktop.DBus.Error.AccessDenied");
  for (const char* name : {kHelperName, "org.gnome.Shell", "org.gnome.Mutter.IdleMonitor"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(other.Call(name, kHelperInterface, "Get", ""), "");
    if (std::string(name) != kHelperName) {
      EXPECT_NE(other.Call(name, kHelperInterface, "Watch", ""), "");
    }
  }
  // The pointer moves; the program is told, the other client never.
  for (const platform::POINT at : {kLeft, kRight, kLeft}) {
    session.MovePointer(at.x, at.y);
    other.Serve(300ms);
  }
  EXPECT_EQ(PupilsTurned(session, kCorner, {-1, 0}, "program-told"), "");
  other.Serve(500ms);
  EXPECT_EQ(sink.updates, 0);
  EXPECT_TRUE(run.Running()) << companion.Output();
}

// A program that shows a window of Tobbelin's class, from the process that
// asks to watch, is no Tobbelin: under none of its names is it told where
// the pointer is, and however many it takes, the program keeps its place.
TEST(GnomeHelperTest, AProgramPassingForTobbelinIsToldNothingAndTakesNoPlace) {
  Session session({"gnome-passing", Compositor::Gnome, {{1280, 800}}, /*extensionEnabled=*/true});
  session.OpenNativeWindow(kLeft.x, kLeft.y);
  ASSERT_TRUE(WaitUntil([&] { return session.NameHasOwner(kHelperName); }, 10s));
  session.OpenX11Client(900, 560, "tobbelin");
  ASSERT_NE(session.WaitForX11Client("tobbelin"), 0u);
  // More names than the extension has places, each asking to watch.
  constexpr int kFakes = 3;
  std::vector<std::unique_ptr<Client>> fakes;
  std::vector<SinkCount> sinks(kFakes);
  for (int i = 0; i < kFakes; ++i) {
    fakes.push_back(std::make_unique<Client>(session));
    sd_bus_add_object(fakes.back()->bus(), nullptr, kPath, SinkCount::On, &sinks[i]);
    EXPECT_EQ(fakes.back()->Call(kHelperName, kHelperInterface, "Watch", ""),
              "org.freedesktop.DBus.Error.AccessDenied")
        << i;
  }

  Companion companion(session.ClientEnvironment(), /*withBus=*/true);
  companion.PlaceAt(kCorner.x, kCorner.y);
  Child& run = companion.Start();
  ASSERT_FALSE(ProgramName(session, run.pid()).empty()) << companion.Output();
  // Over the native window only the extension tells the program, which
  // asks to watch again every few seconds until its window is known.
  // Both ways: where X11 last saw the pointer could turn them one way.
  std::string turned = "not looked";
  for (int round = 0; round < 3 && !turned.empty(); ++round) {
    turned.clear();
    for (const auto& [at, towards, shot] :
         {std::tuple{kRight, Direction{1, 0}, "passing-native-right"},
          std::tuple{kLeft, Direction{-1, 0}, "passing-native-left"}}) {
      session.MovePointer(at.x, at.y);
      for (auto& fake : fakes) fake->Serve(100ms);
      turned += PupilsTurned(session, kCorner, towards, shot);
    }
  }
  EXPECT_EQ(turned, "") << companion.Output();
  for (const platform::POINT at : {kRight, kLeft}) {
    session.MovePointer(at.x, at.y);
    for (auto& fake : fakes) fake->Serve(200ms);
  }
  for (int i = 0; i < kFakes; ++i) EXPECT_EQ(sinks[i].updates, 0) << i;
  EXPECT_TRUE(run.Running()) << companion.Output();
}

// A helper of the test's own in the extension's place: the program trusts
// the owner of its name, and what that owner pushes is checked all the same.
class FakeHelper : public Client {
 public:
  explicit FakeHelper(Session& session) : Client(session) {
    sd_bus_add_object(bus(), nullptr, kPath, OnWatch, this);
    if (sd_bus_request_name(bus(), kHelperName, 0) < 0)
      throw std::runtime_error("cannot own the helper's name");
  }
  const std::string& watcher() const { return watcher_; }

 private:
  static int OnWatch(sd_bus_message* call, void* self, sd_bus_error* /*error*/) {
    if (sd_bus_message_is_method_call(call, kHelperInterface, "Watch") <= 0) return 0;
    static_cast<FakeHelper*>(self)->watcher_ = sd_bus_message_get_sender(call);
    return sd_bus_reply_method_return(call, "");
  }
  std::string watcher_;
};

TEST(GnomeHelperTest, PushesFromAnyoneButTheHelperAndNumbersThatAreNoPositionChangeNothing) {
  Session session({"gnome-pushes", Compositor::Gnome, {{1280, 800}}});
  FakeHelper helper(session);
  Companion companion(session.ClientEnvironment(), /*withBus=*/true);
  companion.PlaceAt(kCorner.x, kCorner.y);
  Child& run = companion.Start();
  ASSERT_NE(session.WaitForX11Client("tobbelin"), 0u) << companion.Output();
  const std::string program = ProgramName(session, run.pid());
  ASSERT_TRUE(WaitUntil(
      [&] {
        helper.Serve(50ms);
        return helper.watcher() == program;
      },
      5s))
      << "watcher " << helper.watcher() << ", program " << program;
  // The pointer rests right of the head; the helper says left.
  session.MovePointer(kRight.x, kRight.y);
  ASSERT_EQ(helper.Call(program, kSinkInterface, "Update", "ii", kLeft.x, kLeft.y), "");
  ASSERT_EQ(PupilsTurned(session, kCorner, {-1, 0}, "helper-left"), "");

  Client other(session);
  EXPECT_EQ(other.Call(program, kSinkInterface, "Update", "ii", kRight.x, kRight.y),
            "org.freedesktop.DBus.Error.AccessDenied");
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  EXPECT_NE(helper.Call(program, kSinkInterface, "Update", "dd", kNaN, 368.0), "");
  EXPECT_NE(helper.Call(program, kSinkInterface, "Update", "dd", 1e300, 368.0), "");
  EXPECT_NE(helper.Call(program, kSinkInterface, "Update", "dd", -1e300, 368.0), "");
  EXPECT_NE(helper.Call(program, kSinkInterface, "Update", "ii", kMax, 368), "");
  EXPECT_NE(helper.Call(program, kSinkInterface, "Update", "ii", kMin, 368), "");
  std::this_thread::sleep_for(300ms);  // ticks that would draw what was taken
  EXPECT_EQ(PupilsTurned(session, kCorner, {-1, 0}, "unchanged"), "");
  EXPECT_TRUE(run.Running()) << companion.Output();
}

pid_t OwnerPid(Session& session, const char* name) {
  sd_bus_message* reply = nullptr;
  std::uint32_t pid = 0;
  if (sd_bus_call_method(session.Bus(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "GetConnectionUnixProcessID", nullptr, &reply, "s",
                         name) >= 0) {
    sd_bus_message_read(reply, "u", &pid);
  }
  sd_bus_message_unref(reply);
  return static_cast<pid_t>(pid);
}

// The file the program wrote for KWin to load the script from; empty when
// there is none (yet, or no longer: removed once the script runs).
std::filesystem::path ScriptFile(const Companion& companion) {
  for (const auto& entry : std::filesystem::directory_iterator(companion.RuntimeFolder())) {
    if (entry.path().extension() == ".js") return entry.path();
  }
  return {};
}

// KWin is asked to load the script from a file, which the program removes
// once the script runs: a forged Update before then (KWin is stopped here,
// so it has read nothing yet) is refused and leaves the file, and the
// script loads from it once KWin goes on.
TEST(KwinHelperTest, AForgedUpdateBeforeKwinReadTheScriptLeavesItsFile) {
  Session session({"kwin-forged", Compositor::Kwin, {{1280, 800}}});
  session.OpenNativeWindow(kLeft.x, kLeft.y);
  session.MovePointer(kRight.x, kRight.y);
  const pid_t kwin = OwnerPid(session, "org.kde.KWin");
  ASSERT_GT(kwin, 0);
  ASSERT_EQ(::kill(kwin, SIGSTOP), 0);
  Companion companion(session.ClientEnvironment(), /*withBus=*/true);
  companion.PlaceAt(kCorner.x, kCorner.y);
  Child& run = companion.Start();
  std::filesystem::path file;
  const bool written = WaitUntil([&] { return !(file = ScriptFile(companion)).empty(); }, 10s);
  const std::string program = written ? ProgramName(session, run.pid()) : "";
  std::string refused;
  if (!program.empty()) {
    Client other(session);
    refused = other.Call(program, kSinkInterface, "Update", "ii", kLeft.x, kLeft.y);
  }
  const bool stays = written && std::filesystem::exists(file);
  ASSERT_EQ(::kill(kwin, SIGCONT), 0);
  ASSERT_TRUE(written) << companion.Output();
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(refused, "org.freedesktop.DBus.Error.AccessDenied");
  EXPECT_TRUE(stays) << file;

  // KWin reads it now; the script tells where the pointer is: right, not
  // where the forgery said, then over the native window, where only the
  // script sees it.
  ASSERT_NE(session.WaitForX11Client("tobbelin"), 0u) << companion.Output();
  session.MovePointer(kRight.x, kRight.y + 1);
  EXPECT_EQ(PupilsTurned(session, kCorner, {1, 0}, "script-right"), "");
  session.MovePointer(kLeft.x, kLeft.y);
  EXPECT_EQ(PupilsTurned(session, kCorner, {-1, 0}, "script-native-left"), "");
  EXPECT_TRUE(WaitUntil([&] { return ScriptFile(companion).empty(); }, 5s)) << "read, then removed";
  EXPECT_TRUE(run.Running()) << companion.Output();
}

// Both eyes as the program last drew them.
std::vector<unsigned long> Eyes(Session& session, WindowId window) {
  std::vector<unsigned long> pixels;
  for (const platform::POINT eye : {watcher::kLeftEyeCentre, watcher::kRightEyeCentre}) {
    const std::vector<unsigned long> part = session.X11Pixels(window, eye, 17);
    pixels.insert(pixels.end(), part.begin(), part.end());
  }
  return pixels;
}

// Messages from another client pile up while the program is stopped,
// behind a push of the helper's, all of them readable at once when it goes
// on: through a relay that holds them (the bus daemon hands on a few hundred
// at a time, as fast as the program reads). The tick due meanwhile comes
// after a bounded part of them, and draws the push. Read all at once, as
// before the bound, 40,000 held it back 72-143 ms here (10,000: 22 ms, under
// a tick), against 0-9 ms with the bound.
TEST(GnomeHelperTest, AFloodOfMessagesHoldsBackNoTick) {
  constexpr int kFlood = 40'000;
  Session session({"gnome-flood", Compositor::Gnome, {{1280, 800}}});
  FakeHelper helper(session);
  BusRelay relay(session.folder() / "relay", session.Get("DBUS_SESSION_BUS_ADDRESS"));
  std::vector<std::string> environment;
  for (const std::string& entry : session.ClientEnvironment()) {
    environment.push_back(entry.starts_with("DBUS_SESSION_BUS_ADDRESS=")
                              ? "DBUS_SESSION_BUS_ADDRESS=" + relay.Address()
                              : entry);
  }
  Companion companion(environment, /*withBus=*/true);
  companion.PlaceAt(kCorner.x, kCorner.y);
  Child& run = companion.Start();
  const WindowId window = session.WaitForX11Client("tobbelin");
  ASSERT_NE(window, 0u) << companion.Output();
  // Through the relay the bus knows the program by the test's process: its
  // name is the one that asked to watch.
  ASSERT_TRUE(WaitUntil(
      [&] {
        helper.Serve(50ms);
        return !helper.watcher().empty();
      },
      5s));
  const std::string program = helper.watcher();
  session.MovePointer(kRight.x, kRight.y);
  ASSERT_EQ(helper.Call(program, kSinkInterface, "Update", "ii", kLeft.x, kLeft.y), "");
  ASSERT_EQ(PupilsTurned(session, kCorner, {-1, 0}, "before-flood"), "");

  ASSERT_EQ(::kill(run.pid(), SIGSTOP), 0);
  bool answered = false;
  sd_bus_call_method_async(
      helper.bus(), nullptr, program.c_str(), kPath, kSinkInterface, "Update",
      [](sd_bus_message* /*reply*/, void* done, sd_bus_error* /*error*/) {
        *static_cast<bool*>(done) = true;
        return 0;
      },
      &answered, "ii", kRight.x, kRight.y);
  sd_bus_flush(helper.bus());
  Client other(session);
  for (int i = 0; i < kFlood; ++i) {
    sd_bus_message* call = nullptr;
    sd_bus_message_new_method_call(other.bus(), &call, program.c_str(), kPath, kSinkInterface,
                                   "Update");
    sd_bus_message_append(call, "ii", kLeft.x, kLeft.y);
    sd_bus_send(other.bus(), call, nullptr);  // each refused: a reply to write
    sd_bus_message_unref(call);
  }
  // The bus handles a client's messages in order: once it answers this,
  // it has passed the flood on.
  ASSERT_EQ(other.Call("org.freedesktop.DBus", "org.freedesktop.DBus.Peer", "Ping", ""), "");
  std::this_thread::sleep_for(300ms);  // for the relay to hand it on

  const std::vector<unsigned long> before = Eyes(session, window);
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(::kill(run.pid(), SIGCONT), 0);
  const auto start = std::chrono::steady_clock::now();
  auto took = 5000ms;
  while (std::chrono::steady_clock::now() - start < 5s) {
    if (Eyes(session, window) != before) {
      took = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - start);
      break;
    }
    std::this_thread::sleep_for(1ms);
  }
  // Half a tick: the tick was due before the program went on.
  EXPECT_LT(took.count(), 35) << "the eyes turned " << took.count() << " ms after it went on";
  while (!answered && std::chrono::steady_clock::now() - start < 5s) helper.Serve(1ms);
  EXPECT_TRUE(answered);
  EXPECT_EQ(PupilsTurned(session, kCorner, {1, 0}, "after-flood"), "");
  EXPECT_TRUE(run.Running()) << companion.Output();
}

}  // namespace
}  // namespace tobbelin::test::wayland
