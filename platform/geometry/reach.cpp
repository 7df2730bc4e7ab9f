#include "platform/geometry/reach.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace platform {

namespace {

// Where a square's left edge may stand in a stretch of rows: closed ranges,
// left to right. 64 bits: a window saved far off adds its size beyond 32.
using Lefts = std::vector<std::pair<std::int64_t, std::int64_t>>;

Lefts Common(const Lefts& a, const Lefts& b) {
  Lefts both;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const std::int64_t first = std::max(a[i].first, b[j].first);
    const std::int64_t last = std::min(a[i].second, b[j].second);
    if (first <= last) both.emplace_back(first, last);
    if (a[i].second < b[j].second) {
      ++i;
    } else {
      ++j;
    }
  }
  return both;
}

// A band of the shape's rows on one monitor: every row in it has the same
// spans.
struct Band {
  std::int64_t top;
  std::int64_t bottom;
  Lefts lefts;  // for a square `grip` wide
};

bool HoldsSquare(const std::vector<RECT>& shape, POINT at, const RECT& monitor, std::int64_t grip) {
  // The shape's rectangles come in bands (rows of equal top and bottom),
  // each left to right; cut to the monitor, they still do.
  std::vector<Band> bands;
  for (const RECT& r : shape) {
    const std::int64_t top = std::max<std::int64_t>(std::int64_t{r.top} + at.y, monitor.top);
    const std::int64_t bottom =
        std::min<std::int64_t>(std::int64_t{r.bottom} + at.y, monitor.bottom);
    if (top >= bottom) continue;
    if (bands.empty() || bands.back().top != top) bands.push_back({top, bottom, {}});
    const std::int64_t left = std::max<std::int64_t>(std::int64_t{r.left} + at.x, monitor.left);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{r.right} + at.x, monitor.right);
    if (right - left >= grip) bands.back().lefts.emplace_back(left, right - grip);
  }
  // From each band down: the left edges every row allows, until the rows
  // stacked are as high as the square or a row (or a gap) allows none.
  for (std::size_t i = 0; i < bands.size(); ++i) {
    Lefts lefts = bands[i].lefts;
    std::int64_t bottom = bands[i].bottom;
    for (std::size_t j = i + 1; !lefts.empty() && bottom - bands[i].top < grip &&
                                j < bands.size() && bands[j].top == bottom;
         ++j) {
      lefts = Common(lefts, bands[j].lefts);
      bottom = bands[j].bottom;
    }
    if (!lefts.empty() && bottom - bands[i].top >= grip) return true;
  }
  return false;
}

}  // namespace

bool Reachable(const Region& shape, POINT at, std::span<const RECT> monitors, int grip) {
  const std::vector<RECT> rectangles = shape.Rectangles();
  return std::any_of(monitors.begin(), monitors.end(), [&](const RECT& monitor) {
    return HoldsSquare(rectangles, at, monitor, std::max(grip, 1));
  });
}

POINT BringBack(POINT at, SIZE size, std::span<const RECT> monitors) {
  const double x = at.x + size.cx / 2.0;
  const double y = at.y + size.cy / 2.0;
  const RECT* nearest = nullptr;
  double least = std::numeric_limits<double>::infinity();
  for (const RECT& m : monitors) {
    // How far the window's centre lies outside the monitor, 0 inside.
    const double dx = std::max({m.left - x, 0.0, x - m.right});
    const double dy = std::max({m.top - y, 0.0, y - m.bottom});
    if (dx * dx + dy * dy < least) {
      least = dx * dx + dy * dy;
      nearest = &m;
    }
  }
  if (nearest == nullptr) return at;
  const RECT& m = *nearest;
  // The window as far in as it must go to show whole, and no further; the
  // top-left corner first where it is larger than the monitor.
  const auto within = [](int place, int length, int first, int end) {
    return std::max(std::min(place, end - length), first);
  };
  return {within(at.x, size.cx, m.left, m.right), within(at.y, size.cy, m.top, m.bottom)};
}

}  // namespace platform
