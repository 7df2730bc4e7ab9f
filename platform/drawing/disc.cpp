#include "platform/drawing/disc.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace platform {

Disc::Disc(double radius, double fx, double fy) : radius_(radius), fx_(fx), fy_(fy) {
  // A pixel is touched only within radius + 0.5 of the centre; one pixel more
  // on every side leaves room for rounding.
  top_ = static_cast<int>(std::floor(fy - radius - 1.0));
  const int bottom = static_cast<int>(std::ceil(fy + radius + 1.0));
  const int left = static_cast<int>(std::floor(fx - radius - 1.0));
  const int right = static_cast<int>(std::ceil(fx + radius + 1.0));
  const auto columns = static_cast<std::size_t>(right - left) + 1;
  const auto rows = static_cast<std::size_t>(bottom - top_) + 1;
  covers_.reserve(columns * rows);
  runs_.reserve(rows);
  // Squared distances safely beyond the edge (nothing) and safely within it
  // (all): those pixels need no root. Only the few near the edge are worked
  // out by CoverAt, so that every cover is the one it gives.
  constexpr double kMargin = 1e-9;
  const double outside = (radius + 0.5) * (radius + 0.5) * (1 + kMargin);
  const double inside = radius > 1.5 ? (radius - 1.5) * (radius - 1.5) * (1 - kMargin) : -1.0;
  for (int y = top_; y <= bottom; ++y) {
    // The pixel (x, y) of the drawing lies (x - cx, y - cy) from the centre,
    // which is (column - fx, row - fy) exactly: the same covers as the
    // circle worked out at its place.
    Stored run{0, 0, covers_.size()};
    const double dy = y - fy;
    for (int x = left; x <= right; ++x) {
      const double dx = x - fx;
      const double squared = dx * dx + dy * dy;
      if (squared > outside) continue;
      Cover cover{256, 256};
      if (!(squared < inside)) {
        const std::optional<Cover> near = CoverAt(dx, dy, radius);
        if (!near) continue;
        cover = *near;
      }
      if (run.length == 0) run.left = x;
      // Distances grow away from the centre, so the touched pixels of a row
      // lie next to each other.
      covers_.push_back(cover);
      ++run.length;
    }
    runs_.push_back(run);
  }
}

const Disc* DiscCache::Find(double radius, double fx, double fy) {
  if (!(radius <= kLargestRadius)) return nullptr;
  auto found = std::find_if(discs_.begin(), discs_.end(), [&](const std::unique_ptr<Disc>& d) {
    return d && d->Matches(radius, fx, fy);
  });
  if (found == discs_.end()) {
    // The least recently used one makes room.
    found = discs_.end() - 1;
    *found = std::make_unique<Disc>(radius, fx, fy);
  }
  std::rotate(discs_.begin(), found, found + 1);
  return discs_.front().get();
}

}  // namespace platform
