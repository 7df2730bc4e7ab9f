// Without a helper the program polls X11 as on any X11 desktop: the eyes
// follow the pointer over X11 windows. It takes up a helper that comes later
// and lets go of one that leaves.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/fixture/wait.h"
#include "tests/wayland/companion.h"
#include "tests/wayland/eyes.h"
#include "tests/wayland/session.h"

namespace tobbelin_wayland {
namespace {

using test_fixture::WaitUntil;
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
  Companion companion(session.ClientEnvironment(), /*withBus=*/true, 800, 400);
  test_fixture::Child& run = companion.Start();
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
  // Nothing of this is a fault to tell the user about.
  EXPECT_EQ(companion.Output(), "");
}

TEST(KwinWithoutSessionBusTest, TheProgramRunsAndTheEyesFollowOverX11Windows) {
  Session session({"kwin-without-bus", Compositor::Kwin, {{1920, 1080}}});
  session.OpenX11Window(100, 400, 200, 150, kX11Colour);
  session.OpenX11Window(1600, 400, 200, 150, kX11Colour);
  Companion companion(session.ClientEnvironment(), /*withBus=*/false, 800, 400);
  test_fixture::Child& run = companion.Start();
  const WindowId window = session.WaitForX11Client("tobbelin");
  ASSERT_NE(window, 0u) << companion.Output();
  const platform::POINT corner = session.X11Position(window);
  Expect(session, corner, "",
         {{"x11-left", kOverLeftX11, {-1, 0}}, {"x11-right", kOverRightX11, {1, 0}}});
  EXPECT_TRUE(run.Running()) << companion.Output();
}

}  // namespace
}  // namespace tobbelin_wayland
