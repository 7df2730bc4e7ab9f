// The window system for X11 desktops; its files are POSIX files.
// Its coordinates are Windows-like: root window pixels (device pixels) with
// (0, 0) at the top-left of the primary monitor. The desktop's scale comes
// from Xft.dpi (desktop_scale.h), read once at the start; under XWayland from
// the compositor's outputs (space.h), for the monitor the window
// is on, asked again when the monitors change. Events come from a poll()-based
// loop that also runs the timers; moves of a window are driven here, not by
// the window manager; double-clicks are made from pairs of presses, which X11
// does not report.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/compositor/cursor_capture/cursor_capture.h"
#include "platform/compositor/outputs.h"
#include "platform/compositor/pointer_choice.h"
#include "platform/compositor/pointer_source.h"
#include "platform/compositor/space.h"
#include "platform/posix/end_signals.h"
#include "platform/posix/instance_lock.h"
#include "platform/posix/settings_store.h"
#include "platform/system/window_system.h"
#include "platform/x11/click_tracker.h"
#include "platform/x11/monitors.h"
#include "platform/x11/pointer_line.h"
#include "platform/x11/server_facts.h"
#include "platform/x11/timer_schedule.h"
#include "platform/x11/window_image.h"
#include "platform/x11/window_visual.h"
#include "platform/x11/wm_properties.h"

// X11's headers last: their macros (Below, None, Status) would clash with
// names in the project's headers.
#include <X11/Xlib.h>

namespace platform::x11 {

// One line for the user on stderr, after the program's name.
void Say(const std::string& line);

class X11System final : public WindowSystem {
 public:
  // Connects to the display DISPLAY names. Without a usable display: one line
  // on stderr and nullptr.
  static std::unique_ptr<X11System> Open();
  ~X11System() override;
  X11System(const X11System&) = delete;
  X11System& operator=(const X11System&) = delete;

  bool PreviousInstance() override;
  std::string AppFolder() override;
  std::string AppExeName() override;
  int ScreenWidthPixels() override;
  std::vector<RECT> Monitors() override;
  DeviceScale Scale(Hwnd window) override;
  Hwnd CreateFormWindow(const WindowDesign& design) override;
  bool IsWindow(Hwnd window) override;
  void MoveFormWindow(Hwnd window, int x, int y) override;
  POINT FormWindowPosition(Hwnd window) override;
  SIZE WindowSize(Hwnd window) override;
  void ResizeFormWindow(Hwnd window, int width, int height) override;
  void SetWindowShape(Hwnd window, const Region* shape) override;
  void MakeTopmost(Hwnd window, bool activate) override;
  void ShowFormWindow(Hwnd window) override;
  void PresentImage(Hwnd window, const Image& image, const RECT& changed) override;
  void StartTimer(Hwnd window, int timerId, int intervalMs) override;
  void SetEventSink(EventSink* sink) override { sink_ = sink; }
  int RunMessageLoop() override;
  void Quit(int /*exitCode*/) override { quit_ = true; }
  void TellNotStored(const std::string& settingsFile) override;
  POINT PointerPosition() override;
  void ReleasePointer() override;
  void BeginMove(Hwnd window) override;
  SettingsFiles& Files() override { return files_; }
  std::optional<std::string> LongPath(const std::string& path) override;

 private:
  struct FormWindow {
    Window id = 0;
    WindowDesign design;
    // Where the program last asked for it, in root pixels: its place until it
    // is asked to map, and again once a window manager has it. Not counted
    // from the primary monitor, which may change in between.
    POINT askedRoot;
    bool showAsked = false;  // Show came; it maps with its first picture
    bool shapeSet = false;   // given its outline (or made whole) by the program
    bool mapAsked = false;   // XMapRaised was sent
    bool mapped = false;     // a MapNotify came: it is on the screen
    bool managed = false;    // a window manager manages it (it set WM_STATE)
    bool covered = false;    // another window lies over part of it
    // Where the window stands on the root, as the last configure event said;
    // none while unknown (then asked of the server).
    std::optional<POINT> rootPosition;
    // Where the last event that told it in root pixels put the window: kept
    // when a later event says nothing of it, never asked of the server.
    std::optional<POINT> toldPosition;
    // Where the last move of ours sends it, root pixels, until a configure
    // event says it got there.
    std::optional<POINT> moveAsked;
    TimerSchedule::Clock::time_point moveAskedAt;
    bool reparented = false;
    bool placedOnce = false;  // its first map asked for its place once
    // Where it stood when a window manager let it go or another came (the
    // manager ended or was replaced), root pixels: the place it goes back
    // to when the next manager takes it, until a while after it did.
    std::optional<POINT> unmanagedAt;
    TimerSchedule::Clock::time_point restateUntil;
    bool placeRestored = false;  // asked once for that place (or dragged since)
    // Where it stood when the monitors changed, root pixels, for a while:
    // a window manager that moves it then (openbox keeps windows on the
    // monitor of the same number) is undone, once.
    std::optional<POINT> keptAt;
    TimerSchedule::Clock::time_point keptUntil;
    TimerSchedule::Clock::time_point mapAskedAt;
    TimerSchedule::Clock::time_point firstMapAskedAt;
    bool everMapped = false;
    bool toldUnmapped = false;  // said once that nothing showed it
    std::unique_ptr<WindowImage> image;
    // The scale the form runtime was last told for it (Scale).
    DeviceScale scale;
  };
  // A move that follows the pointer's travel from where the press was, in
  // root coordinates, so the window's own motion never feeds back into it.
  struct Move {
    Window window;
    POINT pointerStart;
    POINT windowStart;
  };

