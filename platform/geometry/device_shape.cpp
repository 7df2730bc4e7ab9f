/*
 * Fits a window's coarse 1/96-inch shape to the finer picture shown at another device scale.
 * ShapeMap marks which coarse pixels are in the shape and which lie within one pixel of it.
 * DeviceShape maps each device pixel's centre back to a coarse pixel, tests it against the picture
 * or the map, and adds runs row by row, top to bottom and left to right, which is the order
 * Region::Add handles quickly.
 */
#include "platform/geometry/device_shape.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {

namespace {

// Which pixels of 1/96 inch a shape holds, and which lie within one pixel
// of it, over its bounds and a pixel around them.
class ShapeMap {
 public:
  explicit ShapeMap(const Region& shape) : bounds_(shape.Bounds()) {
    // The one-pixel margin holds the neighbours marked beside edge pixels, so Index stays within
    // the grid.
    bounds_ = {bounds_.left - 1, bounds_.top - 1, bounds_.right + 1, bounds_.bottom + 1};
    width_ = bounds_.right - bounds_.left;
    const int height = bounds_.bottom - bounds_.top;
    in_.assign(static_cast<std::size_t>(width_) * height, false);
    near_ = in_;
    for (const RECT& r : shape.Rectangles()) {
      for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
          in_[Index(x, y)] = true;
          for (int ny = y - 1; ny <= y + 1; ++ny) {
            for (int nx = x - 1; nx <= x + 1; ++nx) near_[Index(nx, ny)] = true;
          }
        }
      }
    }
  }
  bool In(int x, int y) const { return Inside(x, y) && in_[Index(x, y)]; }
  bool Near(int x, int y) const { return Inside(x, y) && near_[Index(x, y)]; }
  const RECT& bounds() const { return bounds_; }

 private:
  bool Inside(int x, int y) const {
    return x >= bounds_.left && x < bounds_.right && y >= bounds_.top && y < bounds_.bottom;
  }
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y - bounds_.top) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(x - bounds_.left);
  }
  RECT bounds_;
  int width_ = 0;
  std::vector<bool> in_;
  std::vector<bool> near_;
};

}  // namespace

Region DeviceShape(const Region& shape, DeviceScale scale, const Image& picture, Colour key) {
  if (scale.IsOne() || shape.Empty()) return shape;
  const ShapeMap cover(shape);
  const double s = scale.factor();
  // Every device pixel that may be in: the picture, and the shape scaled.
  const RECT b = cover.bounds();
  const int left = std::min(0, static_cast<int>(std::floor(b.left * s)));
  const int top = std::min(0, static_cast<int>(std::floor(b.top * s)));
  const int right = std::max(picture.width(), static_cast<int>(std::ceil(b.right * s)));
  const int bottom = std::max(picture.height(), static_cast<int>(std::ceil(b.bottom * s)));
  Region device;
  for (int y = top; y < bottom; ++y) {
    // This is the coarse row that holds this device row's centre: at scale 1.5, device row 2 gives
    // floor(2.5 / 1.5) = 1.
    const int py = static_cast<int>(std::floor((y + 0.5) / s));
    int runStart = -1;
    // x runs one past right so that a run reaching the last column is still closed and added.
    for (int x = left; x <= right; ++x) {
      bool in = false;
      if (x < right) {
        // Inside the picture, a non-key pixel counts when its coarse pixel is near the shape;
        // beyond the picture, it counts only when that coarse pixel is in the shape.
        const int px = static_cast<int>(std::floor((x + 0.5) / s));
        in = picture.Contains(x, y) ? picture.at(x, y) != key && cover.Near(px, py)
                                    : cover.In(px, py);
      }
      if (in && runStart < 0) runStart = x;
      if (!in && runStart >= 0) {
        device.Add(Region::Rect(runStart, y, x, y + 1));
        runStart = -1;
      }
    }
  }
  return device;
}

}  // namespace platform
