// Under XWayland, in headless GNOME Shell and KWin sessions of the Wayland
// tests: what the compositor spends while the pointer is still, with the
// program running and without it (phases taking turns in one session, so
// each figure has its reference beside it), and how soon the eyes turn after
// the pointer moves, over the bare desktop and over the head itself.
//   wayland_bench [--seconds S] [--pairs P] [--moves N] [gnome] [kwin]
// Needs root, like the tests (tests/wayland/run-gnome.sh, run-kwin.sh).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <systemd/sd-bus.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/desktop_kit.h"
#include "tests/fixture/companion.h"
#include "tests/wayland/session.h"
#include "tests/x11/picture.h"
#include "watcher/eye_maths.h"

namespace {

using tobbelin::test::Companion;
using tobbelin::test::wayland::Compositor;
using tobbelin::test::wayland::Session;
using namespace std::chrono_literals;

constexpr platform::POINT kCorner{500, 300};  // the head's, on a 1280 x 800 monitor

pid_t OwnerPid(sd_bus* bus, const char* name) {
  sd_bus_message* reply = nullptr;
  std::uint32_t pid = 0;
  if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "GetConnectionUnixProcessID", nullptr, &reply, "s",
                         name) >= 0) {
    sd_bus_message_read(reply, "u", &pid);
  }
  sd_bus_message_unref(reply);
  return static_cast<pid_t>(pid);
}

