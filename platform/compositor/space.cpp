/*
 * Maps positions between a Wayland compositor's global coordinates and XWayland's root window, and
 * derives the drawing scale at a root point. GlobalArea gives the outputs' bounding box, and
 * RootPerGlobal compares it with the root's size to get one ratio. Both public functions return
 * none when that ratio cannot be found.
 */
#include "platform/compositor/space.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::compositor {

namespace {

// X's 16-bit coordinate range; a root position outside it is refused.
constexpr double kLowest = -32768;
constexpr double kHighest = 32767;

// Root pixels to a global pixel, when the two agree across and down.
std::optional<double> RootPerGlobal(SIZE root, const RECT& global) {
  const double width = global.right - global.left;
  const double height = global.bottom - global.top;
  if (width <= 0 || height <= 0 || root.cx <= 0 || root.cy <= 0) return std::nullopt;
  const double across = root.cx / width;
  const double down = root.cy / height;
  // For example, a 3840×2160 root on a 1920×1080 global space gives 2 both ways. On a 1920×1200
  // space the ratio down is 1.8, which is off by more than 0.02, so the result is none.
  if (std::abs(across - down) > 0.01 * across) return std::nullopt;
  return across;
}

double Distance(const RECT& area, double x, double y) {
  // Zero inside the rectangle; otherwise the straight-line distance to its nearest edge or corner.
  const double dx = std::max({area.left - x, 0.0, x - area.right});
  const double dy = std::max({area.top - y, 0.0, y - area.bottom});
  return std::hypot(dx, dy);
}

}  // namespace

RECT GlobalArea(std::span<const CompositorOutput> outputs) {
  // An empty list gives a zero rectangle, which RootPerGlobal then rejects for its zero width.
  if (outputs.empty()) return {};
  RECT area = outputs.front().logical;
  for (const CompositorOutput& o : outputs) {
    area = {std::min(area.left, o.logical.left), std::min(area.top, o.logical.top),
            std::max(area.right, o.logical.right), std::max(area.bottom, o.logical.bottom)};
  }
  return area;
}

std::optional<POINT> RootFromGlobal(double x, double y, SIZE root, const RECT& global) {
  const std::optional<double> f = RootPerGlobal(root, global);
  if (!f) return std::nullopt;
  // With f 2 and global.left -1920, x -1000.3 gives floor(919.7 × 2) = 1839.
  const double rootX = std::floor((x - global.left) * *f);
  const double rootY = std::floor((y - global.top) * *f);
  // NaN fails both comparisons.
  if (!(rootX >= kLowest && rootX <= kHighest && rootY >= kLowest && rootY <= kHighest)) {
    return std::nullopt;
  }
  return POINT{static_cast<std::int32_t>(rootX), static_cast<std::int32_t>(rootY)};
}

std::optional<DeviceScale> XWaylandScale(std::span<const CompositorOutput> outputs, SIZE root,
                                         POINT rootPoint) {
  const RECT global = GlobalArea(outputs);
  const std::optional<double> f = RootPerGlobal(root, global);
  if (!f) return std::nullopt;
  // The root pixel's centre: on a border between outputs, it lies in one.
  const double x = global.left + (rootPoint.x + 0.5) / *f;
  const double y = global.top + (rootPoint.y + 0.5) / *f;
  const CompositorOutput* under = nullptr;
  double nearest = std::numeric_limits<double>::infinity();
  for (const CompositorOutput& o : outputs) {
    const double d = Distance(o.logical, x, y);
    // The comparison is strict: on a tie, such as a point inside overlapping outputs, the first
    // output listed wins.
    if (d < nearest) {
      nearest = d;
      under = &o;
    }
  }
  if (under == nullptr) return std::nullopt;  // no outputs
  const double logical = std::max(under->logical.right - under->logical.left,
                                  under->logical.bottom - under->logical.top);
  const double device = std::max(under->mode.cx, under->mode.cy);
  if (logical <= 0 || device <= 0) return std::nullopt;
  // The larger side of each: a turned output swaps both.
  const double g = device / logical;
  // A 3840×2160 mode on a 1920×1080 logical area gives g 2 and m 2, so k equals f. In a layout
  // where g is 1, m is the whole-number scale, at least 1.
  const double m = std::abs(g - 1) > 0.01 ? g : std::max(under->scale, 1);
  return DeviceScale::Of(*f * m / g);
}

}  // namespace platform::compositor
