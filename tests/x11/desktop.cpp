#include "tests/x11/desktop.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fstream>
#include <iomanip>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/x11/click_tracker.h"
#include "platform/x11/pixel_format.h"
#include "tests/fixture/screen_colours.h"
#include "tests/support/folders.h"

namespace tobbelin::test::x11 {

namespace {

// Other programs' windows may vanish between a look and the next: such a
// failed request reads as nothing, not as the end of the test.
int IgnoreError(Display* /*display*/, XErrorEvent* /*error*/) {
  return 0;
}

std::string Hex(unsigned long value, int digits) {
  std::ostringstream text;
  text << std::hex << std::setw(digits) << std::setfill('0') << value;
  return text.str();
}

platform::x11::PixelFormat FormatOf(Display* display) {
  Visual* visual = XDefaultVisual(display, XDefaultScreen(display));
  return {visual->red_mask, visual->green_mask, visual->blue_mask};
}

}  // namespace

struct Desktop::Connection {
  Display* display = nullptr;
  Window root = 0;
  int created = 0;           // CreateNotify events counted since WatchNewWindows
  Window followed = 0;       // the root's child that holds the followed window
  platform::POINT inside{};  // the followed window's corner within it
  platform::POINT last{};    // where the followed window's corner stood last
  std::set<Window> probes;   // SyncWindowManager's own, whose events say nothing
};

Desktop::Desktop(const DesktopOptions& options)
    : folder_(FreshFolder("desktop")),
      manager_(options.manager),
      x_(std::make_unique<Connection>()) {
  try {
    StartServer(options);
    if (!options.monitors.empty()) SetMonitors(options.monitors);
    // Before the window manager, so that a compositor shows it from the
    // start, and after it: some paint the root themselves as they start.
    PaintBackground();
    StartWindowManager();
    PaintBackground();
    WaitUntilPainted();
  } catch (...) {
    TearDown();  // no destructor runs for what never was
    throw;
  }
}

void Desktop::WaitUntilPainted() {
  // A compositor shows what it is given some time after it gets it, and may
  // start compositing a while after it takes the selection that says it
  // does. A half see-through window over the whole screen shows blended
  // only once the compositor paints it; once it has come and gone, the
  // compositor has painted all of the screen.
  bool composited = false;
  for (const ManagerProgram& program : ProgramsOf(manager_)) composited |= program.composites;
  constexpr platform::Colour kProbe = platform::Rgb(255, 0, 255);
  const int screen = XDefaultScreen(x_->display);
  const int width = XDisplayWidth(x_->display, screen);
  const int height = XDisplayHeight(x_->display, screen);
  const std::vector<platform::POINT> points = {
      {0, 0}, {width - 1, height - 1}, {width / 2, height / 2}};
  XSetWindowAttributes attributes{};
  attributes.background_pixel = FormatOf(x_->display).Pack(kProbe);
  attributes.override_redirect = True;
  const Window probe = XCreateWindow(x_->display, x_->root, 0, 0, static_cast<unsigned>(width),
                                     static_cast<unsigned>(height), 0, CopyFromParent, InputOutput,
                                     nullptr, CWBackPixel | CWOverrideRedirect, &attributes);
  if (composited) {
    const unsigned long half = 0x7FFFFFFF;
    XChangeProperty(x_->display, probe, Intern("_NET_WM_WINDOW_OPACITY"), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&half), 1);
  }
  std::vector<platform::Colour> shown(points.size());
  const auto all = [&](auto&& test) {
    // A window the manager maps later (i3's bar) comes on top of the probe:
    // the probe is raised again before every look.
    XRaiseWindow(x_->display, probe);
    XSync(x_->display, False);
    for (std::size_t i = 0; i < points.size(); ++i) shown[i] = PixelAt(points[i].x, points[i].y);
    return std::all_of(shown.begin(), shown.end(), test);
  };
  const auto plain = [&] { return all([&](platform::Colour c) { return c == kProbe; }); };
  const auto blended = [&] {
    return all([&](platform::Colour c) {
      return c != kProbe && platform::Red(c) >= 100 && platform::Blue(c) >= 100;
    });
  };
  XMapRaised(x_->display, probe);
  XSync(x_->display, False);
  // A compositor that does not blend such a window (marco) shows it plain;
  // one that does may show it plain for a moment before it blends it. One
  // still starting on a busy machine shows nothing of it for seconds (mutter
  // under load, more than 3 s): the whole while is given to either.
  bool painted = WaitUntil([&] { return (composited && blended()) || plain(); }, 20s);
  if (painted && composited && !WaitUntil(blended, 3s)) painted = plain();
  XDestroyWindow(x_->display, probe);
  XSync(x_->display, False);
  const bool gone = WaitUntil(
      [&] {
        for (std::size_t i = 0; i < points.size(); ++i) {
          if (PixelAt(points[i].x, points[i].y) == shown[i]) return false;
        }
        return true;
      },
      20s);
  if (!painted || !gone) {
    std::string seen;
    for (std::size_t i = 0; i < points.size(); ++i) {
      seen += "\n  " + std::to_string(points[i].x) + "," + std::to_string(points[i].y) + ": " +
              Hex(PixelAt(points[i].x, points[i].y) & 0xFFFFFFU, 6) + " under " +
              TopWindowAt(points[i].x, points[i].y);
    }
    throw std::runtime_error(NameOf(manager_) + " shows nothing on the screen (the probe " +
                             (painted ? "did not go" : "did not show") + "):" + seen +
                             ManagerLogs());
  }
}

