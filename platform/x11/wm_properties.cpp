#include "platform/x11/wm_properties.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "platform/drawing/icon.h"

namespace platform::x11 {

namespace {

// _NET_WM_DESKTOP's value for every workspace.
constexpr long kAllDesktops = 0xFFFFFFFFL;

// Format-32 properties travel as arrays of C long, whatever its width.
void SetLongs(Display* display, Window window, Atom property, Atom type,
              const std::vector<long>& values) {
  XChangeProperty(display, window, property, type, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(values.data()),
                  static_cast<int>(values.size()));
}

void SetIcon(Display* display, Window window, const Atoms& atoms,
             std::span<const std::uint8_t> ico) {
  if (ico.empty()) return;
  // Every size, one after the other: the window manager picks the one it needs.
  const std::vector<IconImage> icons = DecodeIco(ico);
  std::size_t size = 0;
  for (const IconImage& icon : icons) size += 2 + icon.argb.size();
  std::vector<long> data;
  data.reserve(size);  // no larger: it is the biggest thing made at start
  for (const IconImage& icon : icons) {
    data.push_back(icon.width);
    data.push_back(icon.height);
    for (const std::uint32_t pixel : icon.argb) data.push_back(static_cast<long>(pixel));
  }
  if (data.empty()) return;
  SetLongs(display, window, atoms.netWmIcon, XA_CARDINAL, data);
}

}  // namespace

Atoms InternAtoms(Display* display) {
  Atoms atoms;
  constexpr std::size_t kCount = 24;
  const std::string compositingManager = "_NET_WM_CM_S" + std::to_string(XDefaultScreen(display));
  const std::array<std::pair<const char*, Atom*>, kCount> table = {{
      {"WM_PROTOCOLS", &atoms.wmProtocols},
      {"WM_DELETE_WINDOW", &atoms.wmDeleteWindow},
      {"WM_TAKE_FOCUS", &atoms.wmTakeFocus},
      {"WM_STATE", &atoms.wmState},
      {"MANAGER", &atoms.manager},
      {"WM_S0", &atoms.wmS0},
      {"_NET_SUPPORTING_WM_CHECK", &atoms.netSupportingWmCheck},
      {"_NET_WM_STATE", &atoms.netWmState},
      {"_NET_WM_STATE_ABOVE", &atoms.netWmStateAbove},
      {"_NET_WM_STATE_STICKY", &atoms.netWmStateSticky},
      {"_NET_WM_STATE_SKIP_TASKBAR", &atoms.netWmStateSkipTaskbar},
      {"_NET_WM_STATE_SKIP_PAGER", &atoms.netWmStateSkipPager},
      {"_NET_WM_DESKTOP", &atoms.netWmDesktop},
      {"_NET_WM_WINDOW_TYPE", &atoms.netWmWindowType},
      {"_NET_WM_WINDOW_TYPE_UTILITY", &atoms.netWmWindowTypeUtility},
      {"_GTK_FRAME_EXTENTS", &atoms.gtkFrameExtents},
      {"_NET_WM_ICON", &atoms.netWmIcon},
      {"_NET_WM_NAME", &atoms.netWmName},
      {"_NET_WM_PID", &atoms.netWmPid},
      {"_NET_WM_USER_TIME", &atoms.netWmUserTime},
      {"UTF8_STRING", &atoms.utf8String},
      {"_MOTIF_WM_HINTS", &atoms.motifWmHints},
      {"WM_LOCALE_NAME", &atoms.wmLocaleName},
      {compositingManager.c_str(), &atoms.netWmCm},
  }};
  std::array<char*, kCount> names{};
  std::array<Atom, kCount> values{};
  for (std::size_t i = 0; i < kCount; ++i) names[i] = const_cast<char*>(table[i].first);
  XInternAtoms(display, names.data(), static_cast<int>(kCount), False, values.data());
  for (std::size_t i = 0; i < kCount; ++i) *table[i].second = values[i];
  return atoms;
}

FocusRefusal FocusRefusalFor(const std::string& windowManager) {
  return windowManager == "i3" ? FocusRefusal::DeclinedTakeFocus : FocusRefusal::HintOnly;
}

void SetPositionHints(Display* display, Window window, POINT root, int width, int height) {
  XSizeHints hints{};
  hints.flags = USPosition | PSize | PMinSize | PMaxSize | PWinGravity;
  hints.x = root.x;
  hints.y = root.y;
  hints.width = hints.min_width = hints.max_width = width;
  hints.height = hints.min_height = hints.max_height = height;
  // The position names the client area's corner, whatever frame a window
  // manager adds, so a saved position comes back exactly.
  hints.win_gravity = StaticGravity;
  XSetWMNormalHints(display, window, &hints);
}

void DescribeWindow(Display* display, Window window, const Atoms& atoms, const WindowDesign& design,
                    POINT root, FocusRefusal refusal) {
  std::string title = design.title;
  std::string className = design.className.empty() ? std::string("tobbelin") : design.className;
  char* titles[] = {title.data()};
  XTextProperty name{};
  XStringListToTextProperty(titles, 1, &name);

  XWMHints wmHints{};
  // Never given the input focus: clicking it leaves the focus where it was.
  wmHints.flags = InputHint | StateHint;
  wmHints.input = False;
  wmHints.initial_state = NormalState;

  XClassHint classHint{};
  classHint.res_name = className.data();
  classHint.res_class = className.data();

  XSetWMProperties(display, window, &name, &name, nullptr, 0, nullptr, &wmHints, &classHint);
  XFree(name.value);
  SetPositionHints(display, window, root, design.width, design.height);
  XChangeProperty(display, window, atoms.netWmName, atoms.utf8String, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()),
                  static_cast<int>(title.size()));

