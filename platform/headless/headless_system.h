// A window system without a display, for tests: a virtual screen of a given
// scale and pointer, input and timer ticks injected by the test, and a
// numbered record of every call the program makes, with its arguments
// (call_recorder.h): the Windows calls, the form runtime's calls of the
// system and, once it observes the runtime's drawing
// (Runtime::ObserveDrawing), the drawing calls. Like every system it counts
// in device pixels; its files are POSIX files.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/headless/call_recorder.h"
#include "platform/posix/settings_store.h"
#include "platform/system/window_system.h"

namespace platform::headless {

struct WindowState {
  WindowDesign design;
  POINT position;
  bool visible = false;
  bool topmost = false;
  bool activated = false;
  std::optional<Region> shape;  // none: the whole rectangle
  Image image;                  // the last picture put on the window
  int presents = 0;
  int shapesGiven = 0;                  // shapes given to the window, the whole rectangle included
  std::optional<DeviceScale> ownScale;  // Windows' order: the last WM_DPICHANGED's
};

class HeadlessSystem final : public WindowSystem, public DrawingObserver {
 public:
  // One monitor, the primary, `screenWidth` x 1080 device pixels, `scale` of
  // them to a pixel of 1/96 inch.
  explicit HeadlessSystem(int screenWidth = 1920, DeviceScale scale = {});

  // --- what the test sets up ---
  void SetPreviousInstance(bool running) { previousInstance_ = running; }
  void SetAppFolder(std::string folder) { appFolder_ = std::move(folder); }
  void SetAppExeName(std::string name) { exeName_ = std::move(name); }
  void InjectFault(const std::string& callName, Fault fault) {
    recorder_.InjectFault(callName, fault);
  }
  void ClearFaults() { recorder_.ClearFaults(); }
  // Off: calls are not recorded (for benchmarks); faults still apply.
  void SetRecording(bool on) { recorder_.SetRecording(on); }

  // --- input ---
  // Moves the virtual pointer; a window being moved follows it.
  void MovePointer(int x, int y);
  // A button goes down at the pointer: the window whose shape is under it
  // gets MouseDown. 1 left, 2 right, 4 middle.
  void PressButton(int button, int shift = 0);
  void ReleaseButton(int button);
  // Press, release, press, release at the pointer: MouseDown, then DblClick.
  void DoubleClick();
  // One tick of every running timer.
  void Tick();
  // Another program destroys the window: it goes, and the runtime is told.
  void DestroyFromOutside(Hwnd window);
  // The screen's scale from now on, for windows made later.
  void SetScale(DeviceScale scale) { scale_ = scale; }
  // The window goes to a screen of `scale`, and the runtime is told; new
  // windows come up at that scale too.
  void ChangeScale(Hwnd window, DeviceScale scale);
  // The monitors from now on, device pixels from the primary's top-left;
  // the first is the primary. SetMonitors before the program starts;
  // ChangeMonitors while it runs, and the runtime is told.
  void SetMonitors(std::vector<RECT> monitors) { monitors_ = std::move(monitors); }
  // Each monitor's own scale, in the monitors' order: a window's scale is
  // then that of the monitor under its centre (else the nearest one), a new
  // window's the primary's. Empty: the screen's scale everywhere.
  void SetMonitorScales(std::vector<DeviceScale> scales) { monitorScales_ = std::move(scales); }
  // Windows' order (with SetMonitorScales): a window keeps its own scale
  // until a move takes it onto a monitor of another, and the runtime is
  // told of the new one before the move returns, as SetWindowPos sends
  // WM_DPICHANGED. Otherwise, X11's: the scale is where the window is.
  void SetScaleFollowsMoves(bool on) { scaleFollowsMoves_ = on; }
  void ChangeMonitors(std::vector<RECT> monitors);

