// The GNOME Shell extension as a user gets it: both forms installed, each
// Shell running its own; while it does not run, the program says so once and
// offers the step that turns it on, after which the eyes follow the pointer
// over native windows without a restart.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/fixture/companion.h"
#include "tests/fixture/wait.h"
#include "tests/support/folders.h"
#include "tests/wayland/extensions.h"
#include "tests/wayland/eyes.h"
#include "tests/wayland/session.h"

namespace tobbelin::test::wayland {
namespace {

using namespace std::chrono_literals;

// How long the program may take to tell: it looks 3 s after its start.
constexpr auto kTellsWithin = 10s;

int Lines(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST(GnomeExtensionTest, EachShellRunsItsOwnFormAndFindsTheOtherOutOfDate) {
  Session session({"gnome-extension", Compositor::Gnome, {{1280, 800}}, /*extensionEnabled=*/true});
  const int major = ShellMajor(session);
  ASSERT_GE(major, 43);
  ExtensionInfo own;
  const bool running = WaitUntil(
      [&] {
        own = Info(session, OwnForm(major));
        return own.state == 1;
      },
      5s);
  EXPECT_TRUE(running) << "GNOME Shell " << major << ": state " << own.state << ", error "
                       << own.error << "\n"
                       << session.Log();
  EXPECT_EQ(Info(session, OtherForm(major)).state, 4) << "out of date";
  const std::string script = FileText(own.path + "/extension.js");
  EXPECT_EQ(script.find("export default") != std::string::npos, major >= 45)
      << "GNOME Shell " << major << " got " << own.path;
}

// The package's case: installed for every user when the session began, off.
TEST(GnomeExtensionTest, TheProgramOffersToTurnItOnOnceAndTheEyesFollowOnceTheUserDoes) {
  Session session({"gnome-offer", Compositor::Gnome, {{1280, 800}}});
  const int major = ShellMajor(session);
  session.OpenNativeWindow(100, 100);
  NotificationServer notifications(session);
  Companion companion(session.ClientEnvironment(), /*withBus=*/true);
  companion.PlaceAt(500, 300);
  Child& run = companion.Start();
  const WindowId window = session.WaitForX11Client("tobbelin");
  ASSERT_NE(window, 0u) << companion.Output();
  const platform::POINT corner = session.X11Position(window);

  notifications.Serve(kTellsWithin, 1);
  ASSERT_EQ(notifications.shown().size(), 1u) << companion.Output();
  const NotificationServer::Shown& shown = notifications.shown()[0];
  EXPECT_NE(shown.body.find("installed, but off"), std::string::npos) << shown.body;
  ASSERT_GE(shown.actions.size(), 2u);
  EXPECT_EQ(shown.actions[0], "enable");
  EXPECT_EQ(Lines(companion.Output(), "extension is off"), 1) << companion.Output();
  EXPECT_NE(Info(session, OwnForm(major)).state, 1) << "off before the click";

  notifications.Invoke(shown.id, "enable");
  EXPECT_TRUE(WaitUntil([&] { return Info(session, OwnForm(major)).state == 1; }, 5s))
      << session.Log();
  // Both forms: after an upgrade to a GNOME that runs the other, it runs.
  // The Shell turns its own on as soon as it has changed its setting, which
  // reaches the store a moment later.
  std::string enabled;
  EXPECT_TRUE(WaitUntil(
      [&] {
        enabled = EnabledExtensions(session);
        return enabled.find(kNewerForm) != std::string::npos &&
               enabled.find(kOlderForm) != std::string::npos;
      },
      5s))
      << enabled;
  // Over the native window, where only the extension sees the pointer; the
  // program was not started again.
  session.MovePointer(100, 368);
  EXPECT_EQ(PupilsTurned(session, corner, {-1, 0}, "native-left"), "");
  EXPECT_TRUE(run.Running()) << companion.Output();

  // Turned off again, in the same login: the line again, no notification.
  companion.StopAll();
  session.SetExtensionEnabled(false);
  companion.Start();
  ASSERT_NE(session.WaitForX11Client("tobbelin"), 0u) << companion.Output();
  EXPECT_TRUE(
      WaitUntil([&] { return Lines(companion.Output(), "extension is off") == 2; }, kTellsWithin))
      << companion.Output();
  notifications.Serve(1s);
  EXPECT_EQ(notifications.shown().size(), 1u);
}

// Run from a build tree, or the package installed while the session ran.
TEST(GnomeExtensionTest, WithoutItTheProgramSaysHowToInstallItAndOnceInstalledToLogOutAndIn) {
  Session session({"gnome-not-installed", Compositor::Gnome, {{1280, 800}}}, /*share=*/"");
  NotificationServer notifications(session);
  Companion companion(session.ClientEnvironment(), /*withBus=*/true);
  companion.Start();
  ASSERT_NE(session.WaitForX11Client("tobbelin"), 0u) << companion.Output();
  notifications.Serve(kTellsWithin, 1);
  ASSERT_EQ(notifications.shown().size(), 1u) << companion.Output();
  EXPECT_NE(notifications.shown()[0].body.find("not installed"), std::string::npos)
      << notifications.shown()[0].body;
  EXPECT_EQ(Lines(companion.Output(), "not installed"), 1) << companion.Output();

  // Installed in the user's own folder while the Shell runs.
  companion.StopAll();
  const std::filesystem::path home =
      companion.UserCopyPath().parent_path().parent_path().parent_path();
  const std::filesystem::path extensions = home / ".local/share/gnome-shell/extensions";
  std::filesystem::create_directories(extensions);
  for (const char* uuid : {kNewerForm, kOlderForm}) {
    std::filesystem::copy(
        std::filesystem::path(TOBBELIN_BUILD_SHARE) / "gnome-shell/extensions" / uuid,
        extensions / uuid, std::filesystem::copy_options::recursive);
  }
  companion.Start();
  notifications.Serve(kTellsWithin, 2);
  ASSERT_EQ(notifications.shown().size(), 2u) << companion.Output();
  EXPECT_NE(notifications.shown()[1].body.find("installed during this login"), std::string::npos)
      << notifications.shown()[1].body;
  EXPECT_EQ(Lines(companion.Output(), "log out and in"), 1) << companion.Output();
}

}  // namespace
}  // namespace tobbelin::test::wayland
