// Upgrading Debian 12 (GNOME 43) to 13 (GNOME 48) with the package
// installed, in two halves that run on the two systems, one after the other
// (tests/wayland/upgrade-12-to-13.sh runs them, not ctest). TOBBELIN_UPGRADE
// names a folder that holds the installed files (usr/, as `cmake --install`
// lays them out: the same for both halves, as a package's files stay what
// they were through an upgrade) and, between the halves, the user's home as
// the first session left it: the settings the user's one step changed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/fixture/companion.h"
#include "tests/fixture/wait.h"
#include "tests/wayland/extensions.h"
#include "tests/wayland/eyes.h"
#include "tests/wayland/session.h"

namespace tobbelin::test::wayland {
namespace {

using namespace std::chrono_literals;

std::filesystem::path Carried() {
  const char* folder = std::getenv("TOBBELIN_UPGRADE");  // NOLINT(concurrency-mt-unsafe)
  if (folder == nullptr) throw std::runtime_error("TOBBELIN_UPGRADE names no folder");
  return folder;
}

// The installed program, started as a client of the session.
Child& StartInstalled(Companion& companion) {
  std::filesystem::copy_file(Carried() / "usr/bin/tobbelin", companion.AppFolder() / "tobbelin",
                             std::filesystem::copy_options::overwrite_existing);
  companion.PlaceAt(500, 300);
  return companion.Start();
}

// Over the native window only the extension sees the pointer.
void ExpectTheEyesFollowOverANativeWindow(Session& session, Companion& companion) {
  const WindowId window = session.WaitForX11Client("tobbelin");
  ASSERT_NE(window, 0u) << companion.Output();
  const platform::POINT corner = session.X11Position(window);
  session.MovePointer(100, 368);
  EXPECT_EQ(PupilsTurned(session, corner, {-1, 0}, "native-left"), "");
  session.MovePointer(1200, 368);
  EXPECT_EQ(PupilsTurned(session, corner, {1, 0}, "native-right"), "");
}

TEST(GnomeUpgradeTest, FirstTheUserTakesTheOfferedStep) {
  const std::filesystem::path carried = Carried();
  std::filesystem::remove_all(carried / "home");
  Session session({"upgrade-first", Compositor::Gnome, {{1280, 800}}},
                  (carried / "usr/share").string());
  const int major = ShellMajor(session);
  session.OpenNativeWindow(100, 100);
  NotificationServer notifications(session);
  Companion companion(session.ClientEnvironment(), /*withBus=*/true);
  Child& run = StartInstalled(companion);
  notifications.Serve(10s, 1);
  ASSERT_EQ(notifications.shown().size(), 1u) << companion.Output();
  notifications.Invoke(notifications.shown()[0].id, "enable");
  ASSERT_TRUE(WaitUntil([&] { return Info(session, OwnForm(major)).state == 1; }, 5s))
      << "GNOME Shell " << major << "\n"
      << session.Log();
  ExpectTheEyesFollowOverANativeWindow(session, companion);
  EXPECT_TRUE(run.Running()) << companion.Output();
  // What the next half starts from: the Shell's settings as they are now.
  std::filesystem::copy(session.folder() / "home", carried / "home",
                        std::filesystem::copy_options::recursive);
}

TEST(GnomeUpgradeTest, ThenOnTheNextGnomeTheEyesFollowWithNoFurtherStep) {
  const std::filesystem::path carried = Carried();
  ASSERT_TRUE(std::filesystem::exists(carried / "home")) << "the first half has not run";
  SessionOptions options{"upgrade-then", Compositor::Gnome, {{1280, 800}}};
  options.home = carried / "home";
  Session session(options, (carried / "usr/share").string());
  const int major = ShellMajor(session);
  EXPECT_EQ(Info(session, OwnForm(major)).state, 1)
      << "GNOME Shell " << major << " runs " << OwnForm(major) << "\n"
      << session.Log();
  session.OpenNativeWindow(100, 100);
  NotificationServer notifications(session);
  Companion companion(session.ClientEnvironment(), /*withBus=*/true);
  Child& run = StartInstalled(companion);
  ExpectTheEyesFollowOverANativeWindow(session, companion);
  // Nothing to tell: the program looks 3 s after its start.
  notifications.Serve(5s);
  EXPECT_TRUE(notifications.shown().empty());
  EXPECT_EQ(companion.Output(), "");
  EXPECT_TRUE(run.Running()) << companion.Output();
}

}  // namespace
}  // namespace tobbelin::test::wayland
