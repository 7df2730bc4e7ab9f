// What a compositor tells of one output: its mode and scale (wl_output) and
// its area in the global coordinates (xdg_output). The outputs' question and
// cursor capture both listen with these.
#pragma once

#include "platform/compositor/space.h"

struct wl_output_listener;
struct zxdg_output_v1_listener;

namespace platform::compositor {

struct OutputReport {
  CompositorOutput facts{};
  bool modeKnown = false;
  bool areaKnown = false;

  bool Known() const { return modeKnown && areaKnown; }
};

// Listeners whose data is an OutputReport, which they fill in.
extern const wl_output_listener kOutputReportListener;
extern const zxdg_output_v1_listener kAreaReportListener;

}  // namespace platform::compositor
