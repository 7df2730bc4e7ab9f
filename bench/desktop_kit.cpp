/*
 * Starts a program, waits for its first top-level window to be mapped, drives the pointer or idles
 * for a measured phase, reads the process's CPU time and memory from /proc, and ends it.
 * WatchNewWindows must come before Spawn so that the program's CreateNotify is not missed, and
 * WaitForNewWindow stops watching the root again afterwards. Median turns the repeated figures
 * into one.
 */
#include "bench/desktop_kit.h"

#include <X11/extensions/XTest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <thread>

namespace bench {

bool ParseProgram(const std::string& arg, Program& program) {
  // Splits at the first '=', so the command may hold more: "a=x=1" gives the name "a" and the
  // command "x=1".
  const auto eq = arg.find('=');
  if (eq == std::string::npos) return false;
  program = {arg.substr(0, eq), arg.substr(eq + 1)};
  return true;
}

pid_t Spawn(const std::string& command) {
  // A program named by its path alone starts as it is: a shell in between
  // would add its own start to every start that is timed. posix_spawn, as a
  // launcher starts programs: no copy of this process's memory map first.
  const bool plain = command.find_first_of(" \t'\"\\$;&|<>()*?") == std::string::npos;
  // exec makes the shell replace itself, so the returned pid is the program's own.
  const std::string line = "exec " + command;
  std::vector<char*> argv;
  if (plain) {
    argv = {const_cast<char*>(command.c_str()), nullptr};
  } else {
    argv = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(line.c_str()),
            nullptr};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only standard output is discarded; standard error still reaches the terminal.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, plain ? command.c_str() : "/bin/sh", &actions, nullptr, argv.data(),
                  environ) != 0) {
    pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

void Stop(pid_t pid) {
  kill(pid, SIGTERM);
  // 500 checks of 10 ms allow about 5 s before SIGKILL.
  for (int i = 0; i < 500; ++i) {  // a program under valgrind takes a while
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

void WatchNewWindows(Display* display) {
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  // Discarding the queued events means only windows made after this call are seen.
  XSync(display, True);
}

Window WaitForNewWindow(Display* display, double timeoutSeconds) {
  const Window root = DefaultRootWindow(display);
  const auto end = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
  Window first = None;
  bool mapped = false;
  while (!mapped && Clock::now() < end) {
    while (!mapped && XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
        // The program's own window comes first; a window manager frames it
        // only once it asks to be mapped.
        const Window w = event.xcreatewindow.window;
        if (first == None) first = w;
        XWindowAttributes attributes;
        // The window may already be mapped by the time its CreateNotify is read, so its state is
        // asked for; override-redirect windows such as menus do not count.
        mapped = XGetWindowAttributes(display, w, &attributes) &&
                 attributes.map_state != IsUnmapped && !attributes.override_redirect;
      } else if (event.type == MapNotify && !event.xmap.override_redirect) {
        mapped = true;
      }
    }
    if (mapped) break;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    // A 1 ms timeout keeps the deadline check running while the server is quiet.
    poll(&fd, 1, 1);
  }
  // Deselecting and discarding leaves no stale events for the next start.
  XSelectInput(display, root, NoEventMask);
  XSync(display, True);
  return mapped ? first : None;
}

void Wait(double seconds, const std::function<bool()>& done) {
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(seconds));
  while (Clock::now() < end) {
    if (done && done()) return;
    // Sleeping no longer than the time left keeps Wait from overshooting its end.
    std::this_thread::sleep_for(
        std::min<Clock::duration>(std::chrono::milliseconds(10), end - Clock::now()));
  }
}

void CirclePointer(Display* display, double seconds, const std::function<bool()>& done) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  double angle = 0;
  while (Clock::now() < end) {
    if (done && done()) return;
    // Steps of 6 pixels, turning 0.08 rad every 10 ms, close a full circle in about 79 steps,
    // about 0.8 s.
    const int dx = static_cast<int>(std::lround(6 * std::cos(angle)));
    const int dy = static_cast<int>(std::lround(6 * std::sin(angle)));
    XTestFakeRelativeMotionEvent(display, dx, dy, CurrentTime);
    XFlush(display);
    angle += 0.08;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void ParkPointer(Display* display) {
  // Left of and below the window placed at the top centre, and the circle
  // CirclePointer draws from here stays clear of it.
  XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, 600, 500);
  XSync(display, False);
}

double CpuSeconds(pid_t pid) {
  // The first field of schedstat is the time spent on the CPU in nanoseconds; a missing file
  // leaves the result at 0.
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = 0;
  in >> ns;
  return ns / 1e9;
}

double PeakRssMiB(pid_t pid) {
  const long kib = StatusNumber(pid, "VmHWM:");
  // VmHWM is in kB; a missing line (-1) is reported as 0.
  return kib < 0 ? 0 : static_cast<double>(kib) / 1024.0;
}

long StatusNumber(pid_t pid, const char* key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  const std::string prefix = key;
  for (std::string line; std::getline(in, line);) {
    // stol skips the spaces after the key and stops at " kB".
    if (line.starts_with(prefix)) return std::stol(line.substr(prefix.size()));
  }
  return -1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  // {3,1,2} gives 2; {4,1,3,2} gives (2+3)/2 = 2.5; an empty list gives 0.
  return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

}  // namespace bench