  std::vector<Atom> protocols = {atoms.wmDeleteWindow};
  if (refusal == FocusRefusal::DeclinedTakeFocus) {
    // Never answered: the focus stays where it was. And a user time of 0
    // keeps such a manager from making it its active window when it appears.
    protocols.push_back(atoms.wmTakeFocus);
    SetLongs(display, window, atoms.netWmUserTime, XA_CARDINAL, {0});
  }
  XSetWMProtocols(display, window, protocols.data(), static_cast<int>(protocols.size()));
  // A utility window: no manager here gives it a title bar (some do to a
  // normal one, whatever the Motif hints say), all of them float it.
  SetLongs(display, window, atoms.netWmWindowType, XA_ATOM,
           {static_cast<long>(atoms.netWmWindowTypeUtility)});
  SetLongs(display, window, atoms.netWmPid, XA_CARDINAL, {static_cast<long>(::getpid())});
  // On every workspace, as a tool window is on every virtual desktop.
  SetLongs(display, window, atoms.netWmDesktop, XA_CARDINAL, {kAllDesktops});
  if (design.borderless) {
    // flags: decorations given; decorations: none.
    SetLongs(display, window, atoms.motifWmHints, atoms.motifWmHints, {2, 0, 0, 0, 0});
    // It draws all of itself, to its very edge: compositing managers that put a
    // shadow round other windows (mutter does, following the shape) leave
    // such a window as it is.
    SetLongs(display, window, atoms.gtkFrameExtents, XA_CARDINAL, {0, 0, 0, 0});
  }
  SetInitialState(display, window, atoms, design.taskbarButton, false);
  SetIcon(display, window, atoms, design.icon);
}

void SetInitialState(Display* display, Window window, const Atoms& atoms, bool taskbarButton,
                     bool above) {
  std::vector<long> states;
  if (!taskbarButton) {
    states.push_back(static_cast<long>(atoms.netWmStateSkipTaskbar));
    states.push_back(static_cast<long>(atoms.netWmStateSkipPager));
  }
  states.push_back(static_cast<long>(atoms.netWmStateSticky));
  if (above) states.push_back(static_cast<long>(atoms.netWmStateAbove));
  SetLongs(display, window, atoms.netWmState, XA_ATOM, states);
}

namespace {

// A request to the window manager about a window it manages (the EWMH's way
// once the window is mapped): `message` with up to four values.
void AskManager(Display* display, Window root, Window window, Atom message,
                const std::array<long, 4>& values) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = message;
  event.xclient.format = 32;
  for (std::size_t i = 0; i < values.size(); ++i) event.xclient.data.l[i] = values[i];
  XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

constexpr long kAdd = 1;
constexpr long kFromApplication = 1;

}  // namespace

void RequestAbove(Display* display, Window root, Window window, const Atoms& atoms) {
  AskManager(display, root, window, atoms.netWmState,
             {kAdd, static_cast<long>(atoms.netWmStateAbove), 0, kFromApplication});
  // Without a window manager, nobody handles the message: raise it directly.
  XRaiseWindow(display, window);
}

void SetUnmanagedState(Display* display, Window window, const Atoms& atoms, bool taskbarButton) {
  SetInitialState(display, window, atoms, taskbarButton, true);
  SetLongs(display, window, atoms.netWmDesktop, XA_CARDINAL, {kAllDesktops});
}

}  // namespace platform::x11
