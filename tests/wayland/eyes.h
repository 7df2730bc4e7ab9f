// Reading the head's pupils off a screenshot of the whole desktop.
#pragma once

#include <string>

#include "platform/base/win_types.h"
#include "tests/wayland/session.h"

namespace tobbelin::test::wayland {

struct Direction {
  double x;
  double y;
};

inline constexpr Direction kCentred{0, 0};

// Takes screenshots until the pupils of the head whose window's top-left
// corner is at `corner` sit about 4 pixels from their eyes' centres towards
// `left` and `right` (or in the middle, for kCentred), or 3 s have passed.
// The last one is kept as the session's `shot`. Empty when they did; else what was seen.
std::string PupilsTurned(Session& session, platform::POINT corner, Direction left, Direction right,
                         const std::string& name);
// Both pupils the same way.
inline std::string PupilsTurned(Session& session, platform::POINT corner, Direction towards,
                                const std::string& shot) {
  return PupilsTurned(session, corner, towards, towards, shot);
}

// A head on a screen of any scale: its window's top-left corner in the
// compositor's global coordinates, and the global pixels to a pixel of 1/96
// inch there (1 where the compositor counts logical pixels; the monitor's
// scale in GNOME's physical layout).
struct HeadPlace {
  double x;
  double y;
  double perPixel;
};

// Takes shots of the head until each pupil sits about 4 pixels of 1/96
// inch from its eye's centre towards `pointer` (global coordinates), or 3 s
// have passed. Empty when they did; else, for each eye, where its pupil
// was seen and how many degrees it looked away from the pointer.
std::string PupilsTowards(Session& session, const HeadPlace& head, platform::POINT pointer);

}  // namespace tobbelin::test::wayland
