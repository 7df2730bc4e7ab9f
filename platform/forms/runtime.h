// The form runtime: owns the program's forms and delivers the window
// system's events to them, one at a time; ends the program. It sits on a
// WindowSystem and knows nothing of any in particular.
#pragma once

#include <map>
#include <memory>
#include <typeindex>
#include <vector>

#include "platform/calls/windows_calls.h"
#include "platform/drawing/image.h"
#include "platform/geometry/device_scale.h"
#include "platform/system/window_system.h"

namespace platform {

class Form;

// The exit code of a program that ends because none of its windows is left:
// each was closed or destroyed from outside, or could not be made at all.
inline constexpr int kExitNoWindowLeft = 2;
// The exit code of a program that ended as asked but could not store a
// setting: neither the settings file nor the user's own copy could be written.
inline constexpr int kExitNotStored = 3;

// Told of each drawing call a form makes, as the program made it: in the
// form's scale, before it is drawn. Tests record them; the executable sets
// none.
class DrawingObserver {
 public:
  virtual ~DrawingObserver() = default;
  virtual void FillColorSet(Colour colour) = 0;
  virtual void CircleDrawn(float x, float y, float radius, Colour rim) = 0;
};

// Owns the program's forms and delivers the system's events to them, one at a
// time. One runtime is current at a time; forms and the application and
// screen objects (application.h) use it.
class Runtime final : public EventSink, public WindowScales {
 public:
  explicit Runtime(WindowSystem& system);
  ~Runtime() override;
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  static Runtime& Current();
  WindowSystem& System() { return system_; }
  // The Windows calls the program makes by name (platform/calls/win_api.h), in
  // pixels of 1/96 inch.
  WindowsCalls& Calls() { return calls_; }

  // The whole life of a program: `main`, then the message loop, unless `main`
  // ended the program. Returns the exit code.
  int Run(void (*main)());
  // Only `main`: what the program does before its message loop.
  void Start(void (*main)());
  bool Ended() const { return ended_; }
  // 0 once End() ended the program; kExitNoWindowLeft once the last loaded
  // window went away, or `main` returned with none loaded; kExitNotStored
  // once End() ended it after a settings write was refused.
  int ExitCode() const { return exitCode_; }

  // The program's one instance of a form class, created on first use.
  template <class F>
  F& Instance() {
    auto& slot = instances_[std::type_index(typeid(F))];
    if (!slot) slot = std::make_unique<F>();
    return static_cast<F&>(*slot);
  }

  // From now on `observer` (nullptr: none) is told of every drawing call.
  void ObserveDrawing(DrawingObserver* observer) { drawingObserver_ = observer; }

  // Ends the program at once: unwinds the running handler, stops the loop.
  // A settings write refused before (WindowsCalls::NotStored) is told to the
  // user then, and the exit code says so.
  [[noreturn]] void EndProgram();

  void OnMouseDown(Hwnd window, int button, int shift, int x, int y) override;
  void OnDblClick(Hwnd window) override;
  void OnTimer(Hwnd window, int timerId) override;
  void OnWindowGone(Hwnd window) override;
  void OnScaleChanged(Hwnd window) override;
  void OnMonitorsChanged() override;

  // The scale `window` shows at: its form's, or else the system's.
  DeviceScale ScaleOf(Hwnd window) override;
  // The scale the pointer's position is read at: the first loaded form's.
  DeviceScale PointerScale() override;
  // What the form of `window` keeps as its picture, device pixels; none for
  // a window that is not a form's.
  const Image* DevicePicture(Hwnd window) override;

 private:
  friend class Form;
  template <class Handler>
  void Deliver(Hwnd window, Handler&& handler);
  Form* FormOf(Hwnd window);
  // Ends the program, without unwinding anything, when no form is loaded.
  void EndIfNoWindowLeft();
  // The program has ended (ended_ set): tells what was not stored, stops the
  // system with the exit code.
  void Finish();

  WindowSystem& system_;
  WindowsCalls calls_;
  DrawingObserver* drawingObserver_ = nullptr;
  Runtime* previous_;
  bool ended_ = false;
  int exitCode_ = 0;
  std::vector<Form*> forms_;
  std::map<std::type_index, std::unique_ptr<Form>> instances_;
};

}  // namespace platform
