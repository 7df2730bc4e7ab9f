// The shipped picture as the tests expect to see it on the screen.
#pragma once

#include "platform/base/win_types.h"
#include "platform/drawing/image.h"
#include "tests/x11/desktop.h"

namespace tobbelin::test::x11 {

// The picture decoded from the executable's own asset.
const platform::Image& Picture();
// 1 where the window must be solid (the picture's pixel differs from its
// top-left corner's, the see-through colour), 0 elsewhere.
platform::Image ExpectedShape();
// Whether (x, y) of the picture lies under one of the eyes the timer paints.
bool UnderAnEye(int x, int y);

struct Offset {
  double x;
  double y;
};
// Where the pupil sits in an eye on the screen whose centre is at `eye`
// (root coordinates): the centroid of the dark pixels (pupil and its rim
// against the light eyeball) within `reach` of the centre, inside the
// eyeball's rim, relative to the centre; (99, 99) when there are none.
Offset PupilOffset(const Desktop& desktop, platform::POINT eye, int reach = 8);

}  // namespace tobbelin::test::x11
