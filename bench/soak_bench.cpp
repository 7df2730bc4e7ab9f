// A long run: the companion for many ticks with the pointer moving all the
// while, and what it holds at the start and at the end: resident memory,
// open files, its resources in the X server (X-Resource), and its CPU per
// thousand ticks. A program that lives for days must hold all of them flat.
//   soak_bench --program PATH [--ticks N] [--speed S] [--window W]
// The ticks are counted as the X server sees them: the program's pointer
// queries (RECORD). With --speed above 1 the program runs under libfaketime,
// its clock and its waits S times as fast, so that it ticks faster than
// real time; the server's count shows how much faster it really ticked.
// The CPU figures are then those of the faster clock (libfaketime's own
// polling included) but the same at the start and at the end.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/XTest.h>
#include <dirent.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

#include "bench/desktop_kit.h"
#include "bench/x_requests.h"

namespace {

constexpr const char* kFakeTime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

struct Snapshot {
  long ticks = 0;
  double seconds = 0;  // real time since the start
  double cpu = 0;      // the program's CPU seconds so far
  long rssKiB = 0;
  long peakKiB = 0;
  int files = 0;
  std::map<std::string, long> resources;  // X resources by type
};

int OpenFiles(pid_t pid) {
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
  closedir(dir);
  return count;
}

// The resources of every connection of the process, by type, as the server
// counts them.
std::map<std::string, long> XResources(Display* display, pid_t pid) {
  std::map<std::string, long> found;
  int clientCount = 0;
  XResClient* clients = nullptr;
  // These two answer non-zero when they succeed (XResQueryClientIds: Success).
  if (XResQueryClients(display, &clientCount, &clients) == 0) return found;
  for (int i = 0; i < clientCount; ++i) {
    XResClientIdSpec wanted{clients[i].resource_base, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* ids = nullptr;
    bool ours = false;
    if (XResQueryClientIds(display, 1, &wanted, &count, &ids) == Success) {
      for (long j = 0; j < count; ++j) ours = ours || XResGetClientPid(&ids[j]) == pid;
      XResClientIdsDestroy(count, ids);
    }
    if (!ours) continue;
    int typeCount = 0;
    XResType* types = nullptr;
    if (XResQueryClientResources(display, clients[i].resource_base, &typeCount, &types) == 0) {
      continue;
    }
    for (int t = 0; t < typeCount; ++t) {
      char* name = XGetAtomName(display, types[t].resource_type);
      found[name != nullptr ? name : "?"] += types[t].count;
      if (name != nullptr) XFree(name);
    }
    XFree(types);
  }
  XFree(clients);
  return found;
}

std::string Text(const std::map<std::string, long>& resources) {
  std::string text;
  for (const auto& [type, count] : resources) {
    text += (text.empty() ? "" : ", ") + type + " " + std::to_string(count);
  }
  return text.empty() ? "(none)" : text;
}

}  // namespace

int main(int argc, char** argv) {
  std::string program;
  long ticks = 100000;
  double speed = 1;
  long window = 2000;  // ticks over which a CPU rate is taken
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--program") program = argv[i + 1];
    if (option == "--ticks") ticks = std::atol(argv[i + 1]);
    if (option == "--speed") speed = std::atof(argv[i + 1]);
    if (option == "--window") window = std::atol(argv[i + 1]);
  }
  if (program.empty() || ticks < 3 * window) {
    std::fprintf(stderr,
                 "usage: soak_bench --program PATH [--ticks N] [--speed S] [--window W]"
                 " (N at least 3 W)\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "soak_bench: no X display\n");
    return 1;
  }
  int resEvent = 0;
  int resError = 0;
  int resMajor = 0;
  int resMinor = 0;
  if (!XResQueryExtension(display, &resEvent, &resError) ||
      !XResQueryVersion(display, &resMajor, &resMinor) || (resMajor == 1 && resMinor < 2)) {
    std::fprintf(stderr, "soak_bench: the server has no X-Resource 1.2\n");
    return 1;
  }
  std::string command = program;
  if (speed > 1) {
    // FAKETIME_NO_CACHE: the clock read anew every time, not once a second.
    command = "env LD_PRELOAD=" + std::string(kFakeTime) + " FAKETIME='+0 x" +
              std::to_string(speed) + "' FAKETIME_NO_CACHE=1 " + program;
  }
  bench::WatchNewWindows(display);
  const pid_t pid = bench::Spawn(command);
  const Window shown = bench::WaitForNewWindow(display, 10);
  if (pid <= 0 || shown == None) {
    std::fprintf(stderr, "soak_bench: %s showed no window\n", program.c_str());
    if (pid > 0) bench::Stop(pid);
    return 1;
  }
  // The shell (with --speed) ends in exec: the pid is the program's.
  bench::XRequestCounter counter(nullptr, pid);
  if (!counter.ok()) {
    std::fprintf(stderr, "soak_bench: the server cannot count the program's requests\n");
    bench::Stop(pid);
    return 1;
  }
  counter.Start();
  const auto started = bench::Clock::now();
  const auto snapshot = [&] {
    counter.Pump();
    Snapshot s;
    s.ticks = counter.Count("QueryPointer");
    s.seconds = std::chrono::duration<double>(bench::Clock::now() - started).count();
    s.cpu = bench::CpuSeconds(pid);
    s.rssKiB = bench::StatusNumber(pid, "VmRSS:");
    s.peakKiB = bench::StatusNumber(pid, "VmHWM:");
    s.files = OpenFiles(pid);
    s.resources = XResources(display, pid);
    return s;
  };

  // The pointer round a circle about the head's middle, a new place every
  // 10 ms, so that the pupils move from tick to tick.
  const int screen = DefaultScreen(display);
  const int centreX = DisplayWidth(display, screen) / 2;
  const int radius = 300;
  double angle = 0;
  Snapshot first;
  Snapshot second;
  Snapshot beforeLast;
  bool haveFirst = false;
  bool haveSecond = false;
  bool haveBeforeLast = false;
  long lastReport = 0;
  for (;;) {
    counter.Pump();
    const long done = counter.Count("QueryPointer");
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      std::fprintf(stderr, "soak_bench: the program ended after %ld ticks (wait status %d)\n", done,
                   status);
      return 1;
    }
    if (!haveFirst && done >= window) {
      first = snapshot();
      haveFirst = true;
    } else if (!haveSecond && done >= 2 * window) {
      second = snapshot();
      haveSecond = true;
    } else if (!haveBeforeLast && done >= ticks - window) {
      beforeLast = snapshot();
      haveBeforeLast = true;
    } else if (done >= ticks) {
      break;
    }
    if (done - lastReport >= 10000) {
      lastReport = done;
      const Snapshot now = snapshot();
      std::printf("  %7ld ticks, %6.0f s: %ld kB resident, %d files, X: %s\n", now.ticks,
                  now.seconds, now.rssKiB, now.files, Text(now.resources).c_str());
      std::fflush(stdout);
    }
    XTestFakeMotionEvent(
        display, screen, centreX + static_cast<int>(std::lround(radius * std::cos(angle))),
        300 + static_cast<int>(std::lround(radius * std::sin(angle))), CurrentTime);
    XFlush(display);
    angle += 0.05;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const Snapshot last = snapshot();
  counter.Stop();
  bench::Stop(pid);

  const auto cpuPerThousand = [](const Snapshot& from, const Snapshot& to) {
    return (to.cpu - from.cpu) * 1e6 / static_cast<double>(to.ticks - from.ticks);
  };
  const auto ticksPerSecond = [](const Snapshot& from, const Snapshot& to) {
    return static_cast<double>(to.ticks - from.ticks) / (to.seconds - from.seconds);
  };
  std::printf("\n%ld ticks in %.0f s of real time (%.1f ticks a second; 14.3 at 70 ms)\n",
              last.ticks, last.seconds, static_cast<double>(last.ticks) / last.seconds);
  std::printf("%-28s %14s %14s\n", "figure", "start", "end");
  std::printf("%-28s %14ld %14ld\n", "after tick", first.ticks, last.ticks);
  std::printf("%-28s %14ld %14ld\n", "resident memory (kB)", first.rssKiB, last.rssKiB);
  std::printf("%-28s %14ld %14ld\n", "peak resident memory (kB)", first.peakKiB, last.peakKiB);
  std::printf("%-28s %14d %14d\n", "open files", first.files, last.files);
  std::printf("%-28s %14.1f %14.1f\n", "ticks a second", ticksPerSecond(first, second),
              ticksPerSecond(beforeLast, last));
  std::printf("%-28s %14.1f %14.1f\n", "CPU ms per 1000 ticks", cpuPerThousand(first, second),
              cpuPerThousand(beforeLast, last));
  std::printf("X resources at the start: %s\n", Text(first.resources).c_str());
  std::printf("X resources at the end:   %s\n", Text(last.resources).c_str());
  XCloseDisplay(display);
  return 0;
}