std::string Desktop::TopWindowAt(int x, int y) const {
  Window rootReturn = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(x_->display, x_->root, &rootReturn, &parent, &children, &count) == 0) return "?";
  std::string found = "the root";
  // Bottom first: the last that holds the point is on top.
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(x_->display, children[i], &a) == 0 || a.map_state != IsViewable ||
        x < a.x || y < a.y || x >= a.x + a.width + 2 * a.border_width ||
        y >= a.y + a.height + 2 * a.border_width) {
      continue;
    }
    found = "0x" + Hex(children[i], 1) + (a.override_redirect ? " override-redirect" : "") + " " +
            std::to_string(a.width) + "x" + std::to_string(a.height) + "+" + std::to_string(a.x) +
            "+" + std::to_string(a.y) + " class '" + ClassOf(children[i]) + "'";
  }
  if (children != nullptr) XFree(children);
  return found;
}

void Desktop::StartWindowManager() {
  StartPrograms(manager_, false);
}

void Desktop::StartPrograms(WindowManager manager, bool replace) {
  const std::vector<ManagerProgram> programs = ProgramsOf(manager);
  if (programs.empty()) return;
  PrepareHome(manager, folder_);
  std::filesystem::create_directories(folder_ / "runtime");
  std::filesystem::permissions(folder_ / "runtime", std::filesystem::perms::owner_all);
  // Everything it reads and writes stays in its home; no accessibility bus.
  const std::vector<std::string> environment = {
      "DISPLAY=" + displayName_,
      "HOME=" + folder_.string(),
      "XDG_CONFIG_HOME=" + (folder_ / ".config").string(),
      "XDG_DATA_HOME=" + (folder_ / ".local" / "share").string(),
      "XDG_CACHE_HOME=" + (folder_ / ".cache").string(),
      "XDG_RUNTIME_DIR=" + (folder_ / "runtime").string(),
      "PATH=/usr/bin:/bin",
      "LANG=C.UTF-8",
      "NO_AT_BRIDGE=1"};
  const std::string name = NameOf(manager);
  const Atom selection = Intern("WM_S0");
  for (std::size_t i = 0; i < programs.size(); ++i) {
    ManagerProgram program = programs[i];
    const Window before = XGetSelectionOwner(x_->display, selection);
    if (replace && program.managesWindows &&
        std::find(program.argv.begin(), program.argv.end(), "--replace") == program.argv.end()) {
      program.argv.emplace_back("--replace");
    }
    const std::set<pid_t> leaving =
        replace && program.managesWindows ? managing_ : std::set<pid_t>{};
    windowManager_.emplace_back(
        ChildOptions{program.argv, environment, folder_.string(),
                     (folder_ / ("manager-" + std::to_string(logs_++) + ".log")).string()});
    if (program.managesWindows) {
      managing_.insert(windowManager_.back().pid());
      if (replace && !WaitUntil(
                         [&] {
                           const Window owner = XGetSelectionOwner(x_->display, selection);
                           return owner != None && owner != before;
                         },
                         20s)) {
        throw std::runtime_error(name + " did not take over" + ManagerLogs());
      }
      // The one it replaced may still be ending (mutter, on a busy machine),
      // and may still answer requests meanwhile: wait until it has gone.
      for (Child& old : windowManager_) {
        if (leaving.count(old.pid()) == 0) continue;
        if (!old.WaitExit(20s)) throw std::runtime_error("the replaced manager did not end");
        managing_.erase(old.pid());
      }
      WaitUntilManaging(name, !replace);
      if (manager == WindowManager::I3) WaitUntilI3Answers();
    }
    if (program.composites) {
      const Atom compositing = Intern("_NET_WM_CM_S0");
      if (!WaitUntil([&] { return XGetSelectionOwner(x_->display, compositing) != None; }, 20s)) {
        throw std::runtime_error(name + ": no compositor came up");
      }
    }
  }
}

std::string Desktop::ManagerLogs() const {
  std::string said = "; the managers said:";
  for (int log = 0; std::filesystem::exists(folder_ / ("manager-" + std::to_string(log) + ".log"));
       ++log) {
    said += "\n" + std::to_string(log) + ": " +
            FileText(folder_ / ("manager-" + std::to_string(log) + ".log"));
  }
  return said;
}

void Desktop::ReplaceWindowManager(WindowManager next) {
  // Only the programs that manage windows go; a compositor of its own stays.
  StartPrograms(next, true);
  manager_ = next;
  // The replaced one has ended by now (StartPrograms waits for it); reaped here.
  for (auto it = windowManager_.begin(); it != windowManager_.end();) {
    it = it->ExitCode() ? windowManager_.erase(it) : std::next(it);
  }
}

