#include "platform/compositor/cursor_capture/cursor_place.h"

#include <utility>

namespace platform::compositor {

std::optional<Push> GlobalFromBuffer(const CompositorOutput& output, int x, int y) {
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
  return CheckedPush(output.logical.left + x * logicalWidth / bufferWidth,
                     output.logical.top + y * logicalHeight / bufferHeight);
}

std::optional<Push> InOutputsSpace(const Push& global, std::span<const CompositorOutput> outputs) {
  if (outputs.empty()) return std::nullopt;
  const RECT area = GlobalArea(outputs);
  return CheckedPush(global.x - area.left, global.y - area.top, area.right - area.left,
                     area.bottom - area.top);
}

}  // namespace platform::compositor
