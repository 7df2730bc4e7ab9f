// The KWin script is there while the program runs: the program loads it
// again when someone else unloads it, unloads it when it ends or is
// terminated, and the script unloads itself when the program was killed,
// also while the pointer is still.
#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>

#include "platform/compositor/kwin/script.h"
#include "tests/fixture/companion.h"
#include "tests/fixture/wait.h"
#include "tests/wayland/eyes.h"
#include "tests/wayland/session.h"
#include "watcher/eye_maths.h"

namespace tobbelin::test::wayland {
namespace {

using namespace std::chrono_literals;

void UnloadScript(Session& session, const std::string& name) {
  sd_bus_message* reply = nullptr;
  const int r =
      sd_bus_call_method(session.Bus(), "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting",
                         "unloadScript", nullptr, &reply, "s", name.c_str());
  sd_bus_message_unref(reply);
  if (r < 0) throw std::runtime_error("KWin does not answer");
}

bool ScriptLoaded(Session& session, const std::string& name) {
  sd_bus_message* reply = nullptr;
  int loaded = 0;
  const bool asked =
      sd_bus_call_method(session.Bus(), "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting",
                         "isScriptLoaded", nullptr, &reply, "s", name.c_str()) >= 0 &&
      sd_bus_message_read(reply, "b", &loaded) >= 0;
  sd_bus_message_unref(reply);
  if (!asked) throw std::runtime_error("KWin does not answer");
  return loaded != 0;
}

// The script of the program running as `pid`, by the name it loads it under;
// empty when the program has no name on the bus.
std::string ScriptOf(Session& session, pid_t pid) {
  std::string name;
  WaitUntil([&] {
    const auto names = session.NamesOf(pid);
    if (names.size() == 1) name = platform::compositor::KwinScriptName(names[0]);
    return !name.empty();
  });
  return name;
}

// Once the script runs (it has pushed a position), the program removes the
// file it wrote for KWin.
bool ScriptRuns(const Companion& companion) {
  for (const auto& entry : std::filesystem::directory_iterator(companion.RuntimeFolder())) {
    if (entry.path().extension() == ".js") return false;
  }
  return true;
}

TEST(KwinScriptLifeTest, LoadedWhileTheProgramRunsAndGoneWhenItEnds) {
  Session session({"kwin-script", Compositor::Kwin, {{1280, 800}}});
  session.OpenNativeWindow(100, 100);
  {
    Companion companion(session.ClientEnvironment(), /*withBus=*/true);
    companion.PlaceAt(500, 300);
    Child& run = companion.Start();
    const WindowId window = session.WaitForX11Client("tobbelin");
    ASSERT_NE(window, 0u) << companion.Output();
    const std::string script = ScriptOf(session, run.pid());
    ASSERT_FALSE(script.empty());
    EXPECT_TRUE(WaitUntil([&] { return ScriptLoaded(session, script); }));

    UnloadScript(session, script);
    ASSERT_FALSE(ScriptLoaded(session, script));
    EXPECT_TRUE(WaitUntil([&] { return ScriptLoaded(session, script); }, 5s))
        << script << " not loaded again";
    // It runs again: the eyes follow over the native window, where X11
    // does not see the pointer.
    const platform::POINT head = session.X11Position(window);
    for (const auto& [x, towards, shot] : {std::tuple{100, Direction{-1, 0}, "reloaded-left"},
                                           std::tuple{1200, Direction{1, 0}, "reloaded-right"}}) {
      session.MovePointer(x, head.y + watcher::kLeftEyeCentre.y);
      EXPECT_EQ(PupilsTurned(session, head, towards, shot), "");
    }
    EXPECT_EQ(companion.Output(), "");

    // A double-click on the head ends it.
    const platform::POINT corner = session.X11Position(window);
    session.MovePointer(corner.x + 138, corner.y + 130);
    std::this_thread::sleep_for(200ms);
    session.DoubleClick();
    EXPECT_EQ(run.WaitExit(5s), 0) << companion.Output();
    EXPECT_TRUE(WaitUntil([&] { return !ScriptLoaded(session, script); }))
        << script << " still loaded after the program ended; KWin's log:\n"
        << session.Log();
  }
}

struct Ending {
  const char* name;
  int signal;
  std::chrono::milliseconds gone;  // the script unloaded within this of the exit
};

void PrintTo(const Ending& ending, std::ostream* out) {
  *out << ending.name;
}

class KwinScriptEndTest : public ::testing::TestWithParam<Ending> {};

TEST_P(KwinScriptEndTest, TheScriptGoesWithThePointerStill) {
  const Ending ending = GetParam();
  Session session({std::string("kwin-script-") + ending.name, Compositor::Kwin, {{1280, 800}}});
  Companion companion(session.ClientEnvironment(), /*withBus=*/true);
  companion.PlaceAt(500, 300);
  Child& run = companion.Start();
  ASSERT_NE(session.WaitForX11Client("tobbelin"), 0u) << companion.Output();
  const std::string script = ScriptOf(session, run.pid());
  ASSERT_FALSE(script.empty());
  EXPECT_TRUE(WaitUntil([&] { return ScriptLoaded(session, script); }));
  // Killed between loading and starting it, the program would leave the
  // script loaded but asleep, calling no one.
  EXPECT_TRUE(WaitUntil([&] { return ScriptRuns(companion); }));

  run.Signal(ending.signal);
  EXPECT_EQ(run.WaitExit(5s), KilledBy(ending.signal)) << companion.Output();
  EXPECT_TRUE(WaitUntil([&] { return !ScriptLoaded(session, script); }, ending.gone))
      << script << " still loaded " << ending.gone.count()
      << " ms after its program ended; KWin's log:\n"
      << session.Log();
  EXPECT_EQ(companion.Output(), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, KwinScriptEndTest,
                         ::testing::Values(
                             // The script finds out by itself: it asks once a second.
                             Ending{"killed", SIGKILL, 2000ms},
                             // The program unloads it before it ends.
                             Ending{"terminated", SIGTERM, 200ms}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tobbelin::test::wayland