std::string Desktop::OnManagersBus(const std::vector<std::string>& argv) const {
  // dbus-run-session gives the bus it makes to the one program it starts.
  std::string bus;
  for (const Child& program : windowManager_) {
    const std::string task = "/proc/" + std::to_string(program.pid());
    std::ifstream children(task + "/task/" + std::to_string(program.pid()) + "/children");
    for (pid_t child = 0; children >> child;) {
      std::ifstream environ("/proc/" + std::to_string(child) + "/environ");
      for (std::string entry; std::getline(environ, entry, '\0');) {
        if (entry.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0) bus = entry;
      }
    }
  }
  if (bus.empty()) throw std::runtime_error(NameOf(manager_) + " has no session bus of its own");
  const auto output = folder_ / "bus-command.log";
  std::filesystem::remove(output);
  const auto code = RunToEnd(ChildOptions{argv,
                                          {"DISPLAY=" + displayName_, "HOME=" + folder_.string(),
                                           bus, "PATH=/usr/bin:/bin"},
                                          folder_.string(),
                                          output.string()},
                             10s);
  const std::string said = FileText(output);
  if (code != 0) throw std::runtime_error(argv[0] + " failed: " + said);
  return said;
}

void Desktop::SetCompositing(bool on) {
  const Atom selection = Intern("_NET_WM_CM_S0");
  const auto owned = [&] { return XGetSelectionOwner(x_->display, selection) != None; };
  bool done = false;
  switch (manager_) {
    case WindowManager::OpenboxPicom:
    case WindowManager::OpenboxPicomShadows: {
      // picom ended, as a user ends it, and started again as it was.
      const std::vector<ManagerProgram> programs = ProgramsOf(manager_);
      if (!on) {
        windowManager_.back().Stop();
        windowManager_.pop_back();
      } else {
        windowManager_.emplace_back(ChildOptions{
            programs.back().argv,
            {"DISPLAY=" + displayName_, "HOME=" + folder_.string(), "PATH=/usr/bin:/bin"},
            folder_.string(),
            (folder_ / ("manager-" + std::to_string(logs_++) + ".log")).string()});
      }
      done = WaitUntil([&] { return owned() == on; }, 20s);
      break;
    }
    case WindowManager::Xfwm4Compositing:
      OnManagersBus({"/usr/bin/xfconf-query", "-c", "xfwm4", "-p", "/general/use_compositing", "-s",
                     on ? "true" : "false"});
      done = WaitUntil([&] { return owned() == on; }, 20s);
      break;
    case WindowManager::KWin: {
      // KWin keeps the selection while suspended; it says whether it composites.
      OnManagersBus({"/usr/bin/dbus-send", "--session", "--dest=org.kde.KWin", "--print-reply",
                     "/Compositor",
                     on ? "org.kde.kwin.Compositing.resume" : "org.kde.kwin.Compositing.suspend"});
      const std::string want = on ? "boolean true" : "boolean false";
      done = WaitUntil(
          [&] {
            return OnManagersBus({"/usr/bin/dbus-send", "--session", "--dest=org.kde.KWin",
                                  "--print-reply", "/Compositor",
                                  "org.freedesktop.DBus.Properties.Get",
                                  "string:org.kde.kwin.Compositing", "string:active"})
                       .find(want) != std::string::npos;
          },
          20s);
      // Resumed on Xvfb, KWin 5.27 paints nothing, for any window, until a
      // window is mapped (xlogo and xeyes alike); the probe maps one and
      // waits until the screen is composited again.
      if (done && on) WaitUntilPainted();
      break;
    }
    default:
      throw std::runtime_error(NameOf(manager_) + ": no compositor to switch");
  }
  if (!done) {
    throw std::runtime_error(NameOf(manager_) + ": compositing not switched " +
                             (on ? "on" : "off") + ManagerLogs());
  }
}

void Desktop::HoldWindowManager(bool still) {
  for (Child& program : windowManager_) {
    if (!program.Reaped()) ::kill(-program.pid(), still ? SIGSTOP : SIGCONT);
  }
}

void Desktop::KillWindowManager() {
  // As a crash ends it: at once, with everything it started. Gone once its
  // whole group has ended (a manager started by a bus's wrapper outlives the
  // wrapper a moment) and the server has closed its connection, which takes
  // its windows, the frames round others' windows among them, and the one
  // that says it runs (awesome holds no selection to watch).
  const auto check = Longs(x_->root, "_NET_SUPPORTING_WM_CHECK");
  for (Child& program : windowManager_) {
    if (!program.Reaped()) ::kill(-program.pid(), SIGKILL);
  }
  for (Child& program : windowManager_) {
    program.WaitExit(10s);
    WaitUntil([&] { return !GroupRuns(program.pid()); }, 10s);
  }
  if (!check.empty()) {
    WaitUntil(
        [&] {
          XWindowAttributes attributes{};
          return XGetWindowAttributes(x_->display, static_cast<Window>(check[0]), &attributes) == 0;
        },
        10s);
  }
  windowManager_.clear();
  managing_.clear();
  const Atom selection = Intern("WM_S0");
  if (!WaitUntil([&] { return XGetSelectionOwner(x_->display, selection) == None; }, 10s)) {
    throw std::runtime_error("the window manager did not end");
  }
  manager_ = WindowManager::NoManager;
}

void Desktop::StartWindowManager(WindowManager manager) {
  manager_ = manager;
  StartPrograms(manager, false);
}

