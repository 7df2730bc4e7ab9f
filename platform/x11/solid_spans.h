// Which pixels of a window lie inside its shape, row by row. A window with an
// alpha channel makes these opaque and every other pixel transparent: that is
// how a compositing manager learns what is see-through. Pure: no display needed.
#pragma once

#include <utility>
#include <vector>

#include "platform/base/win_types.h"

namespace platform::x11 {

class SolidSpans {
 public:
  // A window of width x height without a shape: all of it solid.
  SolidSpans(int width, int height);

  // The shape from now on: the union of `rectangles` (window pixels), clipped
  // to the window.
  void Cut(const std::vector<RECT>& rectangles);
  // No shape: the whole window solid again.
  void Whole();

  // Row y's solid pixels as [begin, end) runs, left to right, apart.
  const std::vector<std::pair<int, int>>& Row(int y) const {
    return rows_[static_cast<std::size_t>(y)];
  }

 private:
  int width_;
  std::vector<std::vector<std::pair<int, int>>> rows_;
};

}  // namespace platform::x11
