// How XWayland's root lies on a compositor's coordinates, and the scale the
// program draws at there, from the compositor's outputs. The cases are
// sessions measured under GNOME 43 and 48 and KWin 5.27 and 6.3: the root's
// size, each output's area (xdg_output), mode and scale (wl_output), and
// where XQueryPointer put the pointer the compositor had moved to a given
// place; the scale is the one that shows the head at its size there.
#include "platform/compositor/space.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

namespace tobbelin::test {
namespace {

using platform::DeviceScale;
using platform::POINT;
using platform::RECT;
using platform::SIZE;
using platform::compositor::CompositorOutput;
using platform::compositor::GlobalArea;
using platform::compositor::RootFromGlobal;
using platform::compositor::XWaylandScale;

// The expected points follow from taking the point from the global space's corner, multiplying by
// root size over global size, and flooring. In "KWin 6 at 150 %, floored", 1819 × 2880/1920 =
// 2728.5 and 1029 × 1620/1080 = 1543.5 are expected as 2728 and 1543.
TEST(RootFromGlobalTest, TheRootCountsTheGlobalSpaceAtItsOwnRatioFlooredAsXWaylandDoes) {
  struct Case {
    const char* session;
    SIZE root;
    RECT global;
    // Global coordinates may be fractional. In "a fraction at 200 %", 100.25 × 2 = 200.5 is
    // expected as 200 and 200.75 × 2 = 401.5 as 401, so halves are floored, not rounded.
    double x, y;
    // Empty where no root point is expected. That covers ratios that differ across and down
    // (3840/2880 but 1080/1080), an empty global space, a NaN coordinate, and 20000 × 2 = 40000,
    // which lies past the signed 16-bit coordinates of the X protocol.
    std::optional<POINT> want;
  };
  // With the corner left of the origin, the point is measured from it: -1000 - (-1920) = 920,
  // times a ratio of 3840/3840.
  const Case cases[] = {
      {"GNOME 48 at 200 %", {1920, 1080}, {0, 0, 1920, 1080}, 478, 100, POINT{478, 100}},
      {"GNOME 48 at 200 and 100 %", {3840, 1080}, {0, 0, 3840, 1080}, 2020, 100, POINT{2020, 100}},
      {"GNOME 48, native scaling, 200 %",
       {1920, 1080},
       {0, 0, 960, 540},
       859,
       489,
       POINT{1718, 978}},
      {"GNOME 48, native scaling, 150 %",
       {2560, 1440},
       {0, 0, 1280, 720},
       1179,
       669,
       POINT{2358, 1338}},
      {"GNOME 48, native, 200 and 100 %",
       {5760, 2160},
       {0, 0, 2880, 1080},
       2779,
       1029,
       POINT{5558, 2058}},
      {"KWin 6 at 200 %", {3840, 2160}, {0, 0, 1920, 1080}, 478, 100, POINT{956, 200}},
      {"KWin 6 at 150 %", {2880, 1620}, {0, 0, 1920, 1080}, 478, 100, POINT{717, 150}},
      {"KWin 6 at 150 %, floored", {2880, 1620}, {0, 0, 1920, 1080}, 1819, 1029, POINT{2728, 1543}},
      {"KWin 6 at 200 and 100 %",
       {11520, 4320},
       {0, 0, 5760, 2160},
       5659,
       2109,
       POINT{11318, 4218}},
      {"KWin 6 scaled by the system", {1920, 1080}, {0, 0, 1920, 1080}, 478, 100, POINT{478, 100}},
      {"a fraction at 200 %", {3840, 2160}, {0, 0, 1920, 1080}, 100.25, 200.75, POINT{200, 401}},
      {"a space from a corner left of the origin",
       {3840, 1080},
       {-1920, 0, 1920, 1080},
       -1000,
       50,
       POINT{920, 50}},
      // GNOME 48 with native scaling, 200 and 100 % applied at run time: its
      // root stayed 3840 x 1080 for a global space of 2880 x 1080.
      {"a root that does not match", {3840, 1080}, {0, 0, 2880, 1080}, 1500, 400, std::nullopt},
      {"no global space", {1920, 1080}, {0, 0, 0, 0}, 10, 10, std::nullopt},
      {"not a number",
       {1920, 1080},
       {0, 0, 1920, 1080},
       std::numeric_limits<double>::quiet_NaN(),
       10,
       std::nullopt},
      {"beyond X's range", {3840, 2160}, {0, 0, 1920, 1080}, 20000, 10, std::nullopt},
  };
  for (const Case& c : cases) {
    // All cases share one test, so the session's name is added to every failure raised in this
    // loop body.
    SCOPED_TRACE(c.session);
    const std::optional<POINT> got = RootFromGlobal(c.x, c.y, c.root, c.global);
    // ASSERT_EQ ends the whole test at the first mismatch in presence, so the dereferences below
    // run only when both optionals hold a point.
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (c.want) {
      EXPECT_EQ(got->x, c.want->x);
      EXPECT_EQ(got->y, c.want->y);
    }
  }
}

// Each output is given as area, mode and scale. The expected global space is the bounding box of
// the areas: the first spans 0 to 1920, the second 1920 to 5760, both reaching 2160 down.
TEST(GlobalAreaTest, TheOutputsTogetherMakeTheGlobalSpace) {
  const std::vector<CompositorOutput> kwinMixed = {{{0, 0, 1920, 1080}, {3840, 2160}, 2},
                                                   {{1920, 0, 5760, 2160}, {3840, 2160}, 1}};
  const RECT area = GlobalArea(kwinMixed);
  EXPECT_EQ(area.left, 0);
  EXPECT_EQ(area.top, 0);
  EXPECT_EQ(area.right, 5760);
  EXPECT_EQ(area.bottom, 2160);
  // An empty list of outputs is expected to give a space of zero width.
  const RECT none = GlobalArea({});
  EXPECT_EQ(none.right - none.left, 0);
}

TEST(XWaylandScaleTest, EachSessionGetsTheScaleThatShowsTheHeadAtItsSize) {
  // Outputs of 1920 x 1080 device pixels (KWin 6: 3840 x 2160 or 2880 x
  // 1620), side by side.
  const CompositorOutput gnome200{{0, 0, 1920, 1080}, {1920, 1080}, 2};
  // GNOME's framebuffer and native cases report an area of the mode halved, 960 × 540 from 1920 ×
  // 1080.
  const CompositorOutput gnomeFb200{{0, 0, 960, 540}, {1920, 1080}, 2};
  // At 150 % the area is 1920 / 1.5 = 1280 wide, while the output's scale field still reads 2, so
  // that integer alone does not tell 150 % from 200 %.
  const CompositorOutput gnomeFb150{{0, 0, 1280, 720}, {1920, 1080}, 2};
  // KWin reports the mode as the area times the scale, 3840 or 2880 for a 1920-wide area, and
  // kwin150 also carries a scale field of 2.
  const CompositorOutput kwin200{{0, 0, 1920, 1080}, {3840, 2160}, 2};
  const CompositorOutput kwin150{{0, 0, 1920, 1080}, {2880, 1620}, 2};
  struct Case {
    const char* session;
    std::vector<CompositorOutput> outputs;
    // Root size over the global space gives root pixels per global pixel. In the last case this is
    // 3840/2880 across but 1080/1080 down, and no scale is expected.
    SIZE root;
    POINT at;  // root pixels
    // Compared exactly below; each expected factor, 1, 1.5 and 2, is exact in binary.
    std::optional<double> want;
  };
  // With root equal to global, root x 1919 lies in the first output (0 to 1920) and expects 2, and
  // x 1920 lies in the second and expects 1. For "native, 200 and 100 %", root 5760 over global
  // 2880 halves (4000, 1000) to (2000, 500), inside the second output, yet 2 is expected there as
  // on the first. Point (1900, 1400) is 320 below the first output but only 20 left of the second,
  // so the second's 1 is expected.
  const Case cases[] = {
      {"GNOME, 100 %", {{{0, 0, 1920, 1080}, {1920, 1080}, 1}}, {1920, 1080}, {960, 540}, 1},
      {"GNOME, physical layout, 200 %", {gnome200}, {1920, 1080}, {960, 540}, 2},
      {"GNOME, framebuffer scaling, 200 %", {gnomeFb200}, {960, 540}, {480, 270}, 1},
      {"GNOME, framebuffer scaling, 150 %", {gnomeFb150}, {1280, 720}, {640, 360}, 1},
      {"GNOME, native scaling, 200 %", {gnomeFb200}, {1920, 1080}, {960, 540}, 2},
      {"GNOME, native scaling, 150 %", {gnomeFb150}, {2560, 1440}, {1280, 720}, 2},
      {"GNOME, physical, 200 and 100 %: on the first",
       {gnome200, {{1920, 0, 3840, 1080}, {1920, 1080}, 1}},
       {3840, 1080},
       {1919, 540},
       2},
      {"GNOME, physical, 200 and 100 %: on the second",
       {gnome200, {{1920, 0, 3840, 1080}, {1920, 1080}, 1}},
       {3840, 1080},
       {1920, 540},
       1},
      {"GNOME, framebuffer, 200 and 100 %: on the second",
       {gnomeFb200, {{960, 0, 2880, 1080}, {1920, 1080}, 1}},
       {2880, 1080},
       {2000, 540},
       1},
      {"GNOME, native, 200 and 100 %: on the first",
       {gnomeFb200, {{960, 0, 2880, 1080}, {1920, 1080}, 1}},
       {5760, 2160},
       {900, 500},
       2},
      {"GNOME, native, 200 and 100 %: on the second",
       {gnomeFb200, {{960, 0, 2880, 1080}, {1920, 1080}, 1}},
       {5760, 2160},
       {4000, 1000},
       2},
      {"KWin 5.27, 200 %", {kwin200}, {1920, 1080}, {960, 540}, 1},
      {"KWin 5.27, 150 %", {kwin150}, {1920, 1080}, {960, 540}, 1},
      {"KWin 6, X11 programs scale themselves, 200 %", {kwin200}, {3840, 2160}, {1920, 1080}, 2},
      {"KWin 6, X11 programs scale themselves, 150 %", {kwin150}, {2880, 1620}, {1440, 810}, 1.5},
      {"KWin 6, scaled by the system, 200 %", {kwin200}, {1920, 1080}, {960, 540}, 1},
      {"KWin 6, 200 and 100 %: on the second",
       {kwin200, {{1920, 0, 5760, 2160}, {3840, 2160}, 1}},
       {11520, 4320},
       {8000, 2000},
       2},
      {"KWin 6, scaled by the system, 200 and 100 %: on the first",
       {kwin200, {{1920, 0, 5760, 2160}, {3840, 2160}, 1}},
       {5760, 2160},
       {900, 500},
       1},
      // Not measured: a monitor turned upright, and a place beside every
      // monitor (below the shorter of two), which takes the nearest one.
      {"turned upright, physical, 200 %",
       {{{0, 0, 1080, 1920}, {1920, 1080}, 2}},
       {1080, 1920},
       {540, 960},
       2},
      {"below the shorter monitor, nearer the taller",
       {gnome200, {{1920, 0, 3840, 1440}, {1920, 1440}, 1}},
       {3840, 1440},
       {1900, 1400},
       1},
      {"no outputs", {}, {1920, 1080}, {960, 540}, std::nullopt},
      {"a root that does not match",
       {gnomeFb200, {{960, 0, 2880, 1080}, {1920, 1080}, 1}},
       {3840, 1080},
       {900, 500},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.session);
    const std::optional<DeviceScale> got = XWaylandScale(c.outputs, c.root, c.at);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (c.want) {
      EXPECT_EQ(got->factor(), *c.want);
    }
  }
}

}  // namespace
}  // namespace tobbelin::test
