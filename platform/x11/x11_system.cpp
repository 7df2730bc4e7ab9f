#include "platform/x11/x11_system.h"

#include <X11/XKBlib.h>
#include <X11/extensions/Xrandr.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/compositor/outputs.h"
#include "platform/posix/files.h"
#include "platform/posix/user_copy.h"
#include "platform/x11/desktop_scale.h"
#include "platform/x11/error_kinds.h"
#include "platform/x11/monitors.h"
#include "platform/x11/settle_times.h"
#include "platform/x11/xwayland.h"

namespace platform::x11 {

void Say(const std::string& line) {
  // If even that fails there is nobody left to tell.
  static_cast<void>(std::fputs(("tobbelin: " + line + "\n").c_str(), stderr));
}

namespace {

int ReportError(Display* display, XErrorEvent* error) {
  // A failed request costs that one effect; the program goes on. Each kind
  // of failure is told once: one that recurs every tick would otherwise fill
  // the session's log.
  static ErrorKinds told;
  if (!told.First(error->request_code, error->error_code)) return 0;
  char text[256] = {};
  XGetErrorText(display, error->error_code, text, sizeof text);
  Say("X request " + std::to_string(error->request_code) + " failed: " + text +
      " (said once for this request and error)");
  return 0;
}

int LoseServer(Display* /*display*/) {
  // Xlib cannot go on after this; end at once rather than return into it.
  Say("the connection to the X server was lost");
  std::_Exit(1);
}

}  // namespace

std::unique_ptr<X11System> X11System::Open() {
  XkbIgnoreExtension(True);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    const char* name = std::getenv("DISPLAY");  // NOLINT(concurrency-mt-unsafe)
    if (name == nullptr || *name == '\0') {
      Say("no X display: DISPLAY is not set (it needs an X11 session)");
    } else {
      Say(std::string("cannot open the X display ") + name + " (it needs an X11 session)");
    }
    return nullptr;
  }
  if (XDefaultVisual(display, XDefaultScreen(display))->c_class != TrueColor) {
    Say("the X display has no TrueColor visual");
    XCloseDisplay(display);
    return nullptr;
  }
  XSetErrorHandler(ReportError);
  XSetIOErrorHandler(LoseServer);
  // A broken connection then reaches LoseServer instead of killing silently.
  static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
  // Past a file size limit a write then fails, and the settings file's
  // writer cleans up after itself, instead of the process dying mid-write.
  static_cast<void>(std::signal(SIGXFSZ, SIG_IGN));
  return std::unique_ptr<X11System>(new X11System(display));
}

X11System::X11System(Display* display)
    : display_(display),
      screen_(XDefaultScreen(display)),
      root_(XRootWindow(display, screen_)),
      survey_(display, root_),
      atoms_(survey_.atoms()),
      // NOLINTNEXTLINE(concurrency-mt-unsafe): read once, before anything runs
      scale_(DesktopScale(XResourceManagerString(display), std::getenv("GDK_SCALE"))),
      executable_(posix::ExecutablePath()) {}

X11System::~X11System() {
  windows_.clear();  // their server resources go before the connection
  XCloseDisplay(display_);
}

// --- application and screen ---

bool X11System::PreviousInstance() {
  // Only a lock of this user's own, held, means another copy runs; without
  // one the program runs rather than not at all.
  const std::string path = posix::LockFilePath(executable_);
  switch (lock_.AcquireFile(path)) {
    case posix::InstanceLock::Outcome::Taken:
      return false;
    case posix::InstanceLock::Outcome::HeldByOther:
      return true;
    case posix::InstanceLock::Outcome::NotOurs:
      Say("the lock file " + path +
          " belongs to another user or others may change it; starting without the one-copy "
          "check");
      return false;
    case posix::InstanceLock::Outcome::Unavailable:
      Say("cannot make the lock file " + path + "; starting without the one-copy check");
      return false;
  }
  return false;
}

std::string X11System::AppFolder() {
  return posix::FolderOf(executable_);
}

std::string X11System::AppExeName() {
  return posix::StemOf(executable_);
}

std::optional<std::string> X11System::LongPath(const std::string& path) {
  return posix::LongPath(path);
}

RECT X11System::Primary() {
  if (!primary_) AskMonitors();
  return *primary_;
}

std::vector<RECT> X11System::Monitors() {
  if (!primary_) AskMonitors();
  return MonitorAreas(monitors_, XDisplayWidth(display_, screen_),
                      XDisplayHeight(display_, screen_));
}

void X11System::AskMonitors() {
  monitors_.clear();
  if (!watchingMonitors_) {
    monitors_ = survey_.Facts().monitors;  // asked at the start
  } else if (survey_.Facts().randr) {
    int count = 0;
    XRRMonitorInfo* info = XRRGetMonitors(display_, root_, True, &count);
    for (int i = 0; info != nullptr && i < count; ++i) {
      const XRRMonitorInfo& m = info[i];
      monitors_.push_back({{m.x, m.y, m.x + m.width, m.y + m.height}, m.primary != 0});
    }
    if (info != nullptr) XRRFreeMonitors(info);
  }
  primary_ =
      PrimaryArea(monitors_, XDisplayWidth(display_, screen_), XDisplayHeight(display_, screen_));
}

