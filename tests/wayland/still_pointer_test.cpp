// With the pointer still, nothing goes over the session bus between the
// program and the compositor's helper: no question, no push. A move brings
// pushes, and the eyes turn.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "tests/fixture/child.h"
#include "tests/fixture/companion.h"
#include "tests/fixture/wait.h"
#include "tests/support/folders.h"
#include "tests/wayland/eyes.h"
#include "tests/wayland/session.h"

namespace tobbelin::test::wayland {
namespace {

using namespace std::chrono_literals;

// `folder`, made.
std::filesystem::path MadeFolder(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  return folder;
}

// dbus-monitor on the session's bus, watching the calls of the helpers'
// interfaces; its log in the session's folder, which goes with the session.
class BusCalls {
 public:
  explicit BusCalls(const Session& session)
      : folder_(MadeFolder(session.folder() / "monitor")),
        monitor_({{"/usr/bin/dbus-monitor", "--address", session.Get("DBUS_SESSION_BUS_ADDRESS"),
                   "type='method_call',interface='invalid.tobbelin.Pointer'",
                   "type='method_call',interface='invalid.tobbelin.PointerSink'"},
                  {"PATH=/usr/bin:/bin"},
                  folder_.string(),
                  (folder_ / "calls.txt").string()}) {
    // It says it has become a monitor (the bus names it) before anything else.
    if (!WaitUntil([&] { return Text().find("NameAcquired") != std::string::npos; }, 5s))
      throw std::runtime_error("dbus-monitor did not start: " + Text());
  }

  std::string Text() const { return FileText(folder_ / "calls.txt"); }
  // Calls of `member` so far.
  int Count(const std::string& member) const {
    const std::string text = Text();
    const std::regex call("method call .* member=" + member + "\\b");
    return static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), call),
                                          std::sregex_iterator()));
  }

 private:
  std::filesystem::path folder_;
  Child monitor_;
};

class StillPointerTest : public ::testing::TestWithParam<Desk> {};

TEST_P(StillPointerTest, NothingIsAskedOrPushedWhileThePointerIsStill) {
  const Desk desk = GetParam();
  Session session({std::string(desk.name) + "-still",
                   desk.compositor,
                   {{1280, 800}},
                   /*extensionEnabled=*/true});
  session.OpenNativeWindow(100, 100);
  Companion companion(session.ClientEnvironment(), /*withBus=*/true);
  companion.PlaceAt(500, 300);
  Child& run = companion.Start();
  const WindowId window = session.WaitForX11Client("tobbelin");
  ASSERT_NE(window, 0u) << companion.Output();
  const platform::POINT corner = session.X11Position(window);
  // Over the native window, where only the helper sees it.
  session.MovePointer(100, 368);
  ASSERT_EQ(PupilsTurned(session, corner, {-1, 0}, "left"), "");

  BusCalls calls(session);
  std::this_thread::sleep_for(2s);  // the span counted, not a wait for an event
  EXPECT_EQ(calls.Count("Get"), 0) << calls.Text();
  EXPECT_EQ(calls.Count("Update"), 0) << calls.Text();

  session.MovePointer(1200, 368);
  EXPECT_EQ(PupilsTurned(session, corner, {1, 0}, "right"), "");
  EXPECT_GE(calls.Count("Update"), 1) << calls.Text();
  EXPECT_EQ(calls.Count("Get"), 0) << calls.Text();
  EXPECT_TRUE(run.Running()) << companion.Output();
}

INSTANTIATE_TEST_SUITE_P(Desktops, StillPointerTest,
                         ::testing::Values(Desk{"gnome", Compositor::Gnome},
                                           Desk{"kwin", Compositor::Kwin}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tobbelin::test::wayland
