/*
 * Fills an OutputReport from a compositor's wl_output and xdg_output events. Each handler casts
 * the listener data back to the report and records the current mode, the scale or the logical
 * area, marking mode and area as known. Events it does not need go to empty handlers, since a
 * listener table needs a function in every slot.
 */
#include "platform/compositor/output_report.h"

#include <wayland-client.h>

#include <cstdint>

#include "xdg-output-unstable-v1-client-protocol.h"

namespace platform::compositor {

namespace {

OutputReport& Of(void* data) {
  return *static_cast<OutputReport*>(data);
}

void OutputGeometry(void* /*data*/, wl_output* /*output*/, std::int32_t /*x*/, std::int32_t /*y*/,
                    std::int32_t /*physicalWidth*/, std::int32_t /*physicalHeight*/,
                    std::int32_t /*subpixel*/, const char* /*make*/, const char* /*model*/,
                    std::int32_t /*transform*/) {}

void OutputMode(void* data, wl_output* /*output*/, std::uint32_t flags, std::int32_t width,
                std::int32_t height, std::int32_t /*refresh*/) {
  // Only the mode flagged current is kept, so modeKnown stays false until that one arrives.
  if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  Of(data).facts.mode = {width, height};
  Of(data).modeKnown = true;
}

void OutputDone(void* /*data*/, wl_output* /*output*/) {}

void OutputScale(void* data, wl_output* /*output*/, std::int32_t factor) {
  Of(data).facts.scale = factor;
}

void OutputText(void* /*data*/, wl_output* /*output*/, const char* /*text*/) {}

void AreaPosition(void* data, zxdg_output_v1* /*area*/, std::int32_t x, std::int32_t y) {
  RECT& r = Of(data).facts.logical;
  // Position keeps the size already held: {0,0,1920,1080} moved to 100,50 becomes
  // {100,50,2020,1130}.
  r = {x, y, x + (r.right - r.left), y + (r.bottom - r.top)};
}

void AreaSize(void* data, zxdg_output_v1* /*area*/, std::int32_t width, std::int32_t height) {
  RECT& r = Of(data).facts.logical;
  // Size is laid from the current corner, so position and size may come in either order.
  r.right = r.left + width;
  r.bottom = r.top + height;
  Of(data).areaKnown = true;
}

void AreaDone(void* /*data*/, zxdg_output_v1* /*area*/) {}

void AreaText(void* /*data*/, zxdg_output_v1* /*area*/, const char* /*text*/) {}

}  // namespace

// OutputText fills both string slots.
const wl_output_listener kOutputReportListener{OutputGeometry, OutputMode, OutputDone,
                                               OutputScale,    OutputText, OutputText};
const zxdg_output_v1_listener kAreaReportListener{AreaPosition, AreaSize, AreaDone, AreaText,
                                                  AreaText};

}  // namespace platform::compositor
