// Monitors changed while the head runs (one added beside the primary, the
// primary moved to another, one taken away, the screen made smaller): the
// head stays where it is on the screen, its eyes follow the pointer on every
// monitor, also left of and above the primary one (negative coordinates),
// and a double-click stores its place from the primary monitor as it is
// now, so the next start puts it back there. A first start after the change
// comes up on the new primary.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/fixture/wait.h"
#include "tests/x11/desktop.h"
#include "tests/x11/picture.h"
#include "tests/x11/shown_head.h"
#include "watcher/eye_maths.h"

namespace tobbelin::test::x11 {
namespace {

struct MonitorChange {
  const char* name;
  std::vector<MonitorLayout> before;  // empty: the screen is one monitor
  std::vector<MonitorLayout> after;
  platform::POINT firstStart;  // where a first start puts the head afterwards
  // The screen's size at the start and, instead of new monitors, a new size
  // (none: it keeps its size).
  platform::SIZE screen{1920, 1080};
  std::optional<platform::SIZE> resized{};
};

void PrintTo(const MonitorChange& change, std::ostream* out) {
  *out << change.name;
}

platform::POINT PrimaryCorner(const std::vector<MonitorLayout>& monitors) {
  for (const MonitorLayout& m : monitors) {
    if (m.primary) return {m.x, m.y};
  }
  return {0, 0};
}

std::string Twips(int pixels) {
  return std::to_string(pixels * 15);
}

// Where the head stands on the screen throughout, root coordinates.
constexpr platform::POINT kPlace{1000, 500};

class MonitorChangeTest : public ::testing::TestWithParam<MonitorChange> {};

TEST_P(MonitorChangeTest, TheHeadStaysWhereItIsAndItsEyesFollowThePointerEverywhere) {
  const MonitorChange& change = GetParam();
  Desktop desktop({change.screen.cx, change.screen.cy, change.before});
  Companion companion(desktop.ClientEnvironment());
  const platform::POINT origin = PrimaryCorner(change.before);
  companion.WriteSettings("[Ferrowind Tobbelin]\r\nTop=" + Twips(kPlace.y - origin.y) +
                          "\r\nLeft=" + Twips(kPlace.x - origin.x) + "\r\n");
  Child& run = companion.Start();
  const WindowId window = WaitForWindow(desktop, companion);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(WaitUntil([&] { return desktop.Position(window).x == kPlace.x; }));

  if (change.resized) {
    desktop.ResizeScreen(change.resized->cx, change.resized->cy);
  } else {
    desktop.ChangeMonitors(change.after);
  }
  desktop.SyncWindowManager();
  // openbox keeps a window on the monitor of the same number, and moves it
  // when the primary one (the first) moves: the head goes back.
  platform::POINT stands{};
  EXPECT_TRUE(WaitUntil([&] {
    stands = desktop.Position(window);
    return stands.x == kPlace.x && stands.y == kPlace.y;
  })) << "moved to "
      << stands.x << "," << stands.y;

  // The pointer far left (on the left monitor, where there is one), far
  // right, and above the head.
  struct Pointer {
    platform::POINT at;
    Offset direction;
  };
  for (const Pointer& pointer :
       {Pointer{{20, kPlace.y + 68}, {-1, 0}}, Pointer{{1900, kPlace.y + 68}, {1, 0}},
        Pointer{{kPlace.x + 137, 10}, {0, -1}}}) {
    desktop.MovePointer(pointer.at.x, pointer.at.y);
    for (const platform::POINT centre : {watcher::kLeftEyeCentre, watcher::kRightEyeCentre}) {
      Offset seen{};
      const Offset want = pointer.direction;
      EXPECT_TRUE(WaitUntil(
          [&] {
            seen = PupilOffset(desktop, {kPlace.x + centre.x, kPlace.y + centre.y});
            const double along = seen.x * want.x + seen.y * want.y;
            const double across = seen.x * want.y - seen.y * want.x;
            return along > 2.5 && along < 4.5 && std::abs(across) < 1.5;
          },
          2s))
          << "pointer at " << pointer.at.x << "," << pointer.at.y << ": pupil at " << seen.x << ","
          << seen.y;
    }
  }

  // Stored from the primary monitor as it is now; the next start puts it back.
  desktop.MovePointer(kPlace.x + 94, kPlace.y + 100);
  desktop.DoubleClick();
  ASSERT_EQ(run.WaitExit(kEndsWithin), 0);
  const platform::POINT now = PrimaryCorner(change.after);
  EXPECT_EQ(companion.Settings().value_or("(no file)"),
            "[Ferrowind Tobbelin]\r\nTop=" + Twips(kPlace.y - now.y) +
                "\r\nLeft=" + Twips(kPlace.x - now.x) + "\r\n");
  Child& again = companion.Start();
  const WindowId back = WaitForWindow(desktop, companion);
  ASSERT_NE(back, 0u);
  EXPECT_TRUE(WaitUntil([&] {
    const platform::POINT at = desktop.Position(back);
    return at.x == kPlace.x && at.y == kPlace.y;
  })) << "the next start put it at "
      << desktop.Position(back).x << "," << desktop.Position(back).y;
  again.Stop();

  // A first start: the top centre of the new primary monitor.
  std::filesystem::remove(companion.SettingsPath());
  companion.Start();
  const WindowId first = WaitForWindow(desktop, companion);
  ASSERT_NE(first, 0u);
  EXPECT_TRUE(WaitUntil([&] {
    const platform::POINT at = desktop.Position(first);
    return at.x == change.firstStart.x && at.y == change.firstStart.y;
  })) << "a first start put it at "
      << desktop.Position(first).x << "," << desktop.Position(first).y;
  EXPECT_EQ(companion.Output(), "") << "said something";
}

// The top centre of a 960-pixel monitor is 342 pixels in, of a 1920-pixel
// one 822, of a 1280-pixel one 502 (see the placement tests).
INSTANTIATE_TEST_SUITE_P(
    Monitors, MonitorChangeTest,
    ::testing::Values(
        MonitorChange{"one_added_left_of_the_primary",
                      {},
                      {{0, 0, 960, 1080, false}, {960, 0, 960, 1080, true}},
                      {960 + 342, 0}},
        MonitorChange{"the_primary_moved_to_the_left",
                      {{0, 0, 960, 1080, false}, {960, 0, 960, 1080, true}},
                      {{0, 0, 960, 1080, true}, {960, 0, 960, 1080, false}},
                      {342, 0}},
        MonitorChange{"one_taken_away",
                      {{0, 0, 960, 1080, false}, {960, 0, 960, 1080, true}},
                      {{0, 0, 1920, 1080, true}},
                      {822, 0}},
        MonitorChange{"one_added_above_the_primary",
                      {},
                      {{0, 0, 1920, 400, false}, {0, 400, 1280, 680, true}},
                      {502, 400}},
        MonitorChange{
            "the_screen_made_smaller", {}, {}, {822, 0}, {2560, 1440}, platform::SIZE{1920, 1080}}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tobbelin::test::x11
