#include "tests/wayland/eyes.h"

#include <chrono>
#include <cmath>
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
// eyeball) within the eyeball, relative to the eye's centre.
Offset PupilOffset(const platform::Image& shot, platform::POINT eye) {
  const int r = 8;  // inside the eyeball's rim
  double sumX = 0;
  double sumY = 0;
  int count = 0;
  for (int dy = -r; dy <= r; ++dy) {
    for (int dx = -r; dx <= r; ++dx) {
      if (dx * dx + dy * dy > r * r || !shot.Contains(eye.x + dx, eye.y + dy)) continue;
      const platform::Colour c = shot.at(eye.x + dx, eye.y + dy);
      if (platform::Red(c) + platform::Green(c) + platform::Blue(c) >= 320) continue;
      sumX += dx;
      sumY += dy;
      ++count;
    }
  }
  if (count == 0) return {};
  return {sumX / count, sumY / count};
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
      const Offset o = PupilOffset(image, {corner.x + centre.x, corner.y + centre.y});
      if (towards.x == 0 && towards.y == 0) {
        both = both && std::abs(o.x) < 1.0 && std::abs(o.y) < 1.0;
      } else {
        // Along the direction: 4 pixels less what the eyeball's edge cuts
        // off the pupil; across it: not more than the pointer's slant gives.
        const double along = o.x * towards.x + o.y * towards.y;
        const double across = o.x * towards.y - o.y * towards.x;
        both = both && along > 3.0 && along < 4.5 && std::abs(across) < 1.0;
      }
      seen << " pupil of the eye at " << centre.x << "," << centre.y << " seen at " << o.x << ","
           << o.y << ";";
    }
    return both;
  };
  if (WaitUntil(turned, std::chrono::seconds(3))) return {};
  return seen.str() + " (screenshot " + shot + ")";
}

}  // namespace tobbelin::test::wayland