// Both eyes as the program last drew them, read from its window itself.
std::vector<unsigned long> Eyes(Display* display, Window window) {
  std::vector<unsigned long> pixels;
  for (const platform::POINT eye : {watcher::kLeftEyeCentre, watcher::kRightEyeCentre}) {
    XImage* image = XGetImage(display, window, eye.x - 8, eye.y - 8, 17, 17, AllPlanes, ZPixmap);
    if (image == nullptr) return {};
    for (int y = 0; y < 17; ++y) {
      for (int x = 0; x < 17; ++x) pixels.push_back(XGetPixel(image, x, y));
    }
    XDestroyImage(image);
  }
  return pixels;
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

// Seconds from each move between `a` and `b` until the eyes are drawn anew.
std::vector<double> TurnTimes(Session& session, Display* display, Window window, platform::POINT a,
                              platform::POINT b, int moves) {
  std::vector<double> times;
  session.MovePointer(a.x, a.y);
  for (int i = 0; i < moves; ++i) {
    const platform::POINT to = i % 2 == 0 ? b : a;
    // Settled (several ticks since the last move), and at another point of
    // the tick each time: spread over its 70 ms.
    std::this_thread::sleep_for(300ms + std::chrono::milliseconds(i * 37 % 70));
    const std::vector<unsigned long> before = Eyes(display, window);
    const auto start = bench::Clock::now();
    session.MovePointer(to.x, to.y);
    while (bench::Clock::now() - start < 2s) {
      if (Eyes(display, window) != before) {
        times.push_back(std::chrono::duration<double>(bench::Clock::now() - start).count());
        break;
      }
      std::this_thread::sleep_for(1ms);
    }
  }
  return times;
}

void PrintTimes(const char* desk, const char* where, const std::vector<double>& times, int moves) {
  std::printf(
      "%-5s eyes turned after a move, %-12s median %.3f s, 90th percentile %.3f s, "
      "%zu of %d moves\n",
      desk, where, Percentile(times, 0.5), Percentile(times, 0.9), times.size(), moves);
}

void Run(Compositor compositor, double seconds, int pairs, int moves) {
  const char* desk = compositor == Compositor::Gnome ? "gnome" : "kwin";
  Session session({std::string("bench-") + desk, compositor, {{1280, 800}}, true});
  session.OpenNativeWindow(100, 100);
  const pid_t shell =
      OwnerPid(session.Bus(), compositor == Compositor::Gnome ? "org.gnome.Shell" : "org.kde.KWin");
  Display* display = XOpenDisplay(session.Get("DISPLAY").c_str());
  if (shell <= 0 || display == nullptr) {
    std::printf("%s: no compositor process or X display\n", desk);
    return;
  }
  const int eyeY = kCorner.y + watcher::kLeftEyeCentre.y;
  session.MovePointer(100, eyeY);  // over the native window, where only the helper sees it

  std::vector<double> without;
  std::vector<double> with;
  std::vector<double> program;
  std::this_thread::sleep_for(3s);  // the shell's own start is not what is measured
  for (int pair = 0; pair < pairs; ++pair) {
    std::this_thread::sleep_for(1s);
    double before = bench::CpuSeconds(shell);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    without.push_back((bench::CpuSeconds(shell) - before) / seconds * 100);

    Companion companion(session.ClientEnvironment(), true);
    companion.PlaceAt(kCorner.x, kCorner.y);
    tobbelin::test::Child& run = companion.Start();
    if (session.WaitForX11Client("tobbelin") == 0) {
      std::printf("%s: the program did not come up: %s\n", desk, companion.Output().c_str());
      return;
    }
    std::this_thread::sleep_for(1s);  // its start is not what is measured
    before = bench::CpuSeconds(shell);
    const double programBefore = bench::CpuSeconds(run.pid());
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    with.push_back((bench::CpuSeconds(shell) - before) / seconds * 100);
    program.push_back((bench::CpuSeconds(run.pid()) - programBefore) / seconds * 100);
  }
  double meanWithout = 0;
  double meanWith = 0;
  for (int i = 0; i < pairs; ++i) {
    std::printf(
        "%-5s pointer still, pair %d: compositor %.3f %% of a core without the program, "
        "%.3f %% with it (the program %.3f %%)\n",
        desk, i + 1, without[static_cast<std::size_t>(i)], with[static_cast<std::size_t>(i)],
        program[static_cast<std::size_t>(i)]);
    meanWithout += without[static_cast<std::size_t>(i)] / pairs;
    meanWith += with[static_cast<std::size_t>(i)] / pairs;
  }
  std::printf(
      "%-5s pointer still, mean of %d pairs of %.0f s: compositor %.3f %% without, "
      "%.3f %% with: %.2fx (goal: at most 1.1x)\n",
      desk, pairs, seconds, meanWithout, meanWith, meanWithout > 0 ? meanWith / meanWithout : 0.0);

  Companion companion(session.ClientEnvironment(), true);
  companion.PlaceAt(kCorner.x, kCorner.y);
  companion.Start();
  const Window window = session.WaitForX11Client("tobbelin");
  if (window == 0) return;
  // Left and right of both eyes: on the bare desktop, and on the head.
  const platform::POINT leftEye = watcher::kLeftEyeCentre;
  const platform::POINT rightEye = watcher::kRightEyeCentre;
  const platform::Image shape = tobbelin::test::x11::ExpectedShape();
  const platform::POINT headLeft{leftEye.x - 14, leftEye.y};
  const platform::POINT headRight{rightEye.x + 14, rightEye.y};
  if (shape.at(headLeft.x, headLeft.y) == 0 || shape.at(headRight.x, headRight.y) == 0)
    std::printf("%s: the places on the head are off it\n", desk);
  PrintTimes(desk,
             "desktop:", TurnTimes(session, display, window, {1200, eyeY}, {100, eyeY}, moves),
             moves);
  PrintTimes(desk, "on the head:",
             TurnTimes(session, display, window, {kCorner.x + headLeft.x, kCorner.y + headLeft.y},
                       {kCorner.x + headRight.x, kCorner.y + headRight.y}, moves),
             moves);
  std::printf("%-5s (one tick is 0.070 s)\n", desk);
  XCloseDisplay(display);
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 30;
  int pairs = 4;
  int moves = 20;
  std::vector<Compositor> desks;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seconds" && i + 1 < argc) {
      seconds = std::stod(argv[++i]);
    } else if (arg == "--pairs" && i + 1 < argc) {
      pairs = std::stoi(argv[++i]);
    } else if (arg == "--moves" && i + 1 < argc) {
      moves = std::stoi(argv[++i]);
    } else if (arg == "gnome") {
      desks.push_back(Compositor::Gnome);
    } else if (arg == "kwin") {
      desks.push_back(Compositor::Kwin);
    } else {
      std::fprintf(stderr, "usage: %s [--seconds S] [--pairs P] [--moves N] [gnome] [kwin]\n",
                   argv[0]);
      return 2;
    }
  }
  if (desks.empty()) desks = {Compositor::Gnome, Compositor::Kwin};
  for (const Compositor desk : desks) Run(desk, seconds, pairs, moves);
  return 0;
}
