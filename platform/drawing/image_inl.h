// Template part of image.h.
#pragma once

#include <algorithm>
#include <cmath>

namespace platform {

// A pixel coordinate from a double, kept within int range first.
inline int ClampToInt(double v) {
  return static_cast<int>(std::clamp(v, -1e9, 1e9));
}

// Walks the circle's bounding box, widened by one pixel and clipped to the image. It paints each
// pixel that CoverAt reports as covered, blending the fill and rim over whatever `below` returns
// for that pixel.
template <class UnderFn>
void FillCircle(Image& image, double cx, double cy, double radius, Colour fill, Colour rim,
                UnderFn&& below) {
  // The negated test also returns early for a NaN radius, because NaN > 0 is false.
  if (!(radius > 0.0)) return;
  if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(radius)) return;
  // Example: cx 10 with radius 3 gives x0 = floor(6) = 6 and x1 = ceil(14) = 14 before clipping.
  const int x0 = std::max(0, ClampToInt(std::floor(cx - radius - 1.0)));
  const int y0 = std::max(0, ClampToInt(std::floor(cy - radius - 1.0)));
  const int x1 = std::min(image.width() - 1, ClampToInt(std::ceil(cx + radius + 1.0)));
  const int y1 = std::min(image.height() - 1, ClampToInt(std::ceil(cy + radius + 1.0)));
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      if (const std::optional<Cover> cover = CoverAt(x - cx, y - cy, radius)) {
        image.set(x, y, Paint(below(x, y), *cover, fill, rim));
      }
    }
  }
}

}  // namespace platform