void Desktop::WaitUntilManaging(const std::string& name, bool announced) {
  // One that replaces another may find its announcement removed by the one
  // that leaves (mutter and marco remove it as they end): the window it
  // manages tells then.
  if (announced &&
      !WaitUntil([&] { return !Longs(x_->root, "_NET_SUPPORTING_WM_CHECK").empty(); }, 20s)) {
    throw std::runtime_error(name + " did not start" + ManagerLogs());
  }
  // Some announce themselves before they handle requests, and a window mapped
  // in between stays unmapped for good. Wait until it manages a window of
  // ours, asking again while it drops the requests.
  const Window probe = XCreateSimpleWindow(x_->display, x_->root, 0, 0, 1, 1, 0, 0, 0);
  bool managed = false;
  for (int attempt = 0; attempt < 50 && !managed; ++attempt) {
    XMapWindow(x_->display, probe);
    XSync(x_->display, False);
    managed = WaitUntil(
        [&] {
          const auto clients = Longs(x_->root, "_NET_CLIENT_LIST");
          return std::find(clients.begin(), clients.end(), static_cast<long>(probe)) !=
                 clients.end();
        },
        200ms);
  }
  XDestroyWindow(x_->display, probe);
  XSync(x_->display, False);
  if (!managed) throw std::runtime_error(name + " manages no window" + ManagerLogs());
}

bool Desktop::I3Obeys(const std::vector<std::string>& command) const {
  std::vector<std::string> argv = {"/usr/bin/i3-msg"};
  argv.insert(argv.end(), command.begin(), command.end());
  Child i3msg(ChildOptions{argv,
                           {"DISPLAY=" + displayName_, "PATH=/usr/bin:/bin"},
                           folder_.string(),
                           (folder_ / "i3-msg.log").string()});
  return i3msg.WaitExit(5s) == 0;
}

void Desktop::WaitUntilI3Answers() {
  // i3 takes the windows already mapped (a probe of WaitUntilManaging's)
  // before it has finished starting; then, when it finds no wallpaper, it
  // sets a screenshot of the screen as one, and a probe of the test's on the
  // screen meanwhile fools that look (seen: the root kept the probe's colour
  // after the probe went). It answers commands only once all that is done.
  if (!WaitUntil([&] { return I3Obeys({"-t", "get_version"}); }, 20s)) {
    throw std::runtime_error("i3 does not answer commands" + ManagerLogs());
  }
}

void Desktop::PaintBackground() {
  // A pixmap named in _XROOTPMAP_ID: what compositors paint as the desktop.
  // Made by a connection of its own that leaves it behind when it closes, as
  // wallpaper setters do: the next setter may free it by ending its owner.
  Display* display = XOpenDisplay(displayName_.c_str());
  if (display == nullptr) throw std::runtime_error("cannot open " + displayName_);
  XSetCloseDownMode(display, RetainPermanent);
  const int screen = XDefaultScreen(display);
  const Window root = XDefaultRootWindow(display);
  const auto width = static_cast<unsigned>(XDisplayWidth(display, screen));
  const auto height = static_cast<unsigned>(XDisplayHeight(display, screen));
  const Pixmap background = XCreatePixmap(display, root, width, height,
                                          static_cast<unsigned>(XDefaultDepth(display, screen)));
  GC gc = XCreateGC(display, background, 0, nullptr);
  XSetForeground(display, gc, FormatOf(display).Pack(kDesktopColour));
  XFillRectangle(display, background, gc, 0, 0, width, height);
  XFreeGC(display, gc);
  XSetWindowBackgroundPixmap(display, root, background);
  for (const char* property : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"}) {
    XChangeProperty(display, root, XInternAtom(display, property, False), XA_PIXMAP, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&background), 1);
  }
  XClearWindow(display, root);
  XCloseDisplay(display);
}

Desktop::~Desktop() {
  TearDown();
}

