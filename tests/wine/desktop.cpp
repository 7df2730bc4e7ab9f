/*
 * Builds a private X display for the Wine tests and acts on it. The constructor starts either Xvfb
 * or, for two monitors, the dummy-output Xorg, then opens one Xlib connection, puts an XTest
 * pointer on it, starts openbox and waits until it shows itself on the root window. Every later
 * method goes through that one connection, and most end with Sync so that the server has carried
 * out the request before the test looks. TearDown undoes the steps in reverse order, from the
 * destructor and from a failed constructor alike.
 */
#include "tests/wine/desktop.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

#include "tests/fixture/wait.h"
#include "tests/support/folders.h"

namespace tobbelin::test::wine {

namespace {

using std::chrono::milliseconds;

// Windows come and go while the tests look at them: a request about one that
// has just gone is not a failure.
int IgnoreErrors(::Display* /*display*/, ::XErrorEvent* /*error*/) {
  // Xlib ignores the handler's return value; a failed call then shows only in its own status,
  // which callers such as Collect and Unmanaged check.
  return 0;
}

std::string Lower(std::string text) {
  // Each byte goes through unsigned char, since std::tolower is undefined for negative values
  // other than EOF.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// `wanted` must already be lower case: only the hint's strings are lowered here, which is why
// VisibleWindows lowers its argument before the walk.
bool HasClass(::Display* display, ::Window window, const std::string& wanted) {
  ::XClassHint hint{};
  // Zero for a window without WM_CLASS or one that has gone; nothing was allocated then, so
  // returning at once frees nothing.
  if (::XGetClassHint(display, window, &hint) == 0) return false;
  const bool match = (hint.res_name != nullptr && Lower(hint.res_name) == wanted) ||
                     (hint.res_class != nullptr && Lower(hint.res_class) == wanted);
  // The strings are Xlib's and are freed only after the comparison above has used them.
  if (hint.res_name != nullptr) ::XFree(hint.res_name);
  if (hint.res_class != nullptr) ::XFree(hint.res_class);
  return match;
}

// Depth-first walk that appends matches in tree order, each parent before its descendants.
void Collect(::Display* display, ::Window parent, const std::string& wanted,
             std::vector<::Window>& found) {
  ::Window root = 0;
  ::Window up = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  // A window that vanished mid-walk fails here and its subtree is simply left out.
  if (::XQueryTree(display, parent, &root, &up, &children, &count) == 0) return;
  for (unsigned i = 0; i < count; ++i) {
    ::XWindowAttributes attributes{};
    if (::XGetWindowAttributes(display, children[i], &attributes) == 0) continue;
    // Skipping before the recursion costs nothing, because a child can only be viewable if every
    // ancestor is mapped.
    if (attributes.map_state != IsViewable) continue;
    if (HasClass(display, children[i], wanted)) found.push_back(children[i]);
    Collect(display, children[i], wanted, found);  // managed windows sit inside frames
  }
  if (children != nullptr) ::XFree(children);
}

// An EWMH window manager puts its check window's id on the root in this property; until then the
// property is absent, zero items come back, and this is false.
bool WindowManagerReady(::Display* display) {
  const ::Atom check = ::XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  ::Atom type = 0;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int status = ::XGetWindowProperty(display, ::XDefaultRootWindow(display), check, 0, 1,
                                          False, XA_WINDOW, &type, &format, &items, &after, &data);
  const bool ready = status == Success && items == 1;
  if (data != nullptr) ::XFree(data);
  return ready;
}

}  // namespace

// Only exactly 2 selects the dummy-output server; any other count, 0 and 3 included, gets one Xvfb
// of kWidth x kHeight.
Desktop::Desktop(int monitors) : folder_(FreshFolder("wine-desktop")) {
  try {
    if (monitors == 2) {
      outputs_ = std::make_unique<OutputsServer>(folder_);
      name_ = outputs_->DisplayName();
    } else {
      server_ = std::make_unique<Xvfb>(folder_, kWidth, kHeight);
      name_ = server_->DisplayName();
    }
    display_ = ::XOpenDisplay(name_.c_str());
    if (display_ == nullptr) throw std::runtime_error("cannot open display " + name_);
    ::XSetErrorHandler(&IgnoreErrors);
    pointer_ = std::make_unique<XTestPointer>(display_);
    windowManager_ = std::make_unique<Child>(ChildOptions{{"openbox"},
                                                          EnvironmentWith({{"DISPLAY", name_}}),
                                                          folder_.string(),
                                                          (folder_ / "openbox.log").string()});
    // Readiness is polled for up to 10 s.
    if (!WaitUntil([this] { return WindowManagerReady(display_); }, milliseconds(10000))) {
      throw std::runtime_error("openbox did not come up on " + name_);
    }
  } catch (...) {
    TearDown();  // no destructor runs for what never was
    throw;
  }
  // The root is painted only after openbox is up, and the Sync makes it kDesktopColour before the
  // constructor returns.
  const ::Window root = ::XDefaultRootWindow(display_);
  ::XSetWindowBackground(display_, root, kDesktopColour);
  ::XClearWindow(display_, root);
  Sync();
}

Desktop::~Desktop() {
  TearDown();
}

void Desktop::TearDown() {
  // The pointer goes first, since it was built on display_, and the connection is closed before
  // the server it talks to is stopped.
  pointer_.reset();
  if (display_ != nullptr) ::XCloseDisplay(display_);
  display_ = nullptr;
  windowManager_.reset();
  server_.reset();
  outputs_.reset();
  std::error_code ignored;
  // Errors are swallowed so that teardown in a destructor never throws.
  std::filesystem::remove_all(folder_, ignored);
}

std::string Desktop::ServerState() {
  // Only Xvfb can report its state; the dummy-output server gets a fixed description.
  return server_ ? server_->State() : "the X server " + name_ + " (Xorg's dummy outputs)";
}

void Desktop::ShowMonitors(int count) {
  // Calling this on a one-monitor desktop throws rather than doing nothing.
  if (!outputs_) throw std::runtime_error("a desktop of one monitor");
  outputs_->Show(count);
  Sync();
}

void Desktop::Sync() {
  ::XSync(display_, False);
}

::Window Desktop::OpenPlainWindow(Rect where, std::uint32_t rgb) {
  const ::Window root = ::XDefaultRootWindow(display_);
  ::XSetWindowAttributes attributes{};
  attributes.background_pixel = rgb;
  attributes.event_mask = StructureNotifyMask;
  const ::Window window =
      ::XCreateWindow(display_, root, where.x, where.y, static_cast<unsigned>(where.width),
                      static_cast<unsigned>(where.height), 0, CopyFromParent, InputOutput, nullptr,
                      CWBackPixel | CWEventMask, &attributes);
  // Where we asked, not where the window manager would like it.
  ::XSizeHints hints{};
  // User-specified position and size are the hints that keep the window manager from placing the
  // window itself.
  hints.flags = USPosition | USSize;
  hints.x = where.x;
  hints.y = where.y;
  hints.width = where.width;
  hints.height = where.height;
  ::XSetWMNormalHints(display_, window, &hints);
  ::XClassHint classHint{};
  // XSetClassHint stores the strings in a property, so the local string only has to outlive that
  // call.
  std::string name = "plain";
  classHint.res_name = name.data();
  classHint.res_class = name.data();
  ::XSetClassHint(display_, window, &classHint);
  // No frame: the window shows its colour exactly where it was put.
  const ::Atom motif = ::XInternAtom(display_, "_MOTIF_WM_HINTS", False);
  const long noDecorations[5] = {2, 0, 0, 0, 0};  // flags: decorations; decorations: none
  ::XChangeProperty(display_, window, motif, motif, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(noDecorations), 5);
  ::XMapWindow(display_, window);
  Sync();
  // Focus can only go to a viewable window, so mapping is awaited first, for up to 5 s.
  WaitUntil(
      [&] {
        ::XWindowAttributes now{};
        return ::XGetWindowAttributes(display_, window, &now) != 0 && now.map_state == IsViewable;
      },
      milliseconds(5000));
  WaitUntil(
      [&] {
        ::XSetInputFocus(display_, window, RevertToParent, CurrentTime);
        Sync();
        return Focus() == window;
      },
      milliseconds(5000));
  return window;
}

void Desktop::ClosePlainWindow(::Window window) {
  ::XDestroyWindow(display_, window);
  Sync();
}

void Desktop::Raise(::Window window) {
  ::XRaiseWindow(display_, window);
  Sync();
}

::Window Desktop::Focus() {
  ::Window focus = 0;
  int revert = 0;
  ::XGetInputFocus(display_, &focus, &revert);
  return focus;
}

std::vector<::Window> Desktop::VisibleWindows(const std::string& wmClass) {
  std::vector<::Window> found;
  // Lowering here matches HasClass, which lowers the hint's strings, so the match ignores letter
  // case on both sides.
  Collect(display_, ::XDefaultRootWindow(display_), Lower(wmClass), found);
  return found;
}

bool Desktop::Unmanaged(::Window window) {
  ::XWindowAttributes attributes{};
  // False also for a window that has gone, because the failed query returns 0.
  return ::XGetWindowAttributes(display_, window, &attributes) != 0 &&
         attributes.override_redirect == True;
}

Rect Desktop::Geometry(::Window window) {
  ::XWindowAttributes attributes{};
  ::XGetWindowAttributes(display_, window, &attributes);
  int x = 0;
  int y = 0;
  ::Window child = 0;
  ::XTranslateCoordinates(display_, window, ::XDefaultRootWindow(display_), 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

Pixels Desktop::Grab(Rect area) {
  Pixels pixels;
  ::XImage* image = ::XGetImage(display_, ::XDefaultRootWindow(display_), area.x, area.y,
                                static_cast<unsigned>(area.width),
                                static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
  // If the read fails, for example for an area off the screen, the Pixels stay empty, with width
  // 0, so at() returns kNone everywhere.
  if (image == nullptr) return pixels;
  pixels.width = area.width;
  pixels.height = area.height;
  pixels.rgb.reserve(static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height));
  // Rows are pushed in order, row-major, which is the y * width + x layout Pixels::at reads.
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      // The mask keeps 0xRRGGBB and drops any bits above the 24 colour bits.
      pixels.rgb.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
    }
  }
  XDestroyImage(image);
  return pixels;
}

void Desktop::SaveScreen(const std::string& path) {
  // ImageMagick's import writes the root window to `path` on this display, with up to 10 s to
  // finish.
  RunToEnd({{"/usr/bin/import", "-display", name_, "-window", "root", path},
            EnvironmentWith({}),
            "",
            ""},
           milliseconds(10000));
}

void Desktop::MovePointer(int x, int y) {
  // These button and pointer methods only forward to the XTestPointer made in the constructor.
  pointer_->Move(x, y);
}

void Desktop::Press(int button) {
  pointer_->Press(button);
}

void Desktop::Release(int button) {
  pointer_->Release(button);
}

void Desktop::ReleaseAll() {
  pointer_->ReleaseAll();
}

void Desktop::Click(int button) {
  pointer_->Click(button);
}

void Desktop::DoubleClick(int button) {
  pointer_->DoubleClick(button);
}

}  // namespace tobbelin::test::wine
