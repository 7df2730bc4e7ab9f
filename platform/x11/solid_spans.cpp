/*
 * Keeps, for each row of the window, the sorted and disjoint runs of solid pixels. The constructor
 * clamps negative sizes to zero and starts whole. Cut adds each clipped rectangle's span to every
 * row it covers, then sorts and merges each row.
 */
#include "platform/x11/solid_spans.h"

#include <algorithm>

namespace platform::x11 {

SolidSpans::SolidSpans(int width, int height)
    : width_(std::max(width, 0)), rows_(static_cast<std::size_t>(std::max(height, 0))) {
  Whole();
}

void SolidSpans::Whole() {
  // Each row becomes one run [0, width); with width 0 that run is the empty {0, 0}.
  for (auto& row : rows_) row.assign(1, {0, width_});
}

void SolidSpans::Cut(const std::vector<RECT>& rectangles) {
  for (auto& row : rows_) row.clear();
  const int height = static_cast<int>(rows_.size());
  for (const RECT& r : rectangles) {
    const int left = std::max(r.left, 0);
    const int right = std::min(r.right, width_);
    // A rectangle wholly left or right of the window, or with no width, adds nothing to any row.
    if (left >= right) continue;
    for (int y = std::max(r.top, 0); y < std::min(r.bottom, height); ++y) {
      rows_[static_cast<std::size_t>(y)].emplace_back(left, right);
    }
  }
  // Overlapping or touching runs become one.
  for (auto& row : rows_) {
    std::sort(row.begin(), row.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& run : row) {
      // The test uses <=, so touching runs join as well as overlapping ones. For example, [0,4)
      // and [4,9) become [0,9), and [0,4) followed by [2,3) stays [0,4) through the max.
      if (!merged.empty() && run.first <= merged.back().second) {
        merged.back().second = std::max(merged.back().second, run.second);
      } else {
        merged.push_back(run);
      }
    }
    row = std::move(merged);
  }
}

}  // namespace platform::x11
