// Where a cursor capture session's position lies in the compositor's global
// coordinates. A session on an output tells the pointer in that output's
// buffer pixels, from its top-left corner (the buffer as shown, after the
// output's rotation); xdg_output tells where the output lies in the global
// space, and how large it is there. Pure.
#pragma once

#include <optional>
#include <span>

#include "platform/x11/compositor_space.h"
#include "platform/x11/pointer_push.h"

namespace platform::compositor {

// (x, y) in `output`'s buffer pixels, in global coordinates: its logical
// place plus the position scaled from the buffer's size (its mode, turned a
// quarter where the output is rotated) to its logical size. None for an
// output of no size, or a position that is no push (CheckedPush).
std::optional<x11::Push> GlobalFromBuffer(const x11::CompositorOutput& output, int x, int y);

// A global position as a push in the space `outputs` cover together, counted
// from its top-left corner (RootFromPush lays it on XWayland's root, which
// covers the same space); none without outputs or outside X's range.
std::optional<x11::Push> InOutputsSpace(const x11::Push& global,
                                        std::span<const x11::CompositorOutput> outputs);

}  // namespace platform::compositor
