#include "platform/x11/x11_system.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <poll.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/failure.h"
#include "platform/posix/files.h"
#include "platform/posix/user_copy.h"
#include "platform/x11/desktop_scale.h"
#include "platform/x11/error_kinds.h"
#include "platform/x11/monitors.h"
#include "platform/x11/xwayland.h"

namespace platform::x11 {

namespace {

// One line on stderr; if even that fails there is nobody left to tell.
void Say(const std::string& line) {
  static_cast<void>(std::fputs(("tobbelin: " + line + "\n").c_str(), stderr));
}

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

// Windows' button numbers: 1 left, 2 right, 4 middle; 0 for wheel and others.
int WindowsButton(unsigned int button) {
  switch (button) {
    case Button1:
      return 1;
    case Button3:
      return 2;
    case Button2:
      return 4;
    default:
      return 0;
  }
}

// Windows' shift flags: 1 Shift, 2 Ctrl, 4 Alt.
int WindowsShift(unsigned int state) {
  return ((state & ShiftMask) != 0 ? 1 : 0) | ((state & ControlMask) != 0 ? 2 : 0) |
         ((state & Mod1Mask) != 0 ? 4 : 0);
}

// How long a move of ours may take to show in a configure event. Past it,
// the window manager has put the window elsewhere than asked.
constexpr auto kMoveSettles = std::chrono::seconds(1);
// Without a window manager the program itself keeps its window above; two
// such programs would raise in turns, so not more often than this.
constexpr auto kRaiseInterval = std::chrono::milliseconds(100);
// How often a session bus that went away is looked for again.
constexpr auto kBusLookInterval = std::chrono::seconds(2);
// How long a window manager may take to act on a change of the desktop: to
// take the window over once it has come (frame it, set its state), or to
// move windows once the monitors changed.
constexpr auto kManagerSettles = std::chrono::seconds(2);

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
      executable_(ExecutablePath()) {}

X11System::~X11System() {
  windows_.clear();  // their server resources go before the connection
  XCloseDisplay(display_);
}

// --- application and screen ---

bool X11System::PreviousInstance() {
  // Only a lock of this user's own, held, means another copy runs; without
  // one the program runs rather than not at all.
  const std::string path = LockFilePath(executable_);
  switch (lock_.AcquireFile(path)) {
    case InstanceLock::Outcome::Taken:
      return false;
    case InstanceLock::Outcome::HeldByOther:
      return true;
    case InstanceLock::Outcome::NotOurs:
      Say("the lock file " + path +
          " belongs to another user or others may change it; starting without the one-copy "
          "check");
      return false;
    case InstanceLock::Outcome::Unavailable:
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

RECT X11System::Primary() {
  if (primary_) return *primary_;
  std::vector<Monitor> monitors;
  if (!watchingMonitors_) {
    monitors = survey_.Facts().monitors;  // asked at the start
  } else if (survey_.Facts().randr) {
    int count = 0;
    XRRMonitorInfo* info = XRRGetMonitors(display_, root_, True, &count);
    for (int i = 0; info != nullptr && i < count; ++i) {
      const XRRMonitorInfo& m = info[i];
      monitors.push_back({{m.x, m.y, m.x + m.width, m.y + m.height}, m.primary != 0});
    }
    if (info != nullptr) XRRFreeMonitors(info);
  }
  primary_ =
      PrimaryArea(monitors, XDisplayWidth(display_, screen_), XDisplayHeight(display_, screen_));
  return *primary_;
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

int X11System::ScreenWidthPixels() {
  const RECT area = Primary();
  return area.right - area.left;
}

// --- windows ---

X11System::FormWindow* X11System::Find(Hwnd window) {
  const auto it = windows_.find(static_cast<Window>(window));
  return it == windows_.end() ? nullptr : &it->second;
}

X11System::FormWindow& X11System::Get(Hwnd window) {
  FormWindow* found = Find(window);
  if (found == nullptr) Fail(Failure::Kind::InvalidValue, "no such window");
  return *found;
}

bool X11System::IsWindow(Hwnd window) {
  return Find(window) != nullptr;
}

Hwnd X11System::CreateFormWindow(const WindowDesign& design) {
  const RECT origin = Primary();
  const int width = std::max(design.width, 1);
  const int height = std::max(design.height, 1);
  if (nursery_ == 0) {
    XSetWindowAttributes unmanaged{};
    unmanaged.override_redirect = True;
    nursery_ = XCreateWindow(display_, root_, 0, 0, 1, 1, 0, CopyFromParent, InputOutput, nullptr,
                             CWOverrideRedirect, &unmanaged);
  }
  if (!visual_) visual_ = ChooseWindowVisual(display_, screen_, survey_.Facts().compositor);
  XSetWindowAttributes attributes{};
  attributes.background_pixmap = None;
  attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask |
                          VisibilityChangeMask | PropertyChangeMask;
  unsigned long mask = CWBackPixmap | CWEventMask;
  if (visual_->colormap != None) {
    // A depth other than the parent's: a colormap and border of its own.
    attributes.colormap = visual_->colormap;
    attributes.border_pixel = 0;
    mask |= CWColormap | CWBorderPixel;
  }
  const POINT root{design.x + origin.left, design.y + origin.top};
  const Window id = XCreateWindow(display_, nursery_, root.x, root.y, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), 0, visual_->depth, InputOutput,
                                  visual_->visual, mask, &attributes);
  if (id == 0) Fail(Failure::Kind::Unreachable, "cannot create a window");

  FormWindow& window = windows_[id];
  window.id = id;
  window.design = design;
  window.design.width = width;
  window.design.height = height;
  window.design.icon = {};  // only read here
  window.askedRoot = root;
  DescribeWindow(display_, id, atoms_, design, root,
                 FocusRefusalFor(survey_.Facts().windowManager));
  window.image = std::make_unique<WindowImage>(display_, id, visual_->visual, visual_->depth,
                                               visual_->alpha, width, height);
  return static_cast<Hwnd>(id);
}

void X11System::ResizeFormWindow(Hwnd window, int width, int height) {
  FormWindow& form = Get(window);
  form.design.width = std::max(width, 1);
  form.design.height = std::max(height, 1);
  SetPositionHints(display_, form.id, form.askedRoot, form.design.width, form.design.height);
  XResizeWindow(display_, form.id, static_cast<unsigned>(form.design.width),
                static_cast<unsigned>(form.design.height));
  form.image = std::make_unique<WindowImage>(display_, form.id, visual_->visual, visual_->depth,
                                             visual_->alpha, form.design.width, form.design.height);
}

SIZE X11System::WindowSize(Hwnd window) {
  const FormWindow& form = Get(window);
  return {form.design.width, form.design.height};
}

void X11System::MoveFormWindow(Hwnd window, int x, int y) {
  FormWindow& form = Get(window);
  const RECT origin = Primary();
  const POINT root{x + origin.left, y + origin.top};
  form.askedRoot = root;
  if (!form.mapAsked) {
    SetPositionHints(display_, form.id, root, form.design.width, form.design.height);
    XMoveWindow(display_, form.id, root.x, root.y);
    return;
  }
  AskToMove(form, root);
}

void X11System::AskToMove(FormWindow& window, POINT root) {
  // Not where it goes, or stands, already: a request that changes nothing
  // may go unanswered (some window managers say nothing back).
  const std::optional<POINT> known = window.moveAsked ? window.moveAsked : window.rootPosition;
  if (known && known->x == root.x && known->y == root.y) return;
  window.moveAsked = root;
  window.moveAskedAt = TimerSchedule::Clock::now();
  XMoveWindow(display_, window.id, root.x, root.y);
}

POINT X11System::RootPosition(FormWindow& window) {
  // A move of ours is on its way: that is where the window goes. A window
  // manager carries out moves of its windows in its own time, so neither a
  // configure event for an earlier move nor the server may know it yet.
  if (window.moveAsked) {
    if (TimerSchedule::Clock::now() - window.moveAskedAt < kMoveSettles) return *window.moveAsked;
    window.moveAsked.reset();
    window.rootPosition.reset();
  }
  // Every tick needs it: a known position saves a round trip to the server.
  // The window manager tells of every later move by a configure event.
  if (window.rootPosition) return *window.rootPosition;
  int x = 0;
  int y = 0;
  Window child = 0;
  XTranslateCoordinates(display_, window.id, root_, 0, 0, &x, &y, &child);
  window.rootPosition = POINT{x, y};
  return {x, y};
}

void X11System::Configured(const XConfigureEvent& event) {
  FormWindow* form = Find(static_cast<Hwnd>(event.window));
  if (form == nullptr) return;
  // A window manager's own (synthetic) event gives root coordinates; so does
  // the server's while the window is the root's child. Inside a frame the
  // server's are relative to the frame: the position is unknown then.
  if (event.send_event || !form->reparented) {
    form->rootPosition = POINT{event.x, event.y};
    form->toldPosition = form->rootPosition;
    if (form->keptAt && !move_ && !form->moveAsked &&
        TimerSchedule::Clock::now() < form->keptUntil &&
        (form->keptAt->x != event.x || form->keptAt->y != event.y)) {
      const POINT back = *form->keptAt;
      form->keptAt.reset();
      AskToMove(*form, back);
      return;
    }
    // Only the last place asked for ends the wait: an event for an earlier
    // one belongs to an earlier move, and the last one is still to come.
    if (form->moveAsked && form->moveAsked->x == event.x && form->moveAsked->y == event.y)
      form->moveAsked.reset();
  } else {
    form->rootPosition.reset();
  }
}

POINT X11System::FormWindowPosition(Hwnd window) {
  FormWindow& form = Get(window);
  // Before it is asked to map, a window manager may not yet have carried out the
  // last move; where it was asked to go is where it will be.
  const RECT origin = Primary();
  const POINT root = form.mapAsked ? RootPosition(form) : form.askedRoot;
  return {root.x - origin.left, root.y - origin.top};
}

void X11System::ShowFormWindow(Hwnd window) {
  FormWindow& form = Get(window);
  form.showAsked = true;
  // Mapped with its first picture, so it never shows up blank.
  if (form.image->HasPicture()) AskToMap(form);
}

void X11System::AskToMap(FormWindow& window) {
  if (window.mapAsked) return;
  if (!window.adopted) {
    window.adopted = true;
    XReparentWindow(display_, window.id, root_, window.askedRoot.x, window.askedRoot.y);
  }
  window.mapAsked = true;
  window.mapAskedAt = TimerSchedule::Clock::now();
  XMapRaised(display_, window.id);
  XFlush(display_);
}

void X11System::Mapped(FormWindow& window) {
  if (window.mapped) return;
  window.mapped = true;
  if (window.placedOnce) return;
  window.placedOnce = true;
  // Window managers place a new window by their own rules: some off by the
  // frame they would have drawn, some after mapping it, some under a bar,
  // some with a border of their own. Now that it is theirs, ask once more
  // for the place asked for at first, and for no border; the configure
  // events tell where it stands.
  XWindowChanges changes{};
  changes.x = window.askedRoot.x;
  changes.y = window.askedRoot.y;
  changes.border_width = 0;
  XConfigureWindow(display_, window.id, CWX | CWY | CWBorderWidth, &changes);
}

void X11System::Reparented(const XReparentEvent& event) {
  FormWindow* form = Find(static_cast<Hwnd>(event.window));
  if (form == nullptr) return;
  const bool toRoot = event.parent == root_;
  if (toRoot && form->reparented) {
    // Its window manager let it go: it ended, or another replaces it. Until
    // the next one takes it, nobody keeps it above, and the next one reads
    // what the window says of itself.
    form->managed = false;
    form->unmanagedAt = POINT{event.x, event.y};
    form->toldPosition = form->unmanagedAt;
    form->restateUntil = TimerSchedule::Clock::time_point::max();
    form->placeRestored = false;
    SetUnmanagedState(display_, form->id, atoms_, form->design.taskbarButton);
  } else if (!toRoot) {
    Restate(*form);
  }
  form->reparented = !toRoot;
  form->rootPosition.reset();
}

void X11System::ManagerCame() {
  // A new window manager took over (the old one may not have framed the
  // window, and then says nothing to it as it goes): once it has the
  // window, it is told what the window wants.
  const auto now = TimerSchedule::Clock::now();
  for (auto& entry : windows_) {
    FormWindow& form = entry.second;
    if (!form.mapAsked) continue;
    if (!form.unmanagedAt) {
      form.unmanagedAt = form.toldPosition ? *form.toldPosition : RootPosition(form);
      form.placeRestored = false;
    }
    form.restateUntil = now + kManagerSettles;
  }
}

void X11System::Restate(FormWindow& window) {
  // Only for a manager that has just taken the window over: asked again
  // for what the window wants, and for its place and no border; where it
  // puts the window by its own rules, the window goes back.
  if (!window.unmanagedAt) return;
  const auto now = TimerSchedule::Clock::now();
  if (now >= window.restateUntil) {
    window.unmanagedAt.reset();
    return;
  }
  // A manager frames a window and then sets its state (or the other way
  // round): both steps, while it settles, get the same answer.
  if (window.restateUntil == TimerSchedule::Clock::time_point::max()) {
    window.restateUntil = now + kManagerSettles;
  }
  RestateToManager(display_, root_, window.id, atoms_, window.design.taskbarButton);
  // The place once: a drag since has the last word.
  if (window.placeRestored || move_) return;
  window.placeRestored = true;
  XWindowChanges changes{};
  changes.x = window.unmanagedAt->x;
  changes.y = window.unmanagedAt->y;
  changes.border_width = 0;
  XConfigureWindow(display_, window.id, CWX | CWY | CWBorderWidth, &changes);
}

void X11System::PropertyChanged(const XPropertyEvent& event) {
  if (event.atom != atoms_.wmState) return;
  // A window manager sets WM_STATE on the windows it manages.
  if (FormWindow* form = Find(static_cast<Hwnd>(event.window))) {
    form->managed = event.state == PropertyNewValue;
    if (form->managed) Restate(*form);
  }
}

void X11System::KeepAbove(TimerSchedule::Clock::time_point now) {
  // A window manager keeps the window above others (it asked to be); with
  // none, a window mapped or raised later covers it, and it raises itself.
  if (now - lastRaise_ < kRaiseInterval) return;
  for (auto& entry : windows_) {
    FormWindow& form = entry.second;
    if (!form.covered || form.managed || !form.mapped) continue;
    form.covered = false;
    lastRaise_ = now;
    XRaiseWindow(display_, form.id);
  }
}

void X11System::PresentImage(Hwnd window, const Image& image, const RECT& changed) {
  FormWindow& form = Get(window);
  form.image->Present(image, changed);
  if (form.showAsked) AskToMap(form);
}

void X11System::MakeTopmost(Hwnd window, bool /*activate*/) {
  // Never activated: the window takes no input focus (see DescribeWindow).
  const FormWindow& form = Get(window);
  if (form.mapAsked) {
    RequestAbove(display_, root_, form.id, atoms_);
  } else {
    SetInitialState(display_, form.id, atoms_, form.design.taskbarButton, true);
  }
}

void X11System::ApplyShape(Hwnd window, const Region* shape) {
  const FormWindow& form = Get(window);
  const ServerFacts& facts = survey_.Facts();
  if (shape == nullptr) {
    form.image->Whole();
    if (facts.shape) x11::ClearWindowShape(display_, form.id, facts.inputShape);
    return;
  }
  // The alpha channel, where there is one, is cut the same way.
  form.image->Cut(shape->Rectangles());
  if (!facts.shape) return;
  // Clipped to the window first: the protocol carries 16-bit coordinates.
  std::vector<ShapeRectangle> rectangles;
  for (const RECT& r : shape->Rectangles()) {
    const int left = std::max(r.left, 0);
    const int top = std::max(r.top, 0);
    const int right = std::min(r.right, form.design.width);
    const int bottom = std::min(r.bottom, form.design.height);
    if (left >= right || top >= bottom) continue;
    rectangles.push_back({static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
                          static_cast<std::uint16_t>(right - left),
                          static_cast<std::uint16_t>(bottom - top)});
  }
  // The input shape too: see-through pixels let clicks through as well.
  x11::SetWindowShape(display_, form.id, facts.inputShape, rectangles);
}

// --- pointer and moves ---

void X11System::OpenPointerSources() {
  pointerSourcesOpened_ = true;
  // XWayland sees the pointer only over X11 windows; a helper of the
  // compositor may tell where it is elsewhere.
  if (RunsOnXWayland(display_)) compositor_ = CompositorPointer::Connect();
  if (compositor_) endSignals_ = EndSignals::Catch();
  pointerLine_ = PointerLine::Open(XDisplayString(display_));
}

void X11System::LookForBusAgain() {
  // A restarted bus, or one that was away a moment: the helper's pushes come
  // to the new connection. Until then X11 tells.
  const auto now = TimerSchedule::Clock::now();
  if (now - busLookedFor_ < kBusLookInterval) return;
  busLookedFor_ = now;
  if (std::unique_ptr<CompositorPointer> again = CompositorPointer::Connect()) {
    compositor_ = std::move(again);
  }
}

void X11System::EndBySignal(int signal) {
  // Without writing the settings file, as the signal would have ended it.
  compositor_.reset();
  endSignals_.reset();
  EndSignals::EndBy(signal);
}

POINT X11System::PointerPosition() {
  // At the first question, not at start: until then the server and the
  // window manager have the window's map to see to.
  if (!pointerSourcesOpened_) OpenPointerSources();
  if (compositor_ && compositor_->Lost()) LookForBusAgain();
  if (compositor_) {
    if (const std::optional<POINT> root = compositor_->Position()) {
      const RECT origin = Primary();
      return {root->x - origin.left, root->y - origin.top};
    }
  }
  const RECT origin = Primary();
  if (pointerLine_) {
    if (const std::optional<POINT> root =
            pointerLine_->Position(static_cast<std::uint32_t>(root_))) {
      return {root->x - origin.left, root->y - origin.top};
    }
    pointerLine_.reset();
  }
  Window rootReturn = 0;
  Window child = 0;
  int x = 0;
  int y = 0;
  int windowX = 0;
  int windowY = 0;
  unsigned int mask = 0;
  XQueryPointer(display_, root_, &rootReturn, &child, &x, &y, &windowX, &windowY, &mask);
  return {x - origin.left, y - origin.top};
}

void X11System::ReleasePointer() {
  if (move_) {
    EndMove();
  } else {
    // Also ends the grab a button press gives its window.
    XUngrabPointer(display_, CurrentTime);
  }
}

void X11System::BeginMove(Hwnd window) {
  FormWindow* form = Find(window);
  if (form == nullptr || !form->mapAsked || move_) return;
  Window rootReturn = 0;
  Window child = 0;
  POINT now;
  int windowX = 0;
  int windowY = 0;
  unsigned int mask = 0;
  const int grabbed = XGrabPointer(display_, form->id, False,
                                   ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                   GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
  if (grabbed != GrabSuccess) return;
  // Like a press on a title bar: the move lasts while the left button is
  // held. Asked once the grab holds: a release from now on comes to us, and
  // one before it (while the press's own grab was let go) shows here.
  XQueryPointer(display_, root_, &rootReturn, &child, &now.x, &now.y, &windowX, &windowY, &mask);
  if ((mask & Button1Mask) == 0) {
    XUngrabPointer(display_, CurrentTime);
    return;
  }
  move_ = Move{form->id, pressRoot_.value_or(now), RootPosition(*form)};
  // The user places it now: no place of before is asked for again.
  form->placeRestored = true;
  form->keptAt.reset();
  Follow(now.x, now.y);
}

void X11System::Follow(int rootX, int rootY) {
  if (!move_) return;
  FormWindow* form = Find(static_cast<Hwnd>(move_->window));
  if (form == nullptr) return;
  AskToMove(*form, {move_->windowStart.x + rootX - move_->pointerStart.x,
                    move_->windowStart.y + rootY - move_->pointerStart.y});
}

void X11System::EndMove() {
  move_.reset();
  XUngrabPointer(display_, CurrentTime);
  XFlush(display_);
}

// --- events ---

void X11System::Destroyed(Window id) {
  if (Find(static_cast<Hwnd>(id)) == nullptr) return;
  // Its grab went with it.
  if (move_ && move_->window == id) move_.reset();
  windows_.erase(id);
  if (sink_ != nullptr) sink_->OnWindowGone(static_cast<Hwnd>(id));
}

void X11System::StartTimer(Hwnd window, int timerId, int intervalMs) {
  timers_.Start(window, timerId, std::chrono::milliseconds(intervalMs),
                TimerSchedule::Clock::now());
}

void X11System::OnPress(const XButtonEvent& press) {
  const int button = WindowsButton(press.button);
  // While a move holds the pointer, only the left button counts.
  if (button == 0 || (move_ && button != 1)) return;
  if (Find(static_cast<Hwnd>(press.window)) == nullptr || sink_ == nullptr) return;
  const auto hwnd = static_cast<Hwnd>(press.window);
  // Close enough for a double-click: the same distance on every screen.
  const POINT at = scale_.ToPixels(POINT{press.x_root, press.y_root});
  if (clicks_.Press(button, static_cast<std::uint32_t>(press.time), at.x, at.y)) {
    // The place it stores counts from the primary monitor as it is now.
    // Monitors set by hand (xrandr --setmonitor) change with no event, so
    // they are asked again here, once, rather than every tick.
    primary_.reset();
    sink_->OnDblClick(hwnd);
    return;
  }
  pressRoot_ = POINT{press.x_root, press.y_root};
  sink_->OnMouseDown(hwnd, button, WindowsShift(press.state), press.x, press.y);
  pressRoot_.reset();
}

void X11System::AskAgainToMap(TimerSchedule::Clock::time_point now) {
  // A window manager that is still starting (at login, say) may drop a map
  // request; until the window is mapped, ask again every half second.
  for (auto& entry : windows_) {
    FormWindow& form = entry.second;
    if (form.mapAsked && !form.mapped && now - form.mapAskedAt >= std::chrono::milliseconds(500)) {
      form.mapAskedAt = now;
      XMapRaised(display_, form.id);
    }
  }
}

void X11System::Handle(XEvent& event) {
  switch (event.type) {
    case ConfigureNotify:
      Configured(event.xconfigure);
      break;
    case ReparentNotify:
      Reparented(event.xreparent);
      break;
    case UnmapNotify:
      // Not by the program, which never unmaps: a window manager that ended
      // or one that hides it. Mapped again in a while (AskAgainToMap).
      if (FormWindow* form = Find(static_cast<Hwnd>(event.xunmap.window))) {
        form->mapped = false;
        form->mapAskedAt = TimerSchedule::Clock::now();
      }
      break;
    case MapNotify:
      if (FormWindow* form = Find(static_cast<Hwnd>(event.xmap.window))) Mapped(*form);
      break;
    case VisibilityNotify:
      if (FormWindow* form = Find(static_cast<Hwnd>(event.xvisibility.window))) {
        form->covered = event.xvisibility.state != VisibilityUnobscured;
      }
      break;
    case PropertyNotify:
      PropertyChanged(event.xproperty);
      break;
    case Expose: {
      const XExposeEvent& e = event.xexpose;
      if (FormWindow* form = Find(static_cast<Hwnd>(e.window))) {
        form->image->Repaint(e.x, e.y, e.width, e.height);
      }
      break;
    }
    case ButtonPress:
      OnPress(event.xbutton);
      break;
    case ButtonRelease:
      if (move_ && event.xbutton.button == Button1) {
        Follow(event.xbutton.x_root, event.xbutton.y_root);
        EndMove();
      }
      break;
    case MotionNotify: {
      if (!move_) break;
      // Only where the pointer is now matters; skip the ones already passed.
      XEvent latest = event;
      XEvent next;
      while (XEventsQueued(display_, QueuedAfterReading) > 0) {
        XPeekEvent(display_, &next);
        if (next.type != MotionNotify) break;
        XNextEvent(display_, &latest);
      }
      // The button came up where we did not see it: the move is over.
      if ((latest.xmotion.state & Button1Mask) == 0) {
        EndMove();
        break;
      }
      Follow(latest.xmotion.x_root, latest.xmotion.y_root);
      break;
    }
    case DestroyNotify:
      Destroyed(event.xdestroywindow.window);
      break;
    case ClientMessage:
      if (event.xclient.window == root_ && event.xclient.message_type == atoms_.manager &&
          static_cast<Atom>(event.xclient.data.l[1]) == atoms_.wmS0 && screen_ == 0) {
        ManagerCame();
        break;
      }
      // WM_TAKE_FOCUS goes unanswered: the window takes no focus.
      // Closed by the window manager: the window goes, as if destroyed from
      // outside; what follows is the form runtime's to decide.
      if (event.xclient.message_type == atoms_.wmProtocols &&
          static_cast<Atom>(event.xclient.data.l[0]) == atoms_.wmDeleteWindow &&
          Find(static_cast<Hwnd>(event.xclient.window)) != nullptr) {
        XDestroyWindow(display_, event.xclient.window);
      }
      break;
    default:
      if (randrEventBase_ >= 0 && (event.type == randrEventBase_ + RRScreenChangeNotify ||
                                   event.type == randrEventBase_ + RRNotify)) {
        XRRUpdateConfiguration(&event);
        MonitorsChanged();
      }
      break;
  }
}

void X11System::TellNotStored(const std::string& settingsFile) {
  const std::string file = posix::NativePath(settingsFile);
  const auto own = posix::PerUserPath(file);
  Say("the position was not stored: " +
      (file.empty() ? std::string("the settings file is unknown")
       : own        ? "neither " + file + " nor " + *own + " can be written"
                    : file + " cannot be written"));
}

int X11System::RunMessageLoop() {
  for (auto& entry : windows_) {
    if (entry.second.showAsked) AskToMap(entry.second);
  }
  // The map went out first: RandR's library waits four times for the server.
  if (!watchingMonitors_) WatchMonitors();
  // A new window manager says so to the root (the ICCCM's MANAGER message).
  XSelectInput(display_, root_, StructureNotifyMask);
  const int fd = XConnectionNumber(display_);
  // The request after the last that went out.
  unsigned long unsent = 0;
  while (!quit_) {
    // What Xlib has read already; the connection itself is read only when
    // the poll below says something came, so a tick that brings nothing
    // costs no read.
    while (!quit_ && XEventsQueued(display_, QueuedAlready) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      Handle(event);
    }
    if (quit_) break;
    const auto now = TimerSchedule::Clock::now();
    AskAgainToMap(now);
    KeepAbove(now);
    if (const auto due = timers_.TakeDue(now)) {
      if (sink_ != nullptr) sink_->OnTimer(due->window, due->id);
      continue;  // events that came meanwhile go first
    }
    // Requests made since the last flush go out before the wait; a tick that
    // changed nothing made none, and flushes nothing.
    if (XNextRequest(display_) != unsent) {
      XFlush(display_);  // which reads what came, too
      unsent = XNextRequest(display_);
      continue;
    }
    int timeout = timers_.MillisUntilNext(now).value_or(-1);
    pollfd wait[3] = {{fd, POLLIN, 0}, {-1, 0, 0}, {-1, 0, 0}};
    if (compositor_) wait[1] = compositor_->PollEntry(timeout);
    if (endSignals_) wait[2] = {endSignals_->fd(), POLLIN, 0};
    ::poll(wait, compositor_ ? 3 : 1, timeout);
    if (wait[0].revents != 0) XEventsQueued(display_, QueuedAfterReading);
    if (compositor_) compositor_->Dispatch(wait[1].revents);
    if (wait[2].revents != 0) {
      if (const int signal = endSignals_->Take()) EndBySignal(signal);
    }
  }
  pointerLine_.reset();
  FinishMoves();
  XFlush(display_);
  return 0;
}

void X11System::FinishMoves() {
  // The program has said where its window is: where the last move sends it
  // (a double-click right after a drag stores that). Ending before the
  // window manager has carried the move out would leave it short of there;
  // so wait for it, a while at most.
  const int fd = XConnectionNumber(display_);
  for (;;) {
    std::optional<TimerSchedule::Clock::time_point> until;
    for (const auto& entry : windows_) {
      const FormWindow& form = entry.second;
      if (form.moveAsked)
        until = std::max(until.value_or(form.moveAskedAt), form.moveAskedAt + kMoveSettles);
    }
    const auto now = TimerSchedule::Clock::now();
    if (!until || now >= *until) return;
    XFlush(display_);
    pollfd wait{fd, POLLIN, 0};
    ::poll(&wait, 1,
           static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*until - now).count()));
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == ConfigureNotify || event.type == ReparentNotify) Handle(event);
    }
  }
}

}  // namespace platform::x11
