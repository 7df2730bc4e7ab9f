// A window's shape on a screen of another scale than 96 dpi. The program
// cuts its window to its picture's outline in pixels of 1/96 inch; scaled up
// as it is, that outline would be a staircase of 2-pixel steps at 192 dpi.
// The picture shown at that scale has a finer outline of its own, within a
// pixel of 1/96 inch of the coarse one (tools/artwork/README.md): the shape
// follows it there.
#pragma once

#include "platform/drawing/image.h"
#include "platform/geometry/device_scale.h"
#include "platform/geometry/region.h"

namespace platform {

// The shape, in device pixels, of a window cut to `shape` (pixels of 1/96
// inch) and showing `picture` (device pixels, at `scale`), whose pixels of
// `key` are see-through. At scale 1: `shape` as it is. Otherwise the
// pixels of the picture that are not `key` and lie within one pixel of
// 1/96 inch of `shape` (the 3 x 3 pixels of 1/96 inch around the one that
// holds a device pixel's centre meet it); beyond the picture, the pixels of
// `shape` scaled.
Region DeviceShape(const Region& shape, DeviceScale scale, const Image& picture, Colour key);

}  // namespace platform
