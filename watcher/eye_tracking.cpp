// The eye tracking: every tick, both eyes painted anew, each pupil 4 pixels
// from its eye's centre towards the pointer. Each statement that can fail
// carries on past its failure, leaving the previous tick's value in place.
#include "platform/base/failure.h"
#include "platform/calls/win_api.h"
#include "platform/text/convert.h"
#include "watcher/eye_maths.h"
#include "watcher/f_wendrel.h"

namespace watcher {

// Runs on each tick of tmr. The fields it writes stay between ticks, so a step that fails leaves
// the last tick's value for the steps after it.
void fWendrel::tmr_Timer() {
  using platform::AddChecked;
  using platform::CarryOn;
  namespace api = platform::api;
  // These centres are surface pixels. Adding the window rectangle's corner puts the eyes in the
  // same coordinates as the cursor position.
  const auto leftCentre = kLeftEyeCentre;
  const auto rightCentre = kRightEyeCentre;

  CarryOn([&] { api::GetWindowRect(hWnd(), &WinRect); });
  CarryOn([&] { LeftEye.x = AddChecked(WinRect.left, leftCentre.x); });
  CarryOn([&] { LeftEye.y = AddChecked(WinRect.top, leftCentre.y); });
  CarryOn([&] { RightEye.x = AddChecked(WinRect.left, rightCentre.x); });
  CarryOn([&] { RightEye.y = AddChecked(WinRect.top, rightCentre.y); });
  CarryOn([&] { api::GetCursorPos(&CursorPos); });

  CarryOn([&] { LeftDist = EyeDistance(LeftEye, CursorPos); });
  CarryOn([&] { RightDist = EyeDistance(RightEye, CursorPos); });
  // With the pointer exactly on an eye's centre, the distance is 0. Using 1 keeps the division
  // finite, and both components then come out 0, so the pupil stays centred.
  if (LeftDist == 0.0) LeftDist = 1.0;
  if (RightDist == 0.0) RightDist = 1.0;

  // Each component lies in -1..1 and points from the pointer to the eye. For example, eye (300,
  // 200) and pointer (303, 204) give distance 5, x -0.6 and y -0.8, so the pupils shift +2.4 and
  // +3.2 towards the pointer.
  CarryOn([&] { LeftDirY = DirectionComponent(LeftEye.y, CursorPos.y, LeftDist); });
  CarryOn([&] { LeftDirX = DirectionComponent(LeftEye.x, CursorPos.x, LeftDist); });
  CarryOn([&] { RightDirY = DirectionComponent(RightEye.y, CursorPos.y, RightDist); });
  CarryOn([&] { RightDirX = DirectionComponent(RightEye.x, CursorPos.x, RightDist); });

  const auto toFloat = [](std::int32_t v) { return static_cast<float>(v); };
  // The eyeballs are drawn before the pupils so that the pupils end up on top. A pupil reaches at
  // most 4 + 5 = 9 pixels from its centre, inside the radius-9 eyeball, so each new eyeball covers
  // the previous tick's pupil.
  CarryOn([&] { SetFillColor(kEyeballColour); });
  CarryOn([&] {
    Circle(toFloat(leftCentre.x), toFloat(leftCentre.y), kEyeballRadius, kEyeballColour);
  });
  CarryOn([&] {
    Circle(toFloat(rightCentre.x), toFloat(rightCentre.y), kEyeballRadius, kEyeballColour);
  });
  CarryOn([&] { SetFillColor(kPupilColour); });
  CarryOn([&] {
    Circle(PupilCoordinate(leftCentre.x, LeftDirX), PupilCoordinate(leftCentre.y, LeftDirY),
           kPupilRadius, kPupilRimColour);
  });
  CarryOn([&] {
    Circle(PupilCoordinate(rightCentre.x, RightDirX), PupilCoordinate(rightCentre.y, RightDirY),
           kPupilRadius, kPupilRimColour);
  });
}

}  // namespace watcher
