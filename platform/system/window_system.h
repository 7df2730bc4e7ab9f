// The window system the form runtime runs on: one table of operations that
// each backend fills (x11/, win32/, and headless/ for tests). The form
// runtime needs nothing else of a system: the application object, the
// screen, its windows and their pictures, timers and the message loop.
//
// The Windows calls the program makes by name are carried out on this same
// table, once for every backend (windows_calls.h): a backend only supplies
// the few primitives they need (is a window, its size, topmost, the pointer,
// a move) and the files of the settings store.
//
// A backend counts in its screen's own pixels (device pixels) only; it tells
// the runtime how many of them make a pixel of 1/96 inch (Scale), and the
// runtime and the call layer convert (device_scale.h).
// Every operation may raise platform::Failure when it cannot be carried out.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/drawing/image.h"
#include "platform/geometry/device_scale.h"
#include "platform/geometry/region.h"
#include "platform/system/settings_store.h"

namespace platform {

// What the form runtime tells a backend about a window it creates.
struct WindowDesign {
  std::string title;      // never displayed: the window has no title bar
  std::string className;  // e.g. WM_CLASS on X11
  int x = 0;              // device pixels, top-left of the client area
  int y = 0;
  int width = 0;  // client area, device pixels
  int height = 0;
  bool borderless = true;
  bool taskbarButton = false;
  std::span<const std::uint8_t> icon;  // a .ico file, may be empty
};

// Events a backend delivers, one at a time, on the user-interface thread.
class EventSink {
 public:
  virtual ~EventSink() = default;
  // A button went down over the window's shape. Button: 1 left, 2 right, 4 middle.
  // x, y: device pixels from the client area's top-left corner.
  virtual void OnMouseDown(Hwnd window, int button, int shift, int x, int y) = 0;
  virtual void OnDblClick(Hwnd window) = 0;
  virtual void OnTimer(Hwnd window, int timerId) = 0;
  // The window is gone without the program's asking: destroyed or closed by
  // another program, the window manager or the system. No handler runs.
  virtual void OnWindowGone(Hwnd window) = 0;
  // The window shows at another scale from now on (it went to a screen of
  // another density): Scale(window) says which. No handler runs.
  virtual void OnScaleChanged(Hwnd window) = 0;
  // The monitors changed (one added, taken away, moved, or of another
  // size): Monitors() says how they stand now. No handler runs.
  virtual void OnMonitorsChanged() = 0;
};

class CallObserver;

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // --- application object and screen ---
  // True when another copy of this program already runs. Asked once, at start;
  // the answer "no" makes this process the running copy until it ends.
  virtual bool PreviousInstance() = 0;
  // The executable's folder, full path; a trailing separator only at a root.
  virtual std::string AppFolder() = 0;
  // The executable's file name without its extension.
  virtual std::string AppExeName() = 0;
  // The primary monitor's width, device pixels.
  virtual int ScreenWidthPixels() = 0;
  // Every monitor's rectangle, device pixels from the primary monitor's
  // top-left corner; a change of them is told through
  // EventSink::OnMonitorsChanged.
  virtual std::vector<RECT> Monitors() = 0;
  // Device pixels to a pixel of 1/96 inch on the screen `window` shows on;
  // for 0, on the screen a new window comes up on.
  virtual DeviceScale Scale(Hwnd /*window*/) { return {}; }

  // --- windows ---
  // Creates a hidden top-level window at design.x, design.y. Raises Failure,
  // or returns 0, when it cannot.
  virtual Hwnd CreateFormWindow(const WindowDesign& design) = 0;
  // True while the window is one of this system's, made and not gone.
  virtual bool IsWindow(Hwnd window) = 0;
  // Moves the window's top-left corner to (x, y), device pixels.
  virtual void MoveFormWindow(Hwnd window, int x, int y) = 0;
  // The window's top-left corner, device pixels, as it stands now.
  virtual POINT FormWindowPosition(Hwnd window) = 0;
  // The client area's size, device pixels.
  virtual SIZE WindowSize(Hwnd window) = 0;
  // The client area becomes width x height device pixels, its top-left
  // corner staying where it is (a new scale).
  virtual void ResizeFormWindow(Hwnd window, int width, int height) = 0;
  // The window's shape from now on, device pixels of the client area;
  // nullptr: the whole rectangle.
  virtual void SetWindowShape(Hwnd window, const Region* shape) = 0;
  // Keeps the window above every ordinary window; `activate`: it also takes
  // the input focus.
  virtual void MakeTopmost(Hwnd window, bool activate) = 0;
  // Makes the window visible where it stands, without activating it.
  virtual void ShowFormWindow(Hwnd window) = 0;
  // Puts a finished picture of the whole client area (device pixels) on the
  // window. It stays there (also across repaints) until the next one. No
  // pixel outside `changed` (right and bottom outside) differs from the last
  // picture, so a backend may send only that part.
  virtual void PresentImage(Hwnd window, const Image& image, const RECT& changed) = 0;
  // Starts a timer that delivers OnTimer(window, timerId) every intervalMs.
  virtual void StartTimer(Hwnd window, int timerId, int intervalMs) = 0;

  // --- the pointer ---
  // Where the pointer is, device pixels from the primary monitor's top-left.
  virtual POINT PointerPosition() = 0;
  // Lets go of the pointer a press gave a window.
  virtual void ReleasePointer() = 0;
  // Starts a move of the window that follows the pointer until the left
  // button goes up; nothing when the button is not held.
  virtual void BeginMove(Hwnd window) = 0;

  // --- files, for the settings store and the program's paths ---
  virtual SettingsFiles& Files() = 0;
  // The long form of a path, an existing one or
  // one in an existing folder; nothing for any other.
  virtual std::optional<std::string> LongPath(const std::string& path) = 0;

  // --- the message loop ---
  // Where events go. Set once, before the loop runs.
  virtual void SetEventSink(EventSink* sink) = 0;
  // Delivers events until Quit; returns the process's exit code.
  virtual int RunMessageLoop() = 0;
  // Ends the program at once with `exitCode`: no further event is delivered.
  // A backend whose loop may not return (a nested loop of the system's own,
  // which can swallow a request to stop) ends the process here.
  virtual void Quit(int exitCode) = 0;
  // Tells the user, in one line, that the position could not be stored in
  // `settingsFile` (as the program names it) nor in the user's own copy.
  // Called at most once, just before Quit; a backend may wait with it until
  // its windows are gone.
  virtual void TellNotStored(const std::string& settingsFile) = 0;

  // Who watches the Windows calls made on this system (windows_call.h):
  // none but in tests. Asked once, when a runtime starts on the system.
  virtual CallObserver* Observer() { return nullptr; }
};

// The backend this executable is built with (X11 on Linux, Win32 on Windows).
std::unique_ptr<WindowSystem> CreateNativeSystem();

}  // namespace platform
