// What the window manager is told about a window: the properties that make it
// borderless, kept off the taskbar and the pager, above other windows, on
// every workspace, never focused, placed where the program says, and
// recognisable (class, icon).
#pragma once

#include <string>

#include "platform/system/window_system.h"

// X11's headers last: their macros (Below, None, Status) would clash with
// names in the project's headers.
#include <X11/Xlib.h>

namespace platform::x11 {

struct Atoms {
  Atom wmProtocols = 0;
  Atom wmDeleteWindow = 0;
  Atom wmTakeFocus = 0;
  Atom wmState = 0;
  Atom manager = 0;  // a new owner of a manager selection says so to the root
  Atom wmS0 = 0;     // the window manager's selection of screen 0
  Atom netSupportingWmCheck = 0;
  Atom netWmState = 0;
  Atom netWmStateAbove = 0;
  Atom netWmStateSticky = 0;
  Atom netWmStateSkipTaskbar = 0;
  Atom netWmStateSkipPager = 0;
  Atom netWmDesktop = 0;
  Atom netWmWindowType = 0;
  Atom netWmWindowTypeUtility = 0;
  Atom gtkFrameExtents = 0;
  Atom netWmIcon = 0;
  Atom netWmName = 0;
  Atom netWmPid = 0;
  Atom netWmUserTime = 0;
  Atom utf8String = 0;
  Atom motifWmHints = 0;
  Atom wmLocaleName = 0;  // interned with the rest: Xlib asks for it when naming a window
  Atom netWmCm = 0;       // _NET_WM_CM_Sn of the default screen: a compositing manager owns it
};

Atoms InternAtoms(Display* display);

// How a window that never wants the keyboard focus says so. The ICCCM's way
// is the input hint False alone. A manager that focuses such a window all
// the same (i3 does, on a click and on hover) leaves the keyboard focus alone
// only when the window also speaks WM_TAKE_FOCUS and then declines it; but
// others (awesome) take WM_TAKE_FOCUS as a wish to be focused and move the
// keyboard focus away on a click. So the second way only where needed.
enum class FocusRefusal { HintOnly, DeclinedTakeFocus };
FocusRefusal FocusRefusalFor(const std::string& windowManager);

// The name wlroots' X11 window manager gives itself (_NET_WM_NAME), in sway,
// labwc and the other compositors built on wlroots.
inline constexpr const char* kWlrootsManager = "wlroots wm";

// Everything set once, before the window is first mapped. `root` is where
// the window's top-left corner stands, root window pixels.
void DescribeWindow(Display* display, Window window, const Atoms& atoms, const WindowDesign& design,
                    POINT root, FocusRefusal refusal);

// The size and position hints: a fixed size, and a position the user chose
// (so it is honoured even partly off the screen) of the client area itself.
void SetPositionHints(Display* display, Window window, POINT root, int width, int height);

// The state the window asks for when it is mapped. Only while unmapped: a
// mapped window asks through RequestAbove.
void SetInitialState(Display* display, Window window, const Atoms& atoms, bool taskbarButton,
                     bool above);

// Asks the window manager to keep a mapped window above others.
void RequestAbove(Display* display, Window root, Window window, const Atoms& atoms);

// A window no window manager has (the last one ended or let it go): the
// state it asked for at the start, written again, for the next manager to
// read. A manager that ends may have left its own view of the window there
// (openbox keeps "on every workspace" in _NET_WM_DESKTOP alone, and xfwm4
// reads that without the sticky state as the last workspace).
void SetUnmanagedState(Display* display, Window window, const Atoms& atoms, bool taskbarButton);

}  // namespace platform::x11