void Desktop::TearDown() {
  stopFakeManager_ = true;
  if (fakeManager_.joinable()) fakeManager_.join();
  pointer_.reset();
  if (x_->display != nullptr) XCloseDisplay(x_->display);
  x_->display = nullptr;
  // The last one started goes first (a compositor before its manager).
  while (!windowManager_.empty()) windowManager_.pop_back();
  server_.reset();
  // Nothing the desktop's programs started outlives it: a bus one of them
  // launched for itself, say, which leaves their process group. i3 starts
  // its bar in a session of its own, on purpose; the bar ends with i3, and
  // its status line at its next write, some seconds later: ended here.
  ExpectNothingLeftBehind(folder_, NameOf(manager_) + "'s desktop",
                          {"i3bar", "i3status", "/bin/sh -c i3status"});
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void Desktop::StartServer(const DesktopOptions& options) {
  server_ = std::make_unique<Xvfb>(folder_, options.width, options.height, options.serverArguments);
  displayName_ = server_->DisplayName();
  x_->display = XOpenDisplay(displayName_.c_str());
  if (x_->display == nullptr) throw std::runtime_error("cannot open " + displayName_);
  x_->root = XDefaultRootWindow(x_->display);
  XSetErrorHandler(IgnoreError);
  pointer_ = std::make_unique<XTestPointer>(x_->display);
}

void Desktop::ChangeMonitors(const std::vector<MonitorLayout>& monitors) {
  // In one step, as a monitor plugged in is: a window manager that looks in
  // between would see the screen half set up and move windows off it.
  XGrabServer(x_->display);
  int count = 0;
  XRRMonitorInfo* old = XRRGetMonitors(x_->display, x_->root, False, &count);
  for (int i = 0; i < count; ++i) {
    if (old[i].automatic == 0) XRRDeleteMonitor(x_->display, x_->root, old[i].name);
  }
  XRRFreeMonitors(old);
  SetMonitors(monitors);
  XUngrabServer(x_->display);
  XSync(x_->display, False);
}

void Desktop::ResizeScreen(int width, int height) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const std::string mode = size + "_resized";
  // Xvfb's modes have no timings; only their size counts.
  for (const std::vector<std::string>& argv :
       {std::vector<std::string>{"/usr/bin/xrandr", "--newmode", mode, "0", std::to_string(width),
                                 "0", "0", "0", std::to_string(height), "0", "0", "0"},
        {"/usr/bin/xrandr", "--addmode", "screen", mode},
        {"/usr/bin/xrandr", "--fb", size, "--output", "screen", "--mode", mode}}) {
    Child xrandr(ChildOptions{argv,
                              {"DISPLAY=" + displayName_, "PATH=/usr/bin:/bin"},
                              folder_.string(),
                              (folder_ / "xrandr.log").string()});
    if (xrandr.WaitExit(10s) != 0) {
      throw std::runtime_error("xrandr could not make the screen " + size + ", see xrandr.log");
    }
  }
  // Asked of the server: Xlib's own figures stay as they were at the start.
  Window root = 0;
  int x = 0;
  int y = 0;
  unsigned int w = 0;
  unsigned int h = 0;
  unsigned int border = 0;
  unsigned int depth = 0;
  XGetGeometry(x_->display, x_->root, &root, &x, &y, &w, &h, &border, &depth);
  if (w != static_cast<unsigned>(width) || h != static_cast<unsigned>(height)) {
    throw std::runtime_error("the screen did not become " + size);
  }
}

void Desktop::SetMonitors(const std::vector<MonitorLayout>& monitors) {
  XRRScreenResources* resources = XRRGetScreenResources(x_->display, x_->root);
  const RROutput output = resources->noutput > 0 ? resources->outputs[0] : 0;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    // The first one takes over the screen's only output; the others have none.
    const bool first = i == 0 && output != 0;
    XRRMonitorInfo* info = XRRAllocateMonitor(x_->display, first ? 1 : 0);
    const MonitorLayout& m = monitors[i];
    info->name = Intern(("M" + std::to_string(i)).c_str());
    info->primary = m.primary ? True : False;
    info->automatic = False;
    info->x = m.x;
    info->y = m.y;
    info->width = m.width;
    info->height = m.height;
    info->mwidth = m.width / 4;
    info->mheight = m.height / 4;
    if (first) info->outputs[0] = output;
    XRRSetMonitor(x_->display, x_->root, info);
    XRRFreeMonitors(info);
  }
  XRRFreeScreenResources(resources);
  int count = 0;
  XRRMonitorInfo* now = XRRGetMonitors(x_->display, x_->root, True, &count);
  XRRFreeMonitors(now);
  if (count != static_cast<int>(monitors.size())) {
    throw std::runtime_error("the monitors were not set up");
  }
}

// --- input ---

void Desktop::MovePointer(int x, int y) {
  pointer_->Move(x, y);
}

void Desktop::Press(int button) {
  pointer_->Press(button);
}

void Desktop::Release(int button) {
  pointer_->Release(button);
}

void Desktop::Click(int button) {
  pointer_->Click(button);
}

unsigned long Desktop::DoubleClick() {
  const unsigned long apart = pointer_->DoubleClick();
  // The program pairs presses by the server's clock, as it should: two that
  // came farther apart than it allows were no double-click.
  if (apart > platform::x11::ClickTracker::kMaxIntervalMs) {
    throw std::runtime_error("the two presses came " + std::to_string(apart) +
                             " ms apart by the server's clock: no double-click");
  }
  return apart;
}

void Desktop::Drag(int x, int y, int dx, int dy, int steps) {
  pointer_->Drag(x, y, dx, dy, steps);
}

void Desktop::Glide(int x, int y, int dx, int dy, int steps) {
  pointer_->Glide(x, y, dx, dy, steps);
}

// --- the window manager's view ---

unsigned long Desktop::Intern(const char* name) const {
  return XInternAtom(x_->display, name, False);
}