  explicit X11System(Display* display);
  void AskAgainToMap(TimerSchedule::Clock::time_point now);
  FormWindow* Find(Hwnd window);
  FormWindow& Get(Hwnd window);
  // The primary monitor's area, root pixels; re-read after a layout change.
  RECT Primary();
  // Asks the server for the monitors (RandR's), and which is the primary.
  void AskMonitors();
  void WatchMonitors();
  POINT RootPosition(FormWindow& window);
  void AskToMove(FormWindow& window, POINT root);
  void Configured(const XConfigureEvent& event);
  void AskToMap(FormWindow& window);
  void Mapped(FormWindow& window);
  void Reparented(const XReparentEvent& event);
  void ManagerCame();
  void Restate(FormWindow& window);
  void MonitorsChanged();
  // Under XWayland: whether the server is XWayland, asked once; the
  // compositor's outputs, asked afresh.
  bool XWayland();
  void AskOutputs();
  SIZE RootSize() const;
  // The scale at a root position: from the compositor's outputs under
  // XWayland, else the desktop's.
  DeviceScale ScaleAt(POINT root);
  // The window's centre, root pixels.
  POINT Centre(FormWindow& window);
  // Tells the form runtime of each window whose centre has come onto a
  // monitor of another scale.
  void FollowScale();
  void PropertyChanged(const XPropertyEvent& event);
  void KeepAbove(TimerSchedule::Clock::time_point now);
  void Handle(XEvent& event);
  void OnPress(const XButtonEvent& press);
  void Follow(int rootX, int rootY);
  void EndMove();
  // Our window was destroyed, by us or from outside.
  void Destroyed(Window id);
  void FinishMoves();

  Display* display_;
  int screen_;
  Window root_;
  ServerSurvey survey_;
  Atoms atoms_;
  std::optional<WindowVisual> visual_;  // chosen with the first window
  // The desktop's scale (Xft.dpi, GDK_SCALE): for all monitors, where the
  // compositor's outputs are not known.
  DeviceScale scale_;
  std::optional<bool> xwayland_;
  // Under XWayland: the compositor's outputs as last told; none until it
  // answers. The asker's question joins the loop's poll.
  std::optional<std::vector<compositor::CompositorOutput>> outputs_;
  std::unique_ptr<compositor::OutputsAsker> outputsAsker_;
  bool outputsAsked_ = false;
  // A drag ended, or the monitors changed: a window may stand on a monitor
  // of another scale now.
  bool scaleToFollow_ = false;
  TimerSchedule::Clock::time_point lastRaise_;
  // RandR's events are asked for once the window is on its way (before, the
  // monitors come from survey_); then the first event's number, -1 without.
  bool watchingMonitors_ = false;
  int randrEventBase_ = -1;
  // The monitors as last asked, root pixels, and the primary's area: none
  // until asked again after a change.
  std::vector<Monitor> monitors_;
  std::optional<RECT> primary_;
  // The monitors changed: the form runtime is told once the events that
  // came with the change are handled.
  bool monitorsToTell_ = false;
  std::string executable_;
  posix::PosixSettingsFiles files_;
  posix::InstanceLock lock_;
  std::map<Window, FormWindow> windows_;
  TimerSchedule timers_;
  ClickTracker clicks_;
  std::optional<Move> move_;
  std::optional<POINT> pressRoot_;  // while a press is being delivered
  EventSink* sink_ = nullptr;
  bool quit_ = false;
  // Under XWayland, while the loop runs: the pointer as the compositor sees it.
  std::unique_ptr<compositor::PointerSource> compositor_;
  // Under a compositor that offers cursor capture (wlroots'): the pointer
  // told by the compositor itself.
  std::unique_ptr<compositor::PointerSource> cursorCapture_;
  // While the loop runs: the pointer asked on a connection of its own.
  std::unique_ptr<PointerLine> pointerLine_;
  bool pointerSourcesOpened_ = false;  // the two above, once only
  compositor::PointerChoice pointerChoice_;
  // While a compositor's helper is used: SIGTERM and SIGINT, so that the
  // helper is let go of (the KWin script unloaded) before the process ends.
  std::unique_ptr<posix::EndSignals> endSignals_;
  // A session bus that went away is looked for again now and then.
  TimerSchedule::Clock::time_point busLookedFor_;
  void OpenPointerSources();
  void LookForBusAgain();
  [[noreturn]] void EndBySignal(int signal);
};

}  // namespace platform::x11
