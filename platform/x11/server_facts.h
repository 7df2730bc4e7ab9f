// What the program must know of the X server before its window shows: SHAPE,
// the monitors and the window manager's name. Xlib asks each question and
// waits for its answer, and SHAPE and RandR through their libraries take two
// questions more each, plus two for the generic events extension: a dozen
// waits for the server, each costing a start as much as decoding the picture.
// Here the questions go out together on the connection's XCB side, in two
// flights, and the answers are read only when first needed: while they come
// the program reads its settings and decodes its picture.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/x11/monitors.h"
#include "platform/x11/wm_properties.h"

struct xcb_connection_t;

namespace platform::x11 {

struct ServerFacts {
  bool shape = false;       // windows can be cut to an outline
  bool inputShape = false;  // SHAPE 1.1: where clicks go can be cut too
  bool randr = false;       // RandR 1.5, which lists the monitors
  std::vector<Monitor> monitors;
  std::string windowManager;  // its _NET_WM_NAME; empty without one
};

class ServerSurvey {
 public:
  // Asks every question whose answer does not depend on another one's, and
  // waits only for the atoms.
  ServerSurvey(Display* display, Window root);
  ServerSurvey(const ServerSurvey&) = delete;
  ServerSurvey& operator=(const ServerSurvey&) = delete;

  const Atoms& atoms() const { return atoms_; }
  // The answers, read (and the window manager's name asked) at the first call.
  const ServerFacts& Facts();

 private:
  void Read();

  xcb_connection_t* connection_;
  Atoms atoms_;
  bool read_ = false;
  ServerFacts facts_;
  // Sequence numbers of the questions asked; 0 when not asked.
  unsigned int shapeVersion_ = 0;
  unsigned int randrVersion_ = 0;
  unsigned int monitors_ = 0;
  unsigned int managerCheck_ = 0;
};

// The bounding and input shapes of `window` set to `rectangles` (x, y,
// width, height in window pixels); `inputShape` false sets the bounding one
// only. With no rectangles and `none`, the window is made whole again.
struct ShapeRectangle {
  std::int16_t x, y;
  std::uint16_t width, height;
};
void SetWindowShape(Display* display, Window window, bool inputShape,
                    const std::vector<ShapeRectangle>& rectangles);
void ClearWindowShape(Display* display, Window window, bool inputShape);

}  // namespace platform::x11
