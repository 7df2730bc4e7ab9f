// The picture a window shows on a screen of a given scale, from the
// renderings of it that ship (96 dpi, 192 dpi, ...). Pixels of the key colour
// are see-through; the resampling keeps them apart from the picture's own.
#pragma once

#include <span>

#include "platform/drawing/image.h"
#include "platform/geometry/device_scale.h"
#include "platform/geometry/region.h"

namespace platform {

// A picture as it was rendered for `scale` device pixels to a pixel of
// 1/96 inch.
struct Rendering {
  int scale = 1;
  const Image* image = nullptr;
};

// The picture for `scale`, `width` x `height` device pixels: the rendering
// made for that scale, as it is, when there is one. Otherwise the nearest
// rendering above the scale (the largest when none is above), resampled
// as ResampleKeyed does, `key` taken from its top-left pixel; then kept
// within one pixel of 1/96 inch of the 96-dpi rendering's outline, as the
// window's shape is (device_shape.h), and made one piece without holes, as
// the renderings are: loose specks of hair dropped, pinholes filled. No
// rendering gives no picture (an empty image).
Image PictureAtScale(std::span<const Rendering> renderings, DeviceScale scale, int width,
                     int height);

// `source`, drawn at `sourceScale`, redrawn at `targetScale` as `width` x
// `height` pixels, for any ratio of the two. A pixel is of the picture where
// the picture's pixels cover at least half of its area, and `key` (see-
// through) elsewhere, so the outline moves by less than half a source pixel.
// Its colour is a weighted mean (a triangle filter as wide as a pixel of the
// larger of the two grids) of the picture's pixels alone: `key` never bleeds
// into it, so the outline gets no dark fringe, and no pixel of the picture
// becomes `key`.
Image ResampleKeyed(const Image& source, double sourceScale, double targetScale, int width,
                    int height, Colour key);

// The pixels of `picture` that are not `key`, as a region: one rectangle
// for each run of them in a row, as the program cuts its window.
Region Outline(const Image& picture, Colour key);

}  // namespace platform
