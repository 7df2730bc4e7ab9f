// Where a cursor capture session's position lies in the compositor's global
// coordinates. A session on an output tells the pointer in that output's
// buffer pixels, from its top-left corner (the buffer as shown, after the
// output's rotation); xdg_output tells where the output lies in the global
// space, and how large it is there. Pure.
#pragma once

#include <optional>
#include <span>

#include "platform/compositor/pointer_push.h"
#include "platform/compositor/space.h"

namespace platform::compositor {

// (x, y) in `output`'s buffer pixels, in global coordinates: its logical
// place plus the position scaled from the buffer's size (its mode, turned a
// quarter where the output is rotated) to its logical size. None for an
// output of no size, or a position that is no push (CheckedPush).
std::optional<Push> GlobalFromBuffer(const CompositorOutput& output, int x, int y);

// A global position as a push in the space `outputs` cover together, counted
// from its top-left corner (RootFromPush lays it on XWayland's root, which
// covers the same space); none without outputs or outside X's range.
std::optional<Push> InOutputsSpace(const Push& global, std::span<const CompositorOutput> outputs);

}  // namespace platform::compositor
