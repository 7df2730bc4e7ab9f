#include "tests/wayland/eyes.h"

#include <chrono>
#include <cmath>
#include <numbers>
#include <sstream>
#include <utility>

#include "tests/fixture/wait.h"
#include "watcher/eye_maths.h"

namespace tobbelin::test::wayland {

namespace {

struct Offset {
  double x = 99;
  double y = 99;
};

// The centroid of the dark pixels (pupil and rim against the light
// eyeball) within the eyeball, relative to the eye's centre, in the shot's
// pixels: `eye` is that centre's pixel (a fraction where the head's pixels
// do not fall on the shot's), `perPixel` the shot's pixels to a pixel of
// 1/96 inch.
Offset PupilOffset(const platform::Image& shot, double eyeX, double eyeY, double perPixel) {
  const double r = 8 * perPixel;  // inside the eyeball's rim
  double sumX = 0;
  double sumY = 0;
  int count = 0;
  for (int y = static_cast<int>(std::floor(eyeY - r)); y <= static_cast<int>(std::ceil(eyeY + r));
       ++y) {
    for (int x = static_cast<int>(std::floor(eyeX - r)); x <= static_cast<int>(std::ceil(eyeX + r));
         ++x) {
      const double dx = x - eyeX;
      const double dy = y - eyeY;
      if (dx * dx + dy * dy > r * r || !shot.Contains(x, y)) continue;
      const platform::Colour c = shot.at(x, y);
      if (platform::Red(c) + platform::Green(c) + platform::Blue(c) >= 320) continue;
      sumX += dx;
      sumY += dy;
      ++count;
    }
  }
  if (count == 0) return {};
  return {sumX / count, sumY / count};
}

// Whether a pupil seen at `o` (pixels of 1/96 inch) looks along `towards`:
// 4 pixels less what the eyeball's edge cuts off the pupil along it, not
// more than the pointer's slant gives across it; in the middle for kCentred.
bool Looks(Offset o, Direction towards) {
  if (towards.x == 0 && towards.y == 0) return std::abs(o.x) < 1.0 && std::abs(o.y) < 1.0;
  const double along = o.x * towards.x + o.y * towards.y;
  const double across = o.x * towards.y - o.y * towards.x;
  return along > 3.0 && along < 4.5 && std::abs(across) < 1.0;
}

}  // namespace

std::string PupilsTurned(Session& session, platform::POINT corner, Direction left, Direction right,
                         const std::string& shot) {
  std::ostringstream seen;
  const auto turned = [&] {
    const platform::Image image = session.Screenshot(shot);
    seen.str("");
    bool both = true;
    for (const auto& [centre, towards] :
         {std::pair{watcher::kLeftEyeCentre, left}, std::pair{watcher::kRightEyeCentre, right}}) {
      const Offset o = PupilOffset(image, corner.x + centre.x, corner.y + centre.y, 1);
      both = both && Looks(o, towards);
      seen << " pupil of the eye at " << centre.x << "," << centre.y << " seen at " << o.x << ","
           << o.y << ";";
    }
    return both;
  };
  if (WaitUntil(turned, std::chrono::seconds(3))) return {};
  return seen.str() + " (screenshot " + shot + ")";
}

std::string PupilsTowards(Session& session, const HeadPlace& head, platform::POINT pointer) {
  // The eyes and a margin, in global coordinates.
  const double p = head.perPixel;
  const platform::RECT area{
      static_cast<int>(std::floor(head.x + (watcher::kLeftEyeCentre.x - 16) * p)),
      static_cast<int>(std::floor(head.y + (watcher::kLeftEyeCentre.y - 16) * p)),
      static_cast<int>(std::ceil(head.x + (watcher::kRightEyeCentre.x + 17) * p)),
      static_cast<int>(std::ceil(head.y + (watcher::kRightEyeCentre.y + 17) * p))};
  std::ostringstream seen;
  const auto turned = [&] {
    Session::AreaShot shot = session.ShootArea(area);
    const platform::Image& image = session.ReadArea(shot);
    const double perGlobal = static_cast<double>(image.width()) / (area.right - area.left);
    seen.str("");
    bool both = true;
    for (const platform::POINT eye : {watcher::kLeftEyeCentre, watcher::kRightEyeCentre}) {
      // The eye's centre, global coordinates (the middle of its pixel).
      const double eyeX = head.x + (eye.x + 0.5) * p;
      const double eyeY = head.y + (eye.y + 0.5) * p;
      const double dx = pointer.x + 0.5 - eyeX;
      const double dy = pointer.y + 0.5 - eyeY;
      const double length = std::hypot(dx, dy);
      const Direction towards = length < 0.5 * p ? kCentred : Direction{dx / length, dy / length};
      const double perPixel = perGlobal * p;
      Offset o = PupilOffset(image, (eyeX - area.left) * perGlobal - 0.5,
                             (eyeY - area.top) * perGlobal - 0.5, perPixel);
      o = {o.x / perPixel, o.y / perPixel};
      both = both && Looks(o, towards);
      const double off = std::remainder(std::atan2(o.y, o.x) - std::atan2(towards.y, towards.x),
                                        2 * std::numbers::pi);
      seen << " pupil of the eye at " << eye.x << "," << eye.y << " seen at " << o.x << "," << o.y
           << " pixels, " << std::lround(std::abs(off) * 180 / std::numbers::pi)
           << " degrees from the pointer;";
    }
    return both;
  };
  if (WaitUntil(turned, std::chrono::seconds(3))) return {};
  return seen.str();
}

}  // namespace tobbelin::test::wayland