std::vector<long> Desktop::Longs(WindowId window, const char* property) const {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::vector<long> values;
  if (XGetWindowProperty(x_->display, window, Intern(property), 0, 1L << 20, False, AnyPropertyType,
                         &type, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    if (format == 32) {
      const long* longs = reinterpret_cast<const long*>(data);
      values.assign(longs, longs + count);
    }
    XFree(data);
  }
  return values;
}

bool Desktop::HasAtom(WindowId window, const char* property, const char* atom) const {
  const auto values = Longs(window, property);
  return std::find(values.begin(), values.end(), static_cast<long>(Intern(atom))) != values.end();
}

std::string Desktop::ClassOf(WindowId window) const {
  XClassHint hint{};
  if (XGetClassHint(x_->display, window, &hint) == 0) return {};
  std::string name = hint.res_class != nullptr ? hint.res_class : "";
  XFree(hint.res_name);
  XFree(hint.res_class);
  return name;
}

std::vector<WindowId> Desktop::ClientsOfClass(const std::string& name) const {
  std::vector<WindowId> found;
  for (const long id : Longs(x_->root, "_NET_CLIENT_LIST")) {
    const auto window = static_cast<WindowId>(id);
    if (ClassOf(window) == name) found.push_back(window);
  }
  return found;
}

std::vector<WindowId> Desktop::WindowsOfClass(const std::string& name) const {
  return manager_ == WindowManager::NoManager ? TopLevelsOfClass(name) : ClientsOfClass(name);
}

std::vector<WindowId> Desktop::Stacking() const {
  std::vector<WindowId> order;
  for (const long id : Longs(x_->root, "_NET_CLIENT_LIST_STACKING")) {
    order.push_back(static_cast<WindowId>(id));
  }
  return order;
}

platform::POINT Desktop::Position(WindowId window) const {
  int x = 0;
  int y = 0;
  Window child = 0;
  XTranslateCoordinates(x_->display, window, x_->root, 0, 0, &x, &y, &child);
  return {x, y};
}

platform::RECT Desktop::Rectangle(WindowId window) const {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(x_->display, window, &attributes) == 0) return {};
  const platform::POINT at = Position(window);
  // The border lies round the client area.
  const int border = attributes.border_width;
  return {at.x - border, at.y - border, at.x + attributes.width + border,
          at.y + attributes.height + border};
}

platform::RECT Desktop::OuterRectangle(WindowId window) const {
  Window outer = window;
  for (;;) {
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(x_->display, outer, &rootReturn, &parent, &children, &count) == 0) return {};
    if (children != nullptr) XFree(children);
    if (parent == x_->root || parent == 0) break;
    outer = parent;
  }
  return Rectangle(outer);
}