void X11System::WatchMonitors() {
  watchingMonitors_ = true;
  int error = 0;
  if (XRRQueryExtension(display_, &randrEventBase_, &error) == 0) {
    randrEventBase_ = -1;
    return;
  }
  int major = 0;
  int minor = 0;
  XRRQueryVersion(display_, &major, &minor);
  XRRSelectInput(display_, root_,
                 RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  // They may have changed since they were first asked.
  primary_.reset();
}

void X11System::MonitorsChanged() {
  primary_.reset();
  monitorsToTell_ = true;
  // The window stays where it is on the screen, whatever a window manager
  // makes of the new monitors.
  // Where the events said it stood before: the server may already know of a
  // move the manager made (its event still to come), and that is not the place.
  const auto until = TimerSchedule::Clock::now() + kManagerSettles;
  for (auto& entry : windows_) {
    FormWindow& form = entry.second;
    if (!form.mapped || move_) continue;
    // Within a burst of changes the place first kept holds; else where a
    // move of ours sends it, or where the events said it stood.
    if (!form.keptAt || TimerSchedule::Clock::now() >= form.keptUntil) {
      form.keptAt = form.moveAsked      ? *form.moveAsked
                    : form.toldPosition ? *form.toldPosition
                                        : RootPosition(form);
    }
    form.keptUntil = until;
  }
}

// --- scale ---

namespace {

// How long the compositor may take to tell its outputs before the
// desktop's scale serves instead. GNOME and KWin 6 answer within a few
// milliseconds; KWin 5.27 answers a new client only after a while that
// grows with the size of the client's executable: 29 ms for the release
// build's 2.2 MB, 112 ms for the debug build's 9 MB (a busy 2-core machine).
constexpr std::chrono::milliseconds kOutputsDeadline{500};

}  // namespace

bool X11System::XWayland() {
  if (!xwayland_) xwayland_ = RunsOnXWayland(display_);
  return *xwayland_;
}

void X11System::AskOutputs() {
  const bool first = !outputsAsked_;
  outputsAsked_ = true;
  if (!outputsAsker_) {
    // Without a Wayland compositor to ask, the server is not even asked
    // whether it is XWayland: a plain X11 desktop's start costs nothing more.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");  // NOLINT(concurrency-mt-unsafe)
    if (wayland == nullptr || *wayland == '\0' || !XWayland()) return;
    outputsAsker_ = std::make_unique<compositor::OutputsAsker>();
  }
  const auto now = compositor::OutputsAsker::Clock::now();
  outputsAsker_->Ask(now);
  // At start, before anything is drawn, the first window waits a while for
  // its scale; at a change, the loop takes the answer when it comes.
  if (first && outputsAsker_->WaitUntil(now + kOutputsDeadline)) {
    outputs_ = outputsAsker_->Outputs();
  }
}

SIZE X11System::RootSize() const {
  return {XDisplayWidth(display_, screen_), XDisplayHeight(display_, screen_)};
}

DeviceScale X11System::ScaleAt(POINT root) {
  if (!outputsAsked_) AskOutputs();
  if (outputs_) {
    if (const std::optional<DeviceScale> scale =
            compositor::XWaylandScale(*outputs_, RootSize(), root)) {
      return *scale;
    }
  }
  return scale_;
}

POINT X11System::Centre(FormWindow& window) {
  const POINT at = window.mapAsked ? RootPosition(window) : window.askedRoot;
  return {at.x + window.design.width / 2, at.y + window.design.height / 2};
}

DeviceScale X11System::Scale(Hwnd window) {
  // A new window comes up on the primary monitor.
  FormWindow* form = Find(window);
  if (form == nullptr) {
    const RECT primary = Primary();
    return ScaleAt({(primary.left + primary.right) / 2, (primary.top + primary.bottom) / 2});
  }
  form->scale = ScaleAt(Centre(*form));
  return form->scale;
}

void X11System::FollowScale() {
  std::vector<Window> changed;
  for (auto& entry : windows_) {
    FormWindow& form = entry.second;
    if (form.mapAsked && ScaleAt(Centre(form)) != form.scale) changed.push_back(entry.first);
  }
  // The runtime rebuilds each for its new scale (Scale), around its centre
  // (ResizeFormWindow): it stays on that monitor.
  for (const Window id : changed) {
    if (sink_ != nullptr && Find(static_cast<Hwnd>(id)) != nullptr) {
      sink_->OnScaleChanged(static_cast<Hwnd>(id));
    }
  }
}

int X11System::ScreenWidthPixels() {
  const RECT area = Primary();
  return area.right - area.left;
}

void X11System::TellNotStored(const std::string& settingsFile) {
  const std::string& file = settingsFile;
  const auto own = posix::PerUserPath(file);
  Say("the position was not stored: " +
      (file.empty() ? std::string("the settings file is unknown")
       : own        ? "neither " + file + " nor " + *own + " can be written"
                    : file + " cannot be written"));
}

}  // namespace platform::x11
