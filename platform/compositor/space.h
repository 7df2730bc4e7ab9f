// Where XWayland's root window lies in a Wayland compositor's own
// coordinates, and what scale the program draws at there. Pure: the facts
// come from the compositor (outputs.h) and its helpers.
//
// A compositor counts in its global coordinates: logical pixels where its
// monitors are laid out by their logical size (KWin, GNOME with framebuffer
// scaling), device pixels in GNOME's physical layout. XWayland's root covers
// the same area, `root width / global width` X11 pixels to a global pixel:
// 1, or the scale itself where X11 programs draw at the device's density
// (KWin's "applied by X11 applications themselves", GNOME's native XWayland
// scaling). That ratio is the same on every monitor of a layout, and the
// root's height gives the same ratio.
#pragma once

#include <optional>
#include <span>

#include "platform/base/win_types.h"
#include "platform/geometry/device_scale.h"

namespace platform::compositor {

// One output as the compositor tells a Wayland client.
struct CompositorOutput {
  RECT logical;   // its area in global coordinates (xdg_output)
  SIZE mode;      // its current mode, device pixels (wl_output)
  int scale = 1;  // wl_output's whole-number scale
};

// The area the outputs cover together: the global space.
RECT GlobalArea(std::span<const CompositorOutput> outputs);

// The root position of (x, y), a position in global coordinates, when the
// global space is `global` and the root `root`: floor((x - left) * root
// width / global width), likewise down, as XWayland counts. None when the
// root and the global space do not match (the ratios across and down differ
// by more than 1 %: one of them is out of date) or a figure is out of X's
// 16-bit range.
std::optional<POINT> RootFromGlobal(double x, double y, SIZE root, const RECT& global);

// X11 pixels to a pixel of 1/96 inch on the output under `rootPoint`, or
// the nearest one: k = f * m / g, f the root's pixels to a global pixel, g
// the output's device pixels to a global pixel, m its scale (g where g is
// not 1; else wl_output's, as in GNOME's physical layout, where global
// pixels are device pixels). None without outputs, or where the root and
// the global space do not match.
std::optional<DeviceScale> XWaylandScale(std::span<const CompositorOutput> outputs, SIZE root,
                                         POINT rootPoint);

}  // namespace platform::compositor
