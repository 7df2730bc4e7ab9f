// The Wayland compositor's outputs, asked by a program under XWayland: each
// one's mode, scale and area in the compositor's global coordinates
// (wl_output, xdg_output), from which the program learns how XWayland's root
// lies on the compositor's coordinates and what scale to draw at
// (space.h). Asked on a connection of its own, made for the
// question and closed after it.
#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "platform/compositor/space.h"

namespace platform::compositor {

// Connects to the compositor WAYLAND_DISPLAY names and asks; none without
// WAYLAND_DISPLAY, when the compositor cannot be reached or offers no
// xdg_output, or when it has not answered within `deadline` (a busy
// compositor must not hold up the program).
std::optional<std::vector<CompositorOutput>> AskCompositorOutputs(
    std::chrono::milliseconds deadline);

}  // namespace platform::compositor
