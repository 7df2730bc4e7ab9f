// A head that no monitor shows enough of to take hold of it: at the start it
// comes up where a first start puts it, the settings file untouched; while
// it runs, a change of the monitors that leaves it so brings it onto the
// nearest monitor, and a change that leaves it within reach moves nothing.
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/app_modul.h"
#include "tests/headless/fixture.h"
#include "watcher/eye_maths.h"
#include "watcher/f_wendrel.h"

namespace tobbelin::test::headless {
namespace {

using platform::POINT;
using platform::RECT;

std::vector<RECT> One() {
  return {{0, 0, 1920, 1080}};
}

std::vector<RECT> LeftOnly() {
  return {{0, 0, 960, 1080}};
}

std::vector<RECT> SideBySide() {
  return {{0, 0, 960, 1080}, {960, 0, 1920, 1080}};
}

std::vector<RECT> LeftOfPrimary() {
  return {{0, 0, 1920, 1080}, {-1920, 0, 0, 1080}};
}

// A settings file with the head's top-left corner at `at`, pixels of 1/96
// inch.
std::string Saved(POINT at) {
  return "[Ferrowind Tobbelin]\r\nTop=" + std::to_string(at.y * 15) +
         "\r\nLeft=" + std::to_string(at.x * 15) + "\r\n";
}

class ReachTest : public HeadlessTest {
 protected:
  void StartWith(const std::vector<RECT>& monitors, const std::string& file) {
    system_.SetMonitors(monitors);
    WriteIniText(file);
    runtime_.Start(app::AppModul::Main);
    window_ = runtime_.Instance<watcher::fWendrel>().hWnd();
  }
  POINT Place() const { return system_.Window(window_).position; }
  platform::Hwnd window_ = 0;
};

struct StartCase {
  const char* name;
  std::vector<RECT> monitors;
  std::string file;
  POINT place;  // where the head comes up, device pixels
  double scale = 1;
};

void PrintTo(const StartCase& c, std::ostream* out) {
  *out << c.name;
}

class StartTest : public ReachTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartTest, ASavedPlaceStandsWhereItCanBeReachedAndTheFileStaysAsItWas) {
  const StartCase& c = GetParam();
  system_.SetScale(platform::DeviceScale::Of(c.scale));
  StartWith(c.monitors, c.file);
  EXPECT_EQ(Place().x, c.place.x);
  EXPECT_EQ(Place().y, c.place.y);
  EXPECT_TRUE(system_.Window(window_).visible);
  EXPECT_EQ(ReadIniText(), c.file);
  EXPECT_TRUE(system_.CallsNamed("WritePrivateProfileStringA").empty());
}

// The first start's place: on a primary of 1920 pixels (822, 0), of 960
// pixels (342, 0); at 200 %, 683 device pixels in.
INSTANTIATE_TEST_SUITE_P(
    Places, StartTest,
    ::testing::Values(
        StartCase{"left_45000_on_a_1920_pixel_screen",
                  One(),
                  "[Ferrowind Tobbelin]\r\nTop=0\r\nLeft=45000\r\n",
                  {822, 0}},
        StartCase{"off_above_and_right",
                  One(),
                  "[Ferrowind Tobbelin]\r\nTop=-3000\r\nLeft=99990\r\n",
                  {822, 0}},
        StartCase{"on_the_right_monitor_started_with_the_left_alone",
                  LeftOnly(),
                  Saved({1200, 300}),
                  {342, 0}},
        StartCase{"on_the_right_monitor_of_two", SideBySide(), Saved({1200, 300}), {1200, 300}},
        StartCase{
            "on_a_monitor_left_of_the_primary", LeftOfPrimary(), Saved({-1500, 300}), {-1500, 300}},
        StartCase{"where_a_monitor_left_of_the_primary_was", One(), Saved({-1500, 300}), {822, 0}},
        StartCase{"half_over_the_right_edge", One(), Saved({1920 - 138, 300}), {1920 - 138, 300}},
        // 80 columns of the window in view: the left ear and cheek, enough.
        StartCase{
            "80_columns_over_the_right_edge", One(), Saved({1920 - 80, 300}), {1920 - 80, 300}},
        // 60 columns: more than a grip of the window's rectangle, but mostly
        // see-through around the ear: no grip on the head itself.
        StartCase{"60_columns_over_the_right_edge", One(), Saved({1920 - 60, 300}), {822, 0}},
        StartCase{"half_above_the_top_edge", One(), Saved({500, -110}), {500, -110}},
        StartCase{"160_device_columns_at_200_percent",
                  One(),
                  "[Ferrowind Tobbelin]\r\nTop=0\r\nLeft=13200\r\n",
                  {1760, 0},
                  2},
        StartCase{"120_device_columns_at_200_percent",
                  One(),
                  "[Ferrowind Tobbelin]\r\nTop=0\r\nLeft=13500\r\n",
                  {683, 0},
                  2}),
    [](const auto& param) { return std::string(param.param.name); });

struct RunningCase {
  const char* name;
  std::vector<RECT> before;
  POINT saved;
  std::vector<RECT> after;
  POINT place;  // where the head stands after the change
};

void PrintTo(const RunningCase& c, std::ostream* out) {
  *out << c.name;
}

class RunningTest : public ReachTest, public ::testing::WithParamInterface<RunningCase> {};

TEST_P(RunningTest, TheHeadComesBackOnlyWhenNoMonitorShowsEnoughOfIt) {
  const RunningCase& c = GetParam();
  StartWith(c.before, Saved(c.saved));
  ASSERT_EQ(Place().x, c.saved.x);
  ASSERT_EQ(Place().y, c.saved.y);
  system_.ClearCalls();
  system_.ChangeMonitors(c.after);
  EXPECT_EQ(Place().x, c.place.x);
  EXPECT_EQ(Place().y, c.place.y);
  const bool moved = c.place.x != c.saved.x || c.place.y != c.saved.y;
  EXPECT_EQ(system_.CallsNamed("MoveWindow").size(), moved ? 1u : 0u);
  EXPECT_FALSE(runtime_.Ended());

  // The eyes look from where it stands now: the pointer straight below the
  // left eye turns that pupil straight down.
  const POINT eye = watcher::kLeftEyeCentre;
  system_.MovePointer(c.place.x + eye.x, c.place.y + eye.y + 100);
  system_.ClearCalls();
  system_.Tick();
  const auto circles = system_.CallsNamed("Circle");
  ASSERT_EQ(circles.size(), 4u);
  EXPECT_EQ(circles[2].Text(),
            "Circle(" + std::to_string(eye.x) + ", " + std::to_string(eye.y + 4) + ", 5, 10848)");

  // A double-click stores that place, and the next start comes back to it.
  system_.MovePointer(c.place.x + eye.x, c.place.y + eye.y);
  system_.DoubleClick();
  ASSERT_TRUE(runtime_.Ended());
  EXPECT_EQ(ReadIniText(), Saved(c.place));
  platform::headless::HeadlessSystem next;
  next.SetAppFolder(folder_.string());
  next.SetMonitors(c.after);
  platform::Runtime again(next);
  again.Start(app::AppModul::Main);
  const POINT back = next.Window(again.Instance<watcher::fWendrel>().hWnd()).position;
  EXPECT_EQ(back.x, c.place.x);
  EXPECT_EQ(back.y, c.place.y);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RunningTest,
    ::testing::Values(
        // Against the left one's right edge, at the same height.
        RunningCase{"the_right_one_of_two_taken_away",
                    SideBySide(),
                    {1200, 300},
                    LeftOnly(),
                    {960 - 277, 300}},
        RunningCase{"the_screen_made_smaller",
                    {{0, 0, 2560, 1440}},
                    {2200, 1100},
                    One(),
                    {1920 - 277, 1080 - 220}},
        RunningCase{"the_monitor_left_of_the_primary_taken_away",
                    LeftOfPrimary(),
                    {-700, 500},
                    One(),
                    {0, 500}},
        // Still within reach: nothing moves.
        RunningCase{"one_added_beside_it", One(), {1000, 500}, SideBySide(), {1000, 500}},
        RunningCase{"the_screen_made_smaller_under_half_of_it",
                    {{0, 0, 2560, 1440}},
                    {1782, 500},
                    One(),
                    {1782, 500}}),
    [](const auto& param) { return std::string(param.param.name); });

// Monitors of different scales (GNOME's physical layout with a 200 %
// monitor beside a 100 % one, or Windows' with a laptop's 200 % screen): a
// place is stored in the pixels of the monitor the head stood on, so it
// comes back on that monitor, at its scale; a first start takes the
// primary's. Each in X11's order (a window's scale is where it stands) and
// in Windows' (the hidden window rescaled by WM_DPICHANGED as the move
// onto the other monitor happens, before the program reads its scale).
struct MixedCase {
  const char* name;
  std::vector<RECT> monitors;
  std::vector<double> scales;
  std::string file;
  POINT place;  // device pixels
  int width;    // the window's, device pixels
};

void PrintTo(const MixedCase& c, std::ostream* out) {
  *out << c.name;
}

class MixedScalesTest : public ReachTest,
                        public ::testing::WithParamInterface<std::tuple<MixedCase, bool>> {};

TEST_P(MixedScalesTest, AStoredPlaceComesBackOnItsMonitorAtThatMonitorsScale) {
  const auto& [c, windowsOrder] = GetParam();
  std::vector<platform::DeviceScale> scales;
  for (const double s : c.scales) scales.push_back(platform::DeviceScale::Of(s));
  system_.SetMonitorScales(scales);
  system_.SetScaleFollowsMoves(windowsOrder);
  StartWith(c.monitors, c.file);
  EXPECT_EQ(Place().x, c.place.x);
  EXPECT_EQ(Place().y, c.place.y);
  EXPECT_EQ(system_.Window(window_).design.width, c.width);
  EXPECT_EQ(system_.Window(window_).image.width(), c.width);
  EXPECT_TRUE(system_.Window(window_).visible);
  EXPECT_EQ(ReadIniText(), c.file);
}

// Made when the cases are: a vector made before main could only end the run.
std::vector<RECT> Mixed() {
  return {{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}};
}
std::vector<RECT> MixedLeft() {
  return {{0, 0, 1920, 1080}, {-1920, 0, 0, 1080}};
}

INSTANTIATE_TEST_SUITE_P(
    Places, MixedScalesTest,
    ::testing::Combine(
        ::testing::Values(MixedCase{"first_start", Mixed(), {2, 1}, "", {683, 0}, 554},
                          MixedCase{"on_the_200_percent_primary",
                                    Mixed(),
                                    {2, 1},
                                    "[Ferrowind Tobbelin]\r\nTop=2250\r\nLeft=3750\r\n",
                                    {500, 300},
                                    554},
                          // 2420 device pixels from the primary's corner at 100 %: at the
                          // primary's 200 %, off every monitor.
                          MixedCase{"on_the_100_percent_one_right_of_it",
                                    Mixed(),
                                    {2, 1},
                                    "[Ferrowind Tobbelin]\r\nTop=4500\r\nLeft=36300\r\n",
                                    {2420, 300},
                                    277},
                          MixedCase{"on_the_100_percent_one_left_of_it",
                                    MixedLeft(),
                                    {2, 1},
                                    "[Ferrowind Tobbelin]\r\nTop=4500\r\nLeft=-22500\r\n",
                                    {-1500, 300},
                                    277}),
        ::testing::Bool()),
    [](const auto& param) {
      return std::string(std::get<0>(param.param).name) +
             (std::get<1>(param.param) ? "_in_windows_order" : "");
    });

}  // namespace
}  // namespace tobbelin::test::headless
