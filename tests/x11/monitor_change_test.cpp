// Monitors changed while the head runs (one added beside the primary, the
// primary moved to another, one taken away, the screen made smaller): the
// head stays where it is on the screen while a monitor still shows enough of
// it to take hold of it, and otherwise comes onto the nearest monitor that
// remains (one unplugged under it, the screen made smaller than its place).
// Its eyes follow the pointer on every monitor, also left of and above the
// primary one (negative coordinates), and a double-click stores its place
// from the primary monitor as it is now, so the next start puts it back
// there. A first start after the change comes up on the new primary.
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

// Where the head stands on the screen before the change, root coordinates.
constexpr platform::POINT kPlace{1000, 500};

struct MonitorChange {
  const char* name;
  std::vector<MonitorLayout> before;  // empty: the screen is one monitor
  std::vector<MonitorLayout> after;   // empty: the monitors stay
  platform::POINT firstStart;         // where a first start puts the head afterwards
  // The screen's size at the start and, after the monitors change, a new
  // size (none: it keeps its size), as unplugging a monitor makes it.
  platform::SIZE screen{1920, 1080};
  std::optional<platform::SIZE> resized{};
  platform::POINT place = kPlace;
  // Where it stands after the change: none, where it stood.
  std::optional<platform::POINT> brought{};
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

class MonitorChangeTest : public ::testing::TestWithParam<MonitorChange> {};

TEST_P(MonitorChangeTest, TheHeadStaysWithinReachAndItsEyesFollowThePointerEverywhere) {
  const MonitorChange& change = GetParam();
  const platform::POINT place = change.place;
  const platform::POINT target = change.brought.value_or(place);
  Desktop desktop({change.screen.cx, change.screen.cy, change.before});
  Companion companion(desktop.ClientEnvironment());
  const platform::POINT origin = PrimaryCorner(change.before);
  companion.WriteSettings("[Ferrowind Tobbelin]\r\nTop=" + Twips(place.y - origin.y) +
                          "\r\nLeft=" + Twips(place.x - origin.x) + "\r\n");
  Child& run = companion.Start();
  const WindowId window = WaitForWindow(desktop, companion);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(WaitUntil([&] { return desktop.Position(window).x == place.x; }));

  if (!change.after.empty()) desktop.ChangeMonitors(change.after);
  if (change.resized) desktop.ResizeScreen(change.resized->cx, change.resized->cy);
  desktop.SyncWindowManager();
  // openbox keeps a window on the monitor of the same number, and moves it
  // when the primary one (the first) moves: the head goes back, or, where
  // no monitor shows enough of it any more, onto the nearest one.
  platform::POINT stands{};
  EXPECT_TRUE(WaitUntil([&] {
    stands = desktop.Position(window);
    return stands.x == target.x && stands.y == target.y;
  })) << "stands at "
      << stands.x << "," << stands.y;
  // And stays there once the window manager has done what it does.
  desktop.WaitUntilQuiet();
  stands = desktop.Position(window);
  EXPECT_TRUE(stands.x == target.x && stands.y == target.y)
      << "then went to " << stands.x << "," << stands.y;

  // The pointer far left (on the left monitor, where there is one), far
  // right where the screen reaches beyond the head, and above the head.
  struct Pointer {
    platform::POINT at;
    Offset direction;
  };
  const int width = change.resized ? change.resized->cx : change.screen.cx;
  std::vector<Pointer> pointers = {{{20, target.y + 68}, {-1, 0}}, {{target.x + 137, 10}, {0, -1}}};
  if (width - 20 > target.x + 377) pointers.push_back({{width - 20, target.y + 68}, {1, 0}});
  for (const Pointer& pointer : pointers) {
    desktop.MovePointer(pointer.at.x, pointer.at.y);
    for (const platform::POINT centre : {watcher::kLeftEyeCentre, watcher::kRightEyeCentre}) {
      Offset seen{};
      const Offset want = pointer.direction;
      EXPECT_TRUE(WaitUntil(
          [&] {
            seen = PupilOffset(desktop, {stands.x + centre.x, stands.y + centre.y});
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
  desktop.MovePointer(stands.x + 94, stands.y + 100);
  desktop.DoubleClick();
  ASSERT_EQ(run.WaitExit(kEndsWithin), 0);
  const platform::POINT now = PrimaryCorner(change.after);
  EXPECT_EQ(companion.Settings().value_or("(no file)"),
            "[Ferrowind Tobbelin]\r\nTop=" + Twips(stands.y - now.y) +
                "\r\nLeft=" + Twips(stands.x - now.x) + "\r\n");
  Child& again = companion.Start();
  const WindowId back = WaitForWindow(desktop, companion);
  ASSERT_NE(back, 0u);
  EXPECT_TRUE(WaitUntil([&] {
    const platform::POINT at = desktop.Position(back);
    return at.x == stands.x && at.y == stands.y;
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
            "the_screen_made_smaller", {}, {}, {822, 0}, {2560, 1440}, platform::SIZE{1920, 1080}},
        // The right one unplugged from under the head: the screen shrinks to
        // the left one, and the head comes against its right edge.
        MonitorChange{"the_monitor_under_it_unplugged",
                      {{0, 0, 960, 1080, true}, {960, 0, 960, 1080, false}},
                      {{0, 0, 960, 1080, true}},
                      {342, 0},
                      {1920, 1080},
                      platform::SIZE{960, 1080},
                      kPlace,
                      platform::POINT{960 - 277, 500}},
        MonitorChange{"the_screen_made_smaller_than_its_place",
                      {},
                      {},
                      {822, 0},
                      {2560, 1440},
                      platform::SIZE{1920, 1080},
                      {2200, 1100},
                      platform::POINT{1920 - 277, 1080 - 220}}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tobbelin::test::x11
