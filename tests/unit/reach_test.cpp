// Whether a user can take hold of a window the monitors show in part, and
// where one that nobody can reach goes back to.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/geometry/reach.h"

namespace tobbelin::test {
namespace {

using platform::POINT;
using platform::RECT;
using platform::Region;

// The head's window at 96 dpi, all of it shape.
Region Whole() {
  return Region::Rect(0, 0, 277, 220);
}

// Two columns 30 wide, 10 apart: 6,000 pixels of shape, no 48-pixel square.
Region Comb() {
  return Region::Union(Region::Rect(0, 0, 30, 100), Region::Rect(40, 0, 70, 100));
}

// Two blocks of 100 x 30, one see-through row between them.
Region SplitRows() {
  return Region::Union(Region::Rect(0, 0, 100, 30), Region::Rect(0, 31, 100, 61));
}

// Sixty rows, each 60 wide and one pixel right of the row above: any 48
// rows share less than 48 columns.
Region Stairs() {
  Region r;
  for (int y = 0; y < 60; ++y) r.Add(Region::Rect(y, y, y + 60, y + 1));
  return r;
}

std::vector<RECT> One() {
  return {{0, 0, 1920, 1080}};
}

std::vector<RECT> SideBySide() {
  return {{0, 0, 960, 1080}, {960, 0, 1920, 1080}};
}

std::vector<RECT> LeftOfPrimary() {
  return {{-1920, 0, 0, 1080}, {0, 0, 1920, 1080}};
}

struct ReachCase {
  const char* name;
  Region shape;
  POINT at;
  std::vector<RECT> monitors;
  int grip;
  bool reachable;
};

void PrintTo(const ReachCase& c, std::ostream* out) {
  *out << c.name;
}

class ReachTest : public ::testing::TestWithParam<ReachCase> {};

TEST_P(ReachTest, NeedsAGripSquareOnTheShapeOnOneMonitor) {
  const ReachCase& c = GetParam();
  EXPECT_EQ(platform::Reachable(c.shape, c.at, c.monitors, c.grip), c.reachable);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReachTest,
    ::testing::Values(
        ReachCase{"wholly_shown", Whole(), {822, 0}, One(), 48, true},
        ReachCase{"48_columns_at_the_right_edge", Whole(), {1920 - 48, 500}, One(), 48, true},
        ReachCase{"47_columns_at_the_right_edge", Whole(), {1920 - 47, 500}, One(), 48, false},
        ReachCase{"48_rows_at_the_bottom", Whole(), {500, 1080 - 48}, One(), 48, true},
        ReachCase{"47_rows_at_the_bottom", Whole(), {500, 1080 - 47}, One(), 48, false},
        ReachCase{"48_rows_above_the_top_edge", Whole(), {500, 48 - 220}, One(), 48, true},
        ReachCase{"a_48_square_in_the_corner", Whole(), {1920 - 48, 1080 - 48}, One(), 48, true},
        ReachCase{"48_by_47_in_the_corner", Whole(), {1920 - 48, 1080 - 47}, One(), 48, false},
        ReachCase{"saved_on_a_larger_screen", Whole(), {3000, 0}, One(), 48, false},
        ReachCase{
            "on_a_monitor_left_of_the_primary", Whole(), {-1500, 300}, LeftOfPrimary(), 48, true},
        ReachCase{
            "where_a_monitor_left_of_the_primary_was", Whole(), {-1500, 300}, One(), 48, false},
        ReachCase{"half_over_the_seam_of_two_monitors",
                  Whole(),
                  {960 - 138, 300},
                  SideBySide(),
                  48,
                  true},
        // 80 columns in view, 40 on each monitor: no square lies on one.
        ReachCase{"40_columns_on_each_of_two_monitors",
                  Region::Rect(0, 0, 80, 220),
                  {920, 300},
                  SideBySide(),
                  48,
                  false},
        ReachCase{"see_through_between_narrow_parts", Comb(), {100, 100}, One(), 48, false},
        ReachCase{"narrow_parts_on_a_small_grip", Comb(), {100, 100}, One(), 30, true},
        ReachCase{"a_see_through_row_between_low_parts", SplitRows(), {100, 100}, One(), 48, false},
        ReachCase{"low_parts_joined", Region::Rect(0, 0, 100, 61), {100, 100}, One(), 48, true},
        ReachCase{"rows_that_shift_sideways", Stairs(), {100, 100}, One(), 48, false},
        ReachCase{"rows_that_shift_on_a_small_grip", Stairs(), {100, 100}, One(), 30, true},
        // At 200 %: the head is 554 x 440 device pixels, the grip 96.
        ReachCase{"96_columns_at_200_percent",
                  Region::Rect(0, 0, 554, 440),
                  {1920 - 96, 0},
                  One(),
                  96,
                  true},
        ReachCase{"95_columns_at_200_percent",
                  Region::Rect(0, 0, 554, 440),
                  {1920 - 95, 0},
                  One(),
                  96,
                  false},
        ReachCase{"no_monitor", Whole(), {0, 0}, {}, 48, false},
        ReachCase{"beyond_32_bits", Whole(), {INT_MAX - 100, INT_MAX - 100}, One(), 48, false},
        ReachCase{"no_shape", Region(), {0, 0}, One(), 48, false}),
    [](const auto& param) { return std::string(param.param.name); });

struct BackCase {
  const char* name;
  POINT at;
  platform::SIZE size;
  std::vector<RECT> monitors;
  POINT to;
};

void PrintTo(const BackCase& c, std::ostream* out) {
  *out << c.name;
}

class BringBackTest : public ::testing::TestWithParam<BackCase> {};

TEST_P(BringBackTest, OntoTheNearestMonitorByTheLeastMove) {
  const BackCase& c = GetParam();
  const POINT to = platform::BringBack(c.at, c.size, c.monitors);
  EXPECT_EQ(to.x, c.to.x);
  EXPECT_EQ(to.y, c.to.y);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BringBackTest,
    ::testing::Values(
        // The right one of two taken away: against the left one's right
        // edge, at the same height.
        BackCase{
            "the_right_monitor_gone", {1500, 300}, {277, 220}, {{0, 0, 960, 1080}}, {683, 300}},
        BackCase{"the_screen_made_smaller", {2200, 1300}, {277, 220}, One(), {1643, 860}},
        BackCase{"above_and_left", {-900, -500}, {277, 220}, One(), {0, 0}},
        // Nearest to the centre: the left monitor, not the primary.
        BackCase{"far_left", {-5000, 100}, {277, 220}, LeftOfPrimary(), {-1920, 100}},
        BackCase{"below_the_right_one",
                 {1500, 1200},
                 {277, 220},
                 {{0, 0, 960, 1080}, {960, 0, 1920, 1000}},
                 {1500, 780}},
        BackCase{"larger_than_the_monitor", {3000, 50}, {1000, 800}, {{0, 0, 800, 600}}, {0, 0}},
        BackCase{"no_monitor", {3000, 50}, {277, 220}, {}, {3000, 50}}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tobbelin::test