  // --- what the test reads ---
  const std::vector<Call>& Calls() const { return recorder_.Calls(); }
  std::vector<Call> CallsNamed(const std::string& name) const { return recorder_.CallsNamed(name); }
  // The position in Calls() of the first call of that name, or -1.
  int IndexOf(const std::string& name) const { return recorder_.IndexOf(name); }
  void ClearCalls() { recorder_.ClearCalls(); }
  const WindowState& Window(Hwnd window) const { return windows_.at(window); }
  std::vector<Hwnd> Windows() const;
  bool Ended() const { return quit_; }
  POINT Pointer() const { return pointer_; }
  // The window under a screen point (shape honoured), or 0.
  Hwnd WindowAt(int x, int y) const;

  // --- WindowSystem ---
  bool PreviousInstance() override;
  std::string AppFolder() override;
  std::string AppExeName() override;
  int ScreenWidthPixels() override;
  std::vector<RECT> Monitors() override { return monitors_; }
  DeviceScale Scale(Hwnd window) override;
  // A fault makes it fail as the Windows call does: "Reports" gives no
  // window (0), "Unreachable" raises.
  Hwnd CreateFormWindow(const WindowDesign& design) override;
  bool IsWindow(Hwnd window) override { return windows_.count(window) == 1; }
  void MoveFormWindow(Hwnd window, int x, int y) override;
  POINT FormWindowPosition(Hwnd window) override;
  SIZE WindowSize(Hwnd window) override;
  void ResizeFormWindow(Hwnd window, int width, int height) override;
  // Recorded as "SetWindowShape(65537, 1236)": the window and the shape's
  // number of rectangles.
  void SetWindowShape(Hwnd window, const Region* shape) override;
  void MakeTopmost(Hwnd window, bool activate) override;
  void ShowFormWindow(Hwnd window) override;
  // Like a real screen, takes only the pixels inside `changed`: a changed
  // area drawn too small shows as stale pixels in the window's image.
  void PresentImage(Hwnd window, const Image& image, const RECT& changed) override;
  void StartTimer(Hwnd window, int timerId, int intervalMs) override;
  POINT PointerPosition() override { return pointer_; }
  void ReleasePointer() override;
  // Like a press on a title bar: the move lasts while the left button is held.
  void BeginMove(Hwnd window) override;
  SettingsFiles& Files() override { return files_; }
  std::optional<std::string> LongPath(const std::string& path) override;
  CallObserver* Observer() override { return &recorder_; }
  void SetEventSink(EventSink* sink) override { sink_ = sink; }
  // Records the call and returns at once: the test delivers the events.
  int RunMessageLoop() override;
  void Quit(int exitCode) override;
  void TellNotStored(const std::string& settingsFile) override;

  // --- DrawingObserver: recorded as "FillColor(0)", "Circle(96.4, 71.2, 5, 10848)" ---
  void FillColorSet(Colour colour) override;
  void CircleDrawn(float x, float y, float radius, Colour rim) override;

 private:
  bool Record(const std::string& name, std::vector<std::string> args) {
    return recorder_.Record(name, std::move(args));
  }
  WindowState& State(Hwnd window);
  DeviceScale MonitorScale(Hwnd window);

  std::vector<RECT> monitors_;
  DeviceScale scale_;
  std::vector<DeviceScale> monitorScales_;
  bool scaleFollowsMoves_ = false;
  bool previousInstance_ = false;
  std::string appFolder_ = "/opt/tobbelin";
  std::string exeName_ = "tobbelin";
  CallRecorder recorder_;
  posix::PosixSettingsFiles files_;
  std::map<Hwnd, WindowState> windows_;
  Hwnd nextWindow_ = 0x10001;
  std::vector<std::pair<Hwnd, int>> timers_;
  EventSink* sink_ = nullptr;
  bool quit_ = false;
  POINT pointer_;
  std::set<int> buttonsDown_;
  Hwnd capture_ = 0;
  Hwnd moving_ = 0;
  POINT moveAnchor_;
};

}  // namespace platform::headless
