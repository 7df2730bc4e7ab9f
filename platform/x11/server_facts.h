// What the program must know of the X server before its window shows: SHAPE,
// the monitors and the window manager's name. Xlib asks each question and
// waits for its answer, and SHAPE's and RandR's libraries ask for their
// extension and its version, and the generic event extension's two
// questions besides, waiting each time: a dozen waits for the server, each
// costing a start as much as decoding the picture. Here the questions go out
// on the connection's XCB side in three flights: the extensions with the
// atoms; their versions, the monitors and the window manager's check window,
// and the compositing manager's selection, read only when the window is made (the
// settings and the picture are read meanwhile); then the manager's name.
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
  std::string windowManager;        // its _NET_WM_NAME; empty without one
  bool compositingManager = false;  // one runs (it owns _NET_WM_CM_Sn)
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
  unsigned int compositingManagerOwner_ = 0;
};

// SetWindowShape cuts `window` to `rectangles` (window pixels), the input
// shape too when `inputShape`; ClearWindowShape makes it whole again.
struct ShapeRectangle {
  std::int16_t x, y;
  std::uint16_t width, height;
};
void SetWindowShape(Display* display, Window window, bool inputShape,
                    const std::vector<ShapeRectangle>& rectangles);
void ClearWindowShape(Display* display, Window window, bool inputShape);

}  // namespace platform::x11
