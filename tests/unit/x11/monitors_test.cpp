// RandR's monitors as the program counts them: from the primary monitor's
// top-left corner, and only as far as the screen reaches.
#include "platform/x11/monitors.h"

#include <gtest/gtest.h>

#include <vector>

namespace tobbelin::test {
namespace {

using platform::RECT;
using platform::x11::Monitor;

bool Same(const std::vector<RECT>& a, const std::vector<RECT>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].left != b[i].left || a[i].top != b[i].top || a[i].right != b[i].right ||
        a[i].bottom != b[i].bottom) {
      return false;
    }
  }
  return true;
}

TEST(MonitorAreasTest, FromThePrimarysCornerCutToTheScreen) {
  const struct {
    const char* name;
    std::vector<Monitor> monitors;
    int rootWidth;
    int rootHeight;
    std::vector<RECT> areas;
  } cases[] = {
      {"none: the whole screen", {}, 1920, 1080, {{0, 0, 1920, 1080}}},
      {"the primary on the right",
       {{{0, 0, 960, 1080}, false}, {{960, 0, 1920, 1080}, true}},
       1920,
       1080,
       {{-960, 0, 0, 1080}, {0, 0, 960, 1080}}},
      {"no primary: the first counts as one",
       {{{0, 400, 1280, 1080}, false}, {{0, 0, 1920, 400}, false}},
       1920,
       1080,
       {{0, 0, 1280, 680}, {0, -400, 1920, 0}}},
      // Set by hand, then the screen made smaller: what lies beyond it shows
      // nothing.
      {"one reaching beyond a smaller screen",
       {{{0, 0, 960, 1080}, true}, {{960, 0, 1920, 1080}, false}},
       1280,
       1080,
       {{0, 0, 960, 1080}, {960, 0, 1280, 1080}}},
      {"one wholly beyond it",
       {{{0, 0, 960, 1080}, true}, {{960, 0, 1920, 1080}, false}},
       960,
       1080,
       {{0, 0, 960, 1080}}},
      {"all beyond it: the screen",
       {{{2000, 0, 2960, 1080}, true}},
       1920,
       1080,
       {{-2000, 0, -80, 1080}}},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(Same(platform::x11::MonitorAreas(c.monitors, c.rootWidth, c.rootHeight), c.areas))
        << c.name;
  }
}

}  // namespace
}  // namespace tobbelin::test