bool Desktop::Viewable(WindowId window) const {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(x_->display, window, &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

void Desktop::LoadResources(const std::string& resources) const {
  const auto file = folder_ / "resources";
  std::ofstream(file) << resources;
  // -nocpp: no C preprocessor needed, nor its way with the text.
  Child xrdb(ChildOptions{{"/usr/bin/xrdb", "-nocpp", "-merge", file.string()},
                          {"DISPLAY=" + displayName_, "PATH=/usr/bin:/bin"},
                          folder_.string(),
                          (folder_ / "xrdb.log").string()});
  if (xrdb.WaitExit(10s) != 0) {
    throw std::runtime_error("xrdb could not load " + file.string() + ", see xrdb.log");
  }
}

// --- shapes and pixels ---

platform::Image Desktop::Shape(WindowId window, ShapeKind kind) const {
  XWindowAttributes attributes{};
  XGetWindowAttributes(x_->display, window, &attributes);
  platform::Image in(attributes.width, attributes.height, 0);
  int count = 0;
  int ordering = 0;
  XRectangle* rectangles = XShapeGetRectangles(
      x_->display, window, kind == ShapeKind::Bounding ? ShapeBounding : ShapeInput, &count,
      &ordering);
  for (int i = 0; i < count; ++i) {
    const XRectangle& r = rectangles[i];
    for (int y = r.y; y < r.y + r.height; ++y) {
      for (int x = r.x; x < r.x + r.width; ++x) {
        if (in.Contains(x, y)) in.set(x, y, 1);
      }
    }
  }
  if (rectangles != nullptr) XFree(rectangles);
  return in;
}

platform::Image Desktop::Screenshot(int x, int y, int width, int height) const {
  platform::Image shot(width, height, 0xFFFFFFFF);
  const int left = std::max(x, 0);
  const int top = std::max(y, 0);
  const int right = std::min(x + width, XDisplayWidth(x_->display, XDefaultScreen(x_->display)));
  const int bottom = std::min(y + height, XDisplayHeight(x_->display, XDefaultScreen(x_->display)));
  if (left >= right || top >= bottom) return shot;
  XImage* image = XGetImage(x_->display, x_->root, left, top, static_cast<unsigned>(right - left),
                            static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
  if (image == nullptr) return shot;
  Visual* visual = XDefaultVisual(x_->display, XDefaultScreen(x_->display));
  const ScreenColours colours(visual->red_mask, visual->green_mask, visual->blue_mask);
  for (int py = top; py < bottom; ++py) {
    for (int px = left; px < right; ++px) {
      shot.set(px - x, py - y, colours.Unpack(XGetPixel(image, px - left, py - top)));
    }
  }
  XDestroyImage(image);
  return shot;
}

platform::Colour Desktop::PixelAt(int x, int y) const {
  return Screenshot(x, y, 1, 1).at(0, 0);
}

WindowId Desktop::OpenWindow(int x, int y, int width, int height, platform::Colour colour,
                             bool overrideRedirect) {
  XSetWindowAttributes attributes{};
  attributes.background_pixel = FormatOf(x_->display).Pack(colour);
  attributes.override_redirect = overrideRedirect ? True : False;
  const WindowId window = XCreateWindow(
      x_->display, x_->root, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
      CopyFromParent, InputOutput, nullptr, CWBackPixel | CWOverrideRedirect, &attributes);
  XSizeHints hints{};
  hints.flags = USPosition;
  XSetWMNormalHints(x_->display, window, &hints);
  XMapRaised(x_->display, window);
  XSync(x_->display, False);
  if (!WaitUntil([&] { return Viewable(window); })) throw std::runtime_error("window not shown");
  if (!overrideRedirect && manager_ != WindowManager::NoManager) {
    const auto managed = [&] {
      const auto clients = Longs(x_->root, "_NET_CLIENT_LIST");
      return std::find(clients.begin(), clients.end(), static_cast<long>(window)) != clients.end();
    };
    if (!WaitUntil(managed)) throw std::runtime_error("window not managed");
  }
  return window;
}

void Desktop::MoveWindow(WindowId window, int x, int y) {
  XMoveWindow(x_->display, window, x, y);
  XSync(x_->display, False);
}

void Desktop::Raise(WindowId window) {
  XRaiseWindow(x_->display, window);
  XSync(x_->display, False);
}

void Desktop::Close(WindowId window) {
  XDestroyWindow(x_->display, window);
  XSync(x_->display, False);
}

void Desktop::AskTheManager(WindowId window, const char* message, std::array<long, 5> data) {
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = window;
  request.xclient.message_type = Intern(message);
  request.xclient.format = 32;
  for (std::size_t i = 0; i < data.size(); ++i) request.xclient.data.l[i] = data[i];
  XSendEvent(x_->display, x_->root, False, SubstructureRedirectMask | SubstructureNotifyMask,
             &request);
  XSync(x_->display, False);
}

void Desktop::AskToClose(WindowId window) {
  // From a pager (source 2): obeyed at once.
  AskTheManager(window, "_NET_CLOSE_WINDOW", {CurrentTime, 2});
}

void Desktop::AskFullscreen(WindowId window) {
  // Add (1) the state, from an application (source 1).
  AskTheManager(window, "_NET_WM_STATE",
                {1, static_cast<long>(Intern("_NET_WM_STATE_FULLSCREEN")), 0, 1});
}

void Desktop::GrabServer() {
  XGrabServer(x_->display);
  XSync(x_->display, False);
}

void Desktop::UngrabServer() {
  XUngrabServer(x_->display);
  XSync(x_->display, False);
}

bool Desktop::PointerFree() {
  const int grabbed = XGrabPointer(x_->display, x_->root, False, 0, GrabModeAsync, GrabModeAsync,
                                   None, None, CurrentTime);
  if (grabbed != GrabSuccess) return false;
  XUngrabPointer(x_->display, CurrentTime);
  XSync(x_->display, False);
  return true;
}

void Desktop::SyncWindowManager() {
  // A window manager carries out a configure request for a window it does
  // not manage in turn with everything that came before. Twice: the first
  // answer may come before the events its earlier work produced.
  for (int round = 1; round <= 2; ++round) {
    const Window probe = XCreateSimpleWindow(x_->display, x_->root, 0, 0, 1, 1, 0, 0, 0);
    x_->probes.insert(probe);
    XMoveWindow(x_->display, probe, round, 0);
    XSync(x_->display, False);
    const bool answered = WaitUntil(
        [&] {
          Window rootReturn = 0;
          int x = 0;
          int y = 0;
          unsigned int width = 0;
          unsigned int height = 0;
          unsigned int border = 0;
          unsigned int depth = 0;
          return XGetGeometry(x_->display, probe, &rootReturn, &x, &y, &width, &height, &border,
                              &depth) != 0 &&
                 x == round;
        },
        10s);  // a manager that has just come up, on a loaded machine
    XDestroyWindow(x_->display, probe);
    XSync(x_->display, False);
    if (!answered) throw std::runtime_error("the window manager does not answer" + ManagerLogs());
  }
}

namespace {

// The window an event on the root's children is about.
Window Subject(const XEvent& event) {
  switch (event.type) {
    case CreateNotify:
      return event.xcreatewindow.window;
    case DestroyNotify:
      return event.xdestroywindow.window;
    case ConfigureNotify:
      return event.xconfigure.window;
    case MapNotify:
      return event.xmap.window;
    case UnmapNotify:
      return event.xunmap.window;
    case ReparentNotify:
      return event.xreparent.window;
    default:
      return event.xany.window;
  }
}

}  // namespace

void Desktop::WaitUntilQuiet() {
  // A connection of its own, so that the test's own event selection stays
  // as it is.
  Display* watch = XOpenDisplay(displayName_.c_str());
  if (watch == nullptr) throw std::runtime_error("cannot open the display");
  XSelectInput(watch, XDefaultRootWindow(watch), SubstructureNotifyMask | PropertyChangeMask);
  XSync(watch, True);
  // The root's properties that say what the manager did to windows (others
  // change on their own: KWin's clipboard keeps one busy).
  const std::set<Atom> watched = {Intern("_NET_ACTIVE_WINDOW"), Intern("_NET_CLIENT_LIST"),
                                  Intern("_NET_CLIENT_LIST_STACKING"),
                                  Intern("_NET_CURRENT_DESKTOP")};
  const auto end = std::chrono::steady_clock::now() + 10s;
  bool quiet = false;
  while (!quiet && std::chrono::steady_clock::now() < end) {
    SyncWindowManager();
    XSync(watch, False);
    quiet = true;
    while (XPending(watch) > 0) {
      XEvent event;
      XNextEvent(watch, &event);
      quiet = quiet && (event.type == PropertyNotify ? watched.count(event.xproperty.atom) == 0
                                                     : x_->probes.count(Subject(event)) == 1);
    }
  }
  XCloseDisplay(watch);
  if (!quiet) throw std::runtime_error("the window manager keeps changing windows");
}

WindowId Desktop::root() const {
  return x_->root;
}

WindowId Desktop::ActiveWindow() const {
  const auto active = Longs(x_->root, "_NET_ACTIVE_WINDOW");
  return active.empty() ? 0 : static_cast<WindowId>(active[0]);
}

WindowId Desktop::KeyboardFocus() const {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(x_->display, &focus, &revert);
  return focus;
}

void Desktop::SetKeyboardFocus(WindowId window) {
  XSetInputFocus(x_->display, window, RevertToParent, CurrentTime);
  XSync(x_->display, False);
}

bool Desktop::SwitchToWorkspace(int index) {
  const auto current = [&] {
    const auto values = Longs(x_->root, "_NET_CURRENT_DESKTOP");
    return values.empty() ? -1L : values[0];
  };
  const auto send = [&](const char* message, long value) {
    AskTheManager(x_->root, message, {value, CurrentTime});
  };
  if (manager_ == WindowManager::I3) {
    // i3 makes a workspace when it is first shown, and only by its command;
    // an i3 that has just replaced another manager may not take commands yet.
    const bool obeyed = WaitUntil(
        [&] {
          return I3Obeys({"workspace", "number", std::to_string(index + 1)});
        },
        10s);
    if (!obeyed) return false;
  } else {
    const auto count = Longs(x_->root, "_NET_NUMBER_OF_DESKTOPS");
    if (count.empty() || count[0] <= index) {
      send("_NET_NUMBER_OF_DESKTOPS", index + 1);
      WaitUntil([&] {
        const auto now = Longs(x_->root, "_NET_NUMBER_OF_DESKTOPS");
        return !now.empty() && now[0] > index;
      });
    }
    send("_NET_CURRENT_DESKTOP", index);
  }
  return WaitUntil([&] { return current() == index; });
}

void Desktop::FollowWindow(WindowId window) {
  Window outer = window;
  for (;;) {
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(x_->display, outer, &rootReturn, &parent, &children, &count) == 0) break;
    if (children != nullptr) XFree(children);
    if (parent == x_->root || parent == 0) break;
    outer = parent;
  }
  XSelectInput(x_->display, outer, StructureNotifyMask);
  XSync(x_->display, False);
  x_->followed = outer;
  x_->last = Position(window);
  const platform::POINT corner = Position(outer);
  x_->inside = {x_->last.x - corner.x, x_->last.y - corner.y};
}

platform::POINT Desktop::LastPosition() {
  XSync(x_->display, False);
  XEvent event;
  while (XCheckTypedWindowEvent(x_->display, x_->followed, ConfigureNotify, &event)) {
    const XConfigureEvent& e = event.xconfigure;
    x_->last = {e.x + e.border_width + x_->inside.x, e.y + e.border_width + x_->inside.y};
  }
  return x_->last;
}

void Desktop::WatchNewWindows() {
  XSelectInput(x_->display, x_->root, SubstructureNotifyMask);
  XSync(x_->display, True);  // what came before does not count
  x_->created = 0;
}

int Desktop::NewWindows() {
  XSync(x_->display, False);
  XEvent event;
  while (XCheckTypedWindowEvent(x_->display, x_->root, CreateNotify, &event)) ++x_->created;
  return x_->created;
}

void Desktop::StopServer() {
  // Our own connection goes first, cleanly: Xlib ends a process whose
  // connection breaks.
  pointer_.reset();
  XCloseDisplay(x_->display);
  x_->display = nullptr;
  server_->Kill();
}

bool Desktop::Alive() const {
  return x_->display != nullptr;
}

void Desktop::RunSimpleWindowManager(int dropped, std::chrono::milliseconds slowness) {
  Display* display = XOpenDisplay(displayName_.c_str());
  if (display == nullptr) throw std::runtime_error("cannot open the display");
  XSelectInput(display, XDefaultRootWindow(display), SubstructureRedirectMask);
  XSync(display, False);
  fakeManager_ = std::thread([this, display, dropped, slowness] {
    int ignored = 0;
    while (!stopFakeManager_) {
      while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapRequest) {
          if (ignored < dropped) {
            ++ignored;
          } else {
            XMapWindow(display, event.xmaprequest.window);
          }
        } else if (event.type == ConfigureRequest) {
          std::this_thread::sleep_for(slowness);
          const XConfigureRequestEvent& r = event.xconfigurerequest;
          XWindowChanges changes{r.x, r.y, r.width, r.height, r.border_width, r.above, r.detail};
          XConfigureWindow(display, r.window, static_cast<unsigned>(r.value_mask), &changes);
        }
      }
      XFlush(display);
      pollfd wait{XConnectionNumber(display), POLLIN, 0};
      ::poll(&wait, 1, 20);
    }
    XCloseDisplay(display);
  });
}

std::vector<WindowId> Desktop::TopLevelsOfClass(const std::string& name) const {
  std::vector<WindowId> found;
  Window rootReturn = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(x_->display, x_->root, &rootReturn, &parent, &children, &count) == 0) return found;
  for (unsigned int i = 0; i < count; ++i) {
    if (ClassOf(children[i]) == name) found.push_back(children[i]);
  }
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace tobbelin::test::x11
