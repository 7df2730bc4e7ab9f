// A cursor capture session's position (an output's buffer pixels) laid on
// the compositor's global space and on XWayland's root. The outputs: headless
// sway's and labwc's as they told them (xdg_output, wl_output), and outputs
// at 200 % (beside another), at 150 % and turned a quarter, as those two
// protocols describe them.
#include "platform/compositor/cursor_capture/cursor_place.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace tobbelin::test {
namespace {

using platform::POINT;
using platform::SIZE;
using platform::compositor::CompositorOutput;
using platform::compositor::GlobalFromBuffer;
using platform::compositor::InOutputsSpace;
using platform::compositor::Push;
using platform::compositor::RootFromPush;

const CompositorOutput kSway{{0, 0, 1920, 1080}, {1920, 1080}, 1};
const CompositorOutput kLabwc{{0, 0, 1280, 720}, {1280, 720}, 1};
const CompositorOutput kRightAt200{{1920, 0, 2880, 540}, {1920, 1080}, 2};
const CompositorOutput kAt150{{0, 0, 1280, 720}, {1920, 1080}, 2};  // wl_output rounds up
const CompositorOutput kTurned{{0, 0, 1080, 1920}, {1920, 1080}, 1};
const CompositorOutput kNoSize{{0, 0, 0, 0}, {1920, 1080}, 1};

TEST(CursorPlaceTest, BufferPixelsGoToTheOutputsLogicalPlaceAtItsScale) {
  struct Case {
    const char* what;
    CompositorOutput output;
    int x, y;
    std::optional<POINT> want;  // global, as whole pixels where it falls on them
  };
  const Case cases[] = {
      {"sway, one output at 100 %", kSway, 1500, 900, POINT{1500, 900}},
      {"labwc's corner", kLabwc, 1279, 719, POINT{1279, 719}},
      {"the output at 200 % right of another", kRightAt200, 1000, 500, POINT{2420, 250}},
      {"150 %", kAt150, 300, 150, POINT{200, 100}},
      {"turned a quarter: the buffer lies upright", kTurned, 100, 1800, POINT{100, 1800}},
      // Sessions may tell positions just off their output.
      {"left of the output at 200 %", kRightAt200, -10, 4, POINT{1915, 2}},
      {"an output of no size", kNoSize, 10, 10, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<Push> global = GlobalFromBuffer(c.output, c.x, c.y);
    ASSERT_EQ(global.has_value(), c.want.has_value());
    if (!c.want) continue;
    EXPECT_DOUBLE_EQ(global->x, c.want->x);
    EXPECT_DOUBLE_EQ(global->y, c.want->y);
  }
}

TEST(CursorPlaceTest, PositionsOnEveryOutputLandOnTheRootWhereXWaylandPutsThem) {
  // Two outputs side by side, the second at 200 %: XWayland's root is
  // 2880 x 1080, one root pixel to a global pixel.
  const std::vector<CompositorOutput> outputs = {kSway, kRightAt200};
  const SIZE root{2880, 1080};
  struct Case {
    const CompositorOutput& output;
    int x, y;
    POINT want;
  };
  const Case cases[] = {
      {kSway, 0, 0, {0, 0}},
      {kSway, 1919, 1079, {1919, 1079}},
      {kRightAt200, 0, 0, {1920, 0}},
      {kRightAt200, 1919, 1079, {2879, 539}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    const std::optional<Push> global = GlobalFromBuffer(c.output, c.x, c.y);
    ASSERT_TRUE(global);
    const std::optional<Push> push = InOutputsSpace(*global, outputs);
    ASSERT_TRUE(push);
    const std::optional<POINT> at = RootFromPush(*push, root, std::nullopt);
    ASSERT_TRUE(at);
    EXPECT_EQ(at->x, c.want.x);
    EXPECT_EQ(at->y, c.want.y);
  }
}

TEST(CursorPlaceTest, OutputsLeftOfOrAboveTheOriginCountFromTheirCommonCorner) {
  const std::vector<CompositorOutput> outputs = {{{-1280, -200, 0, 520}, {1280, 720}, 1}, kSway};
  const std::optional<Push> push = InOutputsSpace(Push{-1280, -200, std::nullopt}, outputs);
  ASSERT_TRUE(push);
  EXPECT_DOUBLE_EQ(push->x, 0);
  EXPECT_DOUBLE_EQ(push->y, 0);
  ASSERT_TRUE(push->space);
  EXPECT_EQ(push->space->cx, 3200);
  EXPECT_EQ(push->space->cy, 1280);
  EXPECT_FALSE(InOutputsSpace(Push{1, 1, std::nullopt}, {}));
}

}  // namespace
}  // namespace tobbelin::test
