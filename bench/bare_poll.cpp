// The yardstick for an idle companion: the cheapest honest program that does
// the same job with plain Xlib. A borderless 277 x 220 window at the top
// centre of the screen that every 70 ms asks where the pointer is and draws
// two eyes on white with XFillArc: both eyeballs (radius 9), then both pupils
// (radius 5), each pupil 4 pixels from its eye's centre towards the pointer.
// It reads the connection only when the server has sent something, and asks
// for its own position only when the window manager moves it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 277;
constexpr int kHeight = 220;
constexpr int kEyeX[2] = {94, 180};
constexpr int kEyeY = 68;
constexpr int kEyeballRadius = 9;
constexpr int kPupilRadius = 5;
constexpr double kPupilOffset = 4;
constexpr auto kTick = std::chrono::milliseconds(70);

struct Eyes {
  Display* display;
  Window window;
  GC eyeball;
  GC pupil;
  int rootX = 0;  // the window's position on the root
  int rootY = 0;
  int pointerX = 0;  // where the pointer was at the last tick
  int pointerY = 0;
};

void FillCircle(const Eyes& eyes, GC gc, double x, double y, int radius) {
  XFillArc(eyes.display, eyes.window, gc, static_cast<int>(std::lround(x)) - radius,
           static_cast<int>(std::lround(y)) - radius, 2 * radius, 2 * radius, 0, 360 * 64);
}

void Draw(const Eyes& eyes) {
  for (const int x : kEyeX) FillCircle(eyes, eyes.eyeball, x, kEyeY, kEyeballRadius);
  for (const int x : kEyeX) {
    const double dx = eyes.rootX + x - eyes.pointerX;
    const double dy = eyes.rootY + kEyeY - eyes.pointerY;
    double distance = std::sqrt(dx * dx + dy * dy);
    if (distance == 0) distance = 1;
    FillCircle(eyes, eyes.pupil, x - kPupilOffset * dx / distance,
               kEyeY - kPupilOffset * dy / distance, kPupilRadius);
  }
}

void Tick(Eyes& eyes) {
  Window root = 0;
  Window child = 0;
  int windowX = 0;
  int windowY = 0;
  unsigned mask = 0;
  XQueryPointer(eyes.display, DefaultRootWindow(eyes.display), &root, &child, &eyes.pointerX,
                &eyes.pointerY, &windowX, &windowY, &mask);
  Draw(eyes);
  XFlush(eyes.display);
}

void FindPosition(Eyes& eyes) {
  Window child = 0;
  XTranslateCoordinates(eyes.display, eyes.window, DefaultRootWindow(eyes.display), 0, 0,
                        &eyes.rootX, &eyes.rootY, &child);
}

GC MakeGc(Display* display, Window window, unsigned short red, unsigned short green,
          unsigned short blue) {
  const int screen = DefaultScreen(display);
  XColor colour{};
  colour.red = red;
  colour.green = green;
  colour.blue = blue;
  XAllocColor(display, DefaultColormap(display, screen), &colour);
  XGCValues values{};
  values.foreground = colour.pixel;
  values.graphics_exposures = False;
  return XCreateGC(display, window, GCForeground | GCGraphicsExposures, &values);
}

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "bare_poll: no X display\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = WhitePixel(display, screen);
  attributes.event_mask = ExposureMask | StructureNotifyMask;
  const Window window = XCreateWindow(display, RootWindow(display, screen),
                                      (DisplayWidth(display, screen) - kWidth) / 2, 0, kWidth,
                                      kHeight, 0, CopyFromParent, InputOutput, CopyFromParent,
                                      CWBackPixel | CWEventMask, &attributes);
  // No frame: flags = decorations given, decorations = none.
  const long noDecorations[5] = {2, 0, 0, 0, 0};
  const Atom motifHints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  XChangeProperty(display, window, motifHints, motifHints, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(noDecorations), 5);
  XSizeHints hints{};
  hints.flags = USPosition | PPosition;  // where it was made, not where the manager would put it
  XSetWMNormalHints(display, window, &hints);
  XStoreName(display, window, "bare poll");
  XMapWindow(display, window);

  Eyes eyes{display, window, MakeGc(display, window, 0xFFFF, 0xC0C0, 0x8080),
            MakeGc(display, window, 0, 0, 0)};
  const int fd = ConnectionNumber(display);
  auto next = Clock::now() + kTick;
  for (;;) {
    while (XQLength(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == ConfigureNotify && event.xconfigure.send_event) {
        // The window manager moved the frame: these are root coordinates.
        eyes.rootX = event.xconfigure.x;
        eyes.rootY = event.xconfigure.y;
      } else if (event.type == ConfigureNotify || event.type == MapNotify ||
                 event.type == ReparentNotify) {
        FindPosition(eyes);
      } else if (event.type == Expose && event.xexpose.count == 0) {
        Draw(eyes);
      }
    }
    const auto now = Clock::now();
    if (now >= next) {
      Tick(eyes);
      next += kTick;
      if (next <= now) next = now + kTick;
      continue;
    }
    XFlush(display);
    pollfd wait{fd, POLLIN, 0};
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
    if (poll(&wait, 1, static_cast<int>(ms)) > 0) XEventsQueued(display, QueuedAfterReading);
  }
}
