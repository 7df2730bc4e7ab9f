#include "platform/compositor/cursor_capture/cursor_place.h"

#include <utility>

namespace platform::compositor {

std::optional<x11::Push> GlobalFromBuffer(const x11::CompositorOutput& output, int x, int y) {
  const double logicalWidth = output.logical.right - output.logical.left;
  const double logicalHeight = output.logical.bottom - output.logical.top;
  double bufferWidth = output.mode.cx;
  double bufferHeight = output.mode.cy;
  // wl_output's mode is the panel's, before rotation; the buffer is as
  // shown, so it lies the other way where the logical area does.
  if ((bufferWidth > bufferHeight) != (logicalWidth > logicalHeight)) {
    std::swap(bufferWidth, bufferHeight);
  }
  if (logicalWidth <= 0 || logicalHeight <= 0 || bufferWidth <= 0 || bufferHeight <= 0) {
    return std::nullopt;
  }
  return x11::CheckedPush(output.logical.left + x * logicalWidth / bufferWidth,
                          output.logical.top + y * logicalHeight / bufferHeight);
}

std::optional<x11::Push> InOutputsSpace(const x11::Push& global,
                                        std::span<const x11::CompositorOutput> outputs) {
  if (outputs.empty()) return std::nullopt;
  const RECT area = x11::GlobalArea(outputs);
  return x11::CheckedPush(global.x - area.left, global.y - area.top, area.right - area.left,
                          area.bottom - area.top);
}

}  // namespace platform::compositor
