/*
 * Derives from the shipped picture what the tests expect to see on screen: the decoded picture
 * (cached), its solid-pixel mask, a pupil position measured from a screenshot, and whether a
 * picture point lies near a painted eye.
 */
#include "tests/x11/picture.h"

#include <stdexcept>

#include "assets/assets.h"
#include "watcher/eye_maths.h"

namespace tobbelin::test::x11 {

const platform::Image& Picture() {
  // Decoded once, on the first call; if decoding throws, the static stays uninitialised and the
  // next call tries again.
  static const platform::Image picture = [] {
    auto decoded = platform::DecodeBmp(assets::PictureBmp());
    if (!decoded) throw std::runtime_error("the shipped picture does not decode");
    return *decoded;
  }();
  return picture;
}

platform::Image ExpectedShape() {
  const platform::Image& picture = Picture();
  const platform::Colour key = picture.at(0, 0);
  platform::Image shape(picture.width(), picture.height(), 0);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      if (picture.at(x, y) != key) shape.set(x, y, 1);
    }
  }
  return shape;
}

Offset PupilOffset(const Desktop& desktop, platform::POINT eye, int reach) {
  const int r = reach;
  // A square of side 2r+1 centred on the eye: with the default reach of 8, 17 by 17 pixels.
  const platform::Image shot = desktop.Screenshot(eye.x - r, eye.y - r, 2 * r + 1, 2 * r + 1);
  double sumX = 0;
  double sumY = 0;
  int count = 0;
  for (int dy = -r; dy <= r; ++dy) {
    for (int dx = -r; dx <= r; ++dx) {
      if (dx * dx + dy * dy > r * r) continue;
      const platform::Colour c = shot.at(dx + r, dy + r);
      // Dark means a channel sum below 320: grey (100, 100, 100) sums to 300 and counts; (110,
      // 110, 110) sums to 330 and does not.
      if (platform::Red(c) + platform::Green(c) + platform::Blue(c) >= 320) continue;
      sumX += dx;
      sumY += dy;
      ++count;
    }
  }
  // No dark pixel gives (99, 99), far beyond any offset within reach, so a caller's range check
  // fails.
  if (count == 0) return {99, 99};
  return {sumX / count, sumY / count};
}

bool UnderAnEye(int x, int y) {
  // A square box, not a circle, two pixels wider than the eyeball's radius on each side.
  const int reach = static_cast<int>(watcher::kEyeballRadius) + 2;
  for (const platform::POINT eye : {watcher::kLeftEyeCentre, watcher::kRightEyeCentre}) {
    if (std::abs(x - eye.x) <= reach && std::abs(y - eye.y) <= reach) return true;
  }
  return false;
}

}  // namespace tobbelin::test::x11
