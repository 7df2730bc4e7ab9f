// Where the window comes up: centred at the top of the primary monitor the
// first time, where it was saved otherwise, also partly off the screen and
// with monitors left of the primary one; also on a server without RandR.
#include <gtest/gtest.h>

#include <string>

#include "tests/x11/desktop.h"
#include "tests/x11/shown_head.h"

namespace tobbelin::test::x11 {
namespace {

struct Placement {
  const char* name;
  std::vector<MonitorLayout> monitors;
  const char* settings;  // nullptr: no settings file
  platform::POINT root;  // where the client area's corner must be
};

void PrintTo(const Placement& p, std::ostream* out) {
  *out << p.name;
}

class PlacementTest : public ::testing::TestWithParam<Placement> {};

TEST_P(PlacementTest, TheWindowComesUpThere) {
  const Placement& p = GetParam();
  Desktop desktop({1920, 1080, p.monitors});
  Companion companion(desktop.ClientEnvironment());
  if (p.settings != nullptr) companion.WriteSettings(p.settings);
  companion.Start();
  const WindowId window = WaitForWindow(desktop, companion);
  ASSERT_NE(window, 0u);
  const platform::POINT at = desktop.Position(window);
  EXPECT_EQ(at.x, p.root.x);
  EXPECT_EQ(at.y, p.root.y);
  // The picture is really there, not just the window: the head's top-left
  // corner pixel on the screen is see-through (the desktop shows), and its
  // left eye is where the window says.
  if (at.x >= 0) {
    EXPECT_EQ(desktop.PixelAt(at.x, at.y), kDesktopColour);
  }
  EXPECT_NE(desktop.PixelAt(at.x + 94, at.y + 68), kDesktopColour);
  // Wherever it came up, the file is as it was.
  if (p.settings != nullptr) {
    EXPECT_EQ(companion.Settings().value_or("(no file)"), p.settings);
  }
}

// One 1920 x 1080 screen; or split at x = 960 with the primary monitor on
// the right, so the program's (0, 0) is root (960, 0).
std::vector<MonitorLayout> One() {
  return {};
}
std::vector<MonitorLayout> PrimaryRight() {
  return {{0, 0, 960, 1080, false}, {960, 0, 960, 1080, true}};
}
std::vector<MonitorLayout> PrimaryBelow() {
  return {{0, 0, 1920, 400, false}, {0, 400, 1280, 680, true}};
}
// The left half of the screen alone shows anything.
std::vector<MonitorLayout> LeftAlone() {
  return {{0, 0, 960, 1080, true}};
}

INSTANTIATE_TEST_SUITE_P(
    Screens, PlacementTest,
    ::testing::Values(
        // 1920 / 2 - 277 / 2 in twips: (14400 - 2077) / 15 = 821.5 -> 822.
        Placement{"first_start_one_monitor", One(), nullptr, {822, 0}},
        // (7200 - 2077) / 15 = 341.5 -> 342 on the 960-pixel primary monitor.
        Placement{"first_start_primary_on_the_right", PrimaryRight(), nullptr, {960 + 342, 0}},
        // (9600 - 2077) / 15 = 501.5 -> 502; its top edge is root y = 400.
        Placement{"first_start_primary_below_another", PrimaryBelow(), nullptr, {502, 400}},
        Placement{"saved_partly_off_the_left_edge",
                  One(),
                  "[Ferrowind Tobbelin]\r\nTop=1500\r\nLeft=-150\r\n",
                  {-10, 100}},
        // Negative program coordinates land on the monitor left of the primary.
        Placement{"saved_left_of_the_primary_monitor",
                  PrimaryRight(),
                  "[Ferrowind Tobbelin]\r\nTop=1500\r\nLeft=-1500\r\n",
                  {960 - 100, 100}},
        Placement{"saved_above_the_primary_monitor",
                  PrimaryBelow(),
                  "[Ferrowind Tobbelin]\r\nTop=-3000\r\nLeft=3000\r\n",
                  {200, 200}},
        // Half of it over the right edge: a user can still take hold of it.
        Placement{"saved_half_over_the_right_edge",
                  One(),
                  "[Ferrowind Tobbelin]\r\nTop=4500\r\nLeft=26730\r\n",
                  {1920 - 138, 300}},
        // Where no monitor shows enough of it, it comes up where a first
        // start puts it: saved on a larger screen, or on a monitor since
        // taken away.
        Placement{"saved_off_a_1920_pixel_screen",
                  One(),
                  "[Ferrowind Tobbelin]\r\nTop=0\r\nLeft=45000\r\n",
                  {822, 0}},
        Placement{"saved_on_a_right_monitor_no_longer_there",
                  LeftAlone(),
                  "[Ferrowind Tobbelin]\r\nTop=4500\r\nLeft=18000\r\n",
                  {342, 0}}),
    [](const auto& param) { return std::string(param.param.name); });

// A server without RandR, as some remote and embedded ones are: the program
// does not ask it, and its screen is the root window's, with the window at
// its top centre, cut to the head as ever.
TEST(ServerWithoutRandrTest, TheWindowComesUpAtTheTopCentreOfTheRoot) {
  DesktopOptions options;
  options.serverArguments = {"-extension", "RANDR"};
  Desktop desktop(options);
  Companion companion(desktop.ClientEnvironment());
  companion.Start();
  const WindowId window = WaitForWindow(desktop, companion);
  ASSERT_NE(window, 0u);
  const platform::POINT at = desktop.Position(window);
  EXPECT_EQ(at.x, 822);
  EXPECT_EQ(at.y, 0);
  EXPECT_EQ(desktop.PixelAt(at.x, at.y), kDesktopColour);
  EXPECT_NE(desktop.PixelAt(at.x + 94, at.y + 68), kDesktopColour);
  EXPECT_TRUE(companion.Output().empty()) << companion.Output();
}

}  // namespace
}  // namespace tobbelin::test::x11
