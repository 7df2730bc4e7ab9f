// The rows of a window's shape that an alpha channel makes opaque.
#include "platform/x11/solid_spans.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace tobbelin::test {
namespace {

using platform::RECT;
using platform::x11::SolidSpans;
using Runs = std::vector<std::pair<int, int>>;

struct Case {
  const char* name;
  std::vector<RECT> shape;
  std::vector<Runs> rows;  // of a window 10 x 3
};

class SolidSpansTest : public ::testing::TestWithParam<Case> {};

TEST_P(SolidSpansTest, RowsHoldTheShapesRunsMergedAndClipped) {
  SolidSpans spans(10, 3);
  spans.Cut(GetParam().shape);
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(spans.Row(y), GetParam().rows[static_cast<std::size_t>(y)]) << "row " << y;
  }
  spans.Whole();
  for (int y = 0; y < 3; ++y) EXPECT_EQ(spans.Row(y), (Runs{{0, 10}})) << "row " << y;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, SolidSpansTest,
    ::testing::Values(
        Case{"empty", {}, {{}, {}, {}}},
        // Two runs in a row, given right first, stay apart and in order.
        Case{"two_runs", {{6, 1, 8, 2}, {1, 1, 3, 2}}, {{}, {{1, 3}, {6, 8}}, {}}},
        // Overlapping and touching runs become one.
        Case{"merged", {{1, 0, 4, 3}, {3, 0, 6, 1}, {4, 2, 7, 3}}, {{{1, 6}}, {{1, 4}}, {{1, 7}}}},
        // Past the window's edges: clipped, and nothing where nothing is left.
        Case{
            "clipped", {{-5, -2, 3, 1}, {8, 2, 20, 9}, {12, 1, 15, 2}}, {{{0, 3}}, {}, {{8, 10}}}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(SolidSpansTest, AWindowWithoutAShapeIsSolidThroughout) {
  const SolidSpans spans(4, 2);
  EXPECT_EQ(spans.Row(0), (Runs{{0, 4}}));
  EXPECT_EQ(spans.Row(1), (Runs{{0, 4}}));
}

}  // namespace
}  // namespace tobbelin::test
