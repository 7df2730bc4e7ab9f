// The pixels a filled circle covers, worked out once and kept. What a circle
// covers of each pixel depends only on its radius and on where its centre
// lies within a pixel (the fractions of its coordinates): a circle drawn
// again at the same place, or at another with the same fractions, covers
// the same pixels around the one that holds its centre. Pure: no I/O.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/drawing/image.h"

namespace platform {

class Disc {
 public:
  // The cover of a circle of `radius` whose centre lies (fx, fy) from the
  // top-left corner of the pixel that holds it (each from 0 up to 1).
  Disc(double radius, double fx, double fy);

  // One row of pixels the circle touches: they lie next to each other.
  // Columns are counted from the pixel that holds the centre.
  struct Run {
    int left = 0;
    int length = 0;
    const Cover* covers = nullptr;  // `length` of them, from `left` on
  };
  // Rows are counted from the pixel that holds the centre: top() to top() +
  // rows() - 1.
  int top() const { return top_; }
  int rows() const { return static_cast<int>(runs_.size()); }
  Run row(int index) const {
    const Stored& run = runs_[static_cast<std::size_t>(index)];
    return {run.left, run.length, covers_.data() + run.first};
  }

  bool Matches(double radius, double fx, double fy) const {
    return radius == radius_ && fx == fx_ && fy == fy_;
  }

 private:
  struct Stored {
    int left;
    int length;
    std::size_t first;  // in covers_
  };
  double radius_;
  double fx_;
  double fy_;
  int top_ = 0;
  std::vector<Stored> runs_;
  std::vector<Cover> covers_;
};

// The discs drawn last, a few of them: a window draws the same few circles
// over and over.
class DiscCache {
 public:
  // The largest radius kept; a larger circle is worked out pixel by pixel
  // where it is drawn.
  static constexpr double kLargestRadius = 64;

  // The disc for a circle of `radius` whose centre's fractions are (fx, fy),
  // made if it is not kept; nullptr for a radius above kLargestRadius.
  const Disc* Find(double radius, double fx, double fy);

 private:
  static constexpr std::size_t kKept = 8;
  // Most recently used first.
  std::array<std::unique_ptr<Disc>, kKept> discs_;
};

}  // namespace platform
