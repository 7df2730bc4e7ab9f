/*
 * Lays the monitors onto the program's coordinates. The primary monitor, else the first, else the
 * whole root window, sets the origin. Each monitor's area is cut to the root and then counted from
 * that origin.
 */
#include "platform/x11/monitors.h"

#include <algorithm>

namespace platform::x11 {

RECT PrimaryArea(const std::vector<Monitor>& monitors, int rootWidth, int rootHeight) {
  const auto primary =
      std::find_if(monitors.begin(), monitors.end(), [](const Monitor& m) { return m.primary; });
  if (primary != monitors.end()) return primary->area;
  if (!monitors.empty()) return monitors.front().area;
  return {0, 0, rootWidth, rootHeight};
}

std::vector<RECT> MonitorAreas(const std::vector<Monitor>& monitors, int rootWidth,
                               int rootHeight) {
  // The origin is taken before any cutting, so it stays where the primary monitor says even when
  // that monitor reaches past the root.
  const RECT origin = PrimaryArea(monitors, rootWidth, rootHeight);
  std::vector<RECT> areas;
  for (const Monitor& m : monitors) {
    // Only the screen shows anything: a monitor set by hand may reach
    // beyond it once the screen was made smaller.
    const RECT a{std::max(m.area.left, 0), std::max(m.area.top, 0),
                 std::min(m.area.right, rootWidth), std::min(m.area.bottom, rootHeight)};
    if (a.left < a.right && a.top < a.bottom) areas.push_back(a);
  }
  // When every monitor lies wholly off the root, the root itself is used, so callers always get at
  // least one area.
  if (areas.empty()) areas.push_back({0, 0, rootWidth, rootHeight});
  for (RECT& a : areas) {
    // With the primary at {1920,0,3840,1080}, a monitor at {0,0,1920,1080} becomes
    // {-1920,0,0,1080}.
    a = {a.left - origin.left, a.top - origin.top, a.right - origin.left, a.bottom - origin.top};
  }
  return areas;
}

}  // namespace platform::x11
