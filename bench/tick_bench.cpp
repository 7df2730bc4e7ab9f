// What one tick of a pointer-polling program costs, in counts that do not
// depend on how busy the machine is: system calls (strace) and instructions
// (callgrind), with the pointer still and with the pointer at a new place
// every tick. A tick is one pointer query: the server's RECORD extension
// counts them, on all of the program's connections, while strace runs, and
// callgrind starts a new part of its profile at every call of XQueryPointer,
// of XCB's xcb_query_pointer, or of the companion's own question on its
// pointer connection (PointerLine::Position). Usage:
//   tick_bench [--ticks N] [--seconds S] --work DIR [--results FILE] NAME=COMMAND...
// N ticks are profiled in each phase, twice (two runs of the program), to show
// the count repeats; strace watches S seconds of each phase. --results
// appends "tick.NAME.FIGURE VALUE" lines to FILE; DIR keeps the traces and
// profiles (tick.NAME.profile_still and _moving name one typical tick's).
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "bench/desktop_kit.h"
#include "bench/syscall_trace.h"
#include "bench/x_requests.h"

namespace {

using bench::Program;

constexpr double kTickSeconds = 0.070;

struct Options {
  int ticks = 60;
  double seconds = 5;
  std::string work;
  std::string results;
};

struct Phase {
  const char* name;  // "still", "moving"
  bool moving;
};
constexpr Phase kPhases[] = {{"still", false}, {"moving", true}};

void Record(const Options& options, const std::string& key, const std::string& value) {
  if (options.results.empty()) return;
  std::ofstream(options.results, std::ios::app) << key << " " << value << "\n";
}

double Seconds(std::chrono::system_clock::time_point t) {
  return std::chrono::duration<double>(t.time_since_epoch()).count();
}

// --- system calls ---

// The core request, or XInput 2's (minor opcode 40).
long PointerQueries(const bench::XRequestCounter& counter) {
  return counter.Count("QueryPointer") + counter.Count("XInputExtension 40");
}

pid_t TracedBy(pid_t pid) {
  return static_cast<pid_t>(std::max(0L, bench::StatusNumber(pid, "TracerPid:")));
}

void MeasureSyscalls(Display* display, const Program& program, const Options& options) {
  bench::ParkPointer(display);
  bench::WatchNewWindows(display);
  const pid_t pid = bench::Spawn(program.command);
  const Window window = bench::WaitForNewWindow(display, 10);
  if (window == None) {
    std::fprintf(stderr, "%s: no window within 10 s\n", program.name.c_str());
    bench::Stop(pid);
    return;
  }
  bench::XRequestCounter counter(nullptr, pid);
  if (!counter.ok()) {
    std::fprintf(stderr,
                 "the X server has no RECORD or X-Resource 1.2 extension: ticks cannot be "
                 "counted\n");
    bench::Stop(pid);
    return;
  }
  bench::Wait(1);  // settle after start-up
  const std::string tracePath = options.work + "/" + program.name + ".strace";
  const pid_t strace =
      bench::Spawn("strace -f -ttt -qq -o '" + tracePath + "' -p " + std::to_string(pid));
  bench::Wait(10, [&] { return TracedBy(pid) == strace; });
  if (TracedBy(pid) != strace) {
    std::fprintf(stderr, "%s: strace did not attach (is ptrace allowed here?)\n",
                 program.name.c_str());
    bench::Stop(strace);
    bench::Stop(pid);
    return;
  }

  struct Stretch {
    double from, to;
    long ticks;
    std::map<std::string, bench::XRequestCounter::Tally> requests;
  };
  std::vector<Stretch> stretches;
  const auto pump = [&] {
    counter.Pump();
    return false;
  };
  for (const Phase& phase : kPhases) {
    counter.Start();
    if (phase.moving) {
      bench::CirclePointer(display, options.seconds, pump);
    } else {
      bench::Wait(options.seconds, pump);
    }
    counter.Stop();
    stretches.push_back({Seconds(counter.started()), Seconds(counter.stopped()),
                         PointerQueries(counter), counter.tallies()});
  }
  kill(strace, SIGINT);
  waitpid(strace, nullptr, 0);
  bench::Stop(pid);

  for (std::size_t k = 0; k < stretches.size(); ++k) {
    const Stretch& w = stretches[k];
    const char* phase = kPhases[k].name;
    std::ifstream trace(tracePath);
    const auto syscalls = bench::CountSyscalls(trace, w.from, w.to);
    if (w.ticks == 0) {
      std::printf("%s, pointer %s: no pointer query seen in %.1f s\n", program.name.c_str(), phase,
                  w.to - w.from);
      continue;
    }
    const double ticks = static_cast<double>(w.ticks);
    long total = 0;
    for (const auto& entry : syscalls) total += entry.second.calls;
    std::printf(
        "%s, pointer %s: %.2f system calls per tick (%ld ticks counted, %.1f by the clock)\n",
        program.name.c_str(), phase, total / ticks, w.ticks, (w.to - w.from) / kTickSeconds);
    std::printf("    ");
    for (const auto& [name, tally] : syscalls) {
      std::printf(" %s %.2f", name.c_str(), tally.calls / ticks);
      for (const auto& [error, count] : tally.errors) {
        std::printf(" (%.2f %s)", count / ticks, error.c_str());
      }
    }
    long bytes = 0;
    std::printf("\n     X requests per tick:");
    for (const auto& [name, tally] : w.requests) {
      std::printf(" %s %.2f", name.c_str(), tally.requests / ticks);
      bytes += tally.bytes;
    }
    std::printf("; %.0f bytes\n", bytes / ticks);
    char value[32];
    std::snprintf(value, sizeof value, "%.2f", total / ticks);
    Record(options, "tick." + program.name + ".syscalls_" + phase, value);
  }
}

// --- instructions ---

// The profile callgrind writes, part by part: a part ends at every pointer query.
class Parts {
 public:
  explicit Parts(std::string prefix) : prefix_(std::move(prefix)) {}
  std::string Path(int part) const { return prefix_ + "." + std::to_string(part); }
  // The last part written so far.
  int Last() {
    struct stat info;
    while (stat(Path(last_ + 1).c_str(), &info) == 0) ++last_;
    return last_;
  }
  static long Instructions(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0) {
        return std::atol(line.substr(line.find(':') + 1).c_str());
      }
    }
    return -1;
  }

 private:
  std::string prefix_;
  int last_ = 0;
};

struct Profiled {
  double mean = 0;
  long min = 0;
  long max = 0;
  std::string typical;  // the part whose count is the median
  double seconds = 0;   // how long the profiled ticks took
};

// Profiles `ticks` whole ticks from now on; the first part that ends is
// skipped, as it may have begun before the phase did.
bool ProfilePhase(Display* display, Parts& parts, int ticks, bool moving, Profiled& out) {
  const int first = parts.Last() + 2;
  const int last = first + ticks - 1;
  const auto begun = bench::Clock::now();
  const double timeout = 30 + ticks * kTickSeconds * 10;
  // A part is whole once the next one has begun.
  const auto done = [&] { return parts.Last() > last; };
  if (moving) {
    bench::CirclePointer(display, timeout, done);
  } else {
    bench::Wait(timeout, done);
  }
  if (!done()) return false;
  // From a moment within the part before the first to one within the part after the last.
  out.seconds =
      std::chrono::duration<double>(bench::Clock::now() - begun).count() * ticks / (ticks + 1.5);
  std::vector<std::pair<long, int>> counts;
  for (int part = first; part <= last; ++part) {
    counts.push_back({Parts::Instructions(parts.Path(part)), part});
  }
  std::sort(counts.begin(), counts.end());
  if (counts.front().first < 0) return false;  // a part without its totals
  out.min = counts.front().first;
  out.max = counts.back().first;
  out.mean = std::accumulate(counts.begin(), counts.end(), 0.0,
                             [](double sum, const auto& c) { return sum + c.first; }) /
             ticks;
  out.typical = parts.Path(counts[counts.size() / 2].second);
  return true;
}

bool MeasureInstructions(Display* display, const Program& program, const Options& options, int run,
                         Profiled (&result)[2]) {
  const std::string dir = options.work + "/" + program.name + ".callgrind." + std::to_string(run);
  mkdir(dir.c_str(), 0700);
  Parts parts(dir + "/cg.out");
  bench::ParkPointer(display);
  bench::WatchNewWindows(display);
  // A part of the profile ends wherever the program asks for the pointer,
  // through Xlib, XCB or its own pointer connection.
  const pid_t pid = bench::Spawn(
      "valgrind -q --tool=callgrind --dump-before=XQueryPointer --dump-before=xcb_query_pointer "
      "--dump-before=xcb_query_pointer_unchecked "
      "--dump-before='platform::x11::PointerLine::Position*' --callgrind-out-file='" +
      dir + "/cg.out' " + program.command);
  bool ok = bench::WaitForNewWindow(display, 120) != None;
  if (!ok)
    std::fprintf(stderr, "%s under callgrind: no window within 120 s\n", program.name.c_str());
  // Settled: a few ticks after the window appeared.
  const int settled = parts.Last() + 5;
  bench::Wait(60, [&] { return parts.Last() >= settled; });
  for (int k = 0; ok && k < 2; ++k) {
    ok = ProfilePhase(display, parts, options.ticks, kPhases[k].moving, result[k]);
    if (!ok) {
      std::fprintf(stderr, "%s under callgrind: no profile of %d whole ticks\n",
                   program.name.c_str(), options.ticks);
    }
  }
  bench::Stop(pid);
  bench::ParkPointer(display);
  return ok;
}

void ReportInstructions(Display* display, const Program& program, const Options& options) {
  Profiled runs[2][2];
  for (int run = 0; run < 2; ++run) {
    if (!MeasureInstructions(display, program, options, run + 1, runs[run])) return;
  }
  for (int k = 0; k < 2; ++k) {
    const char* phase = kPhases[k].name;
    std::printf(
        "%s, pointer %s: %.0f instructions per tick (min %ld, max %ld); again: %.0f "
        "(min %ld, max %ld)\n",
        program.name.c_str(), phase, runs[0][k].mean, runs[0][k].min, runs[0][k].max,
        runs[1][k].mean, runs[1][k].min, runs[1][k].max);
    std::printf("     %d ticks profiled in about %.1f s, %.0f by the clock\n", options.ticks,
                runs[0][k].seconds, runs[0][k].seconds / kTickSeconds);
    const std::string key = "tick." + program.name + ".";
    Record(options, key + "instructions_" + phase, std::to_string(std::lround(runs[0][k].mean)));
    Record(options, key + "instructions_" + phase + "_again",
           std::to_string(std::lround(runs[1][k].mean)));
    Record(options, key + "profile_" + phase, runs[0][k].typical);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::vector<Program> programs;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    Program program;
    if (arg == "--ticks" && i + 1 < argc) {
      options.ticks = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--seconds" && i + 1 < argc) {
      options.seconds = std::atof(argv[++i]);
    } else if (arg == "--work" && i + 1 < argc) {
      options.work = argv[++i];
    } else if (arg == "--results" && i + 1 < argc) {
      options.results = argv[++i];
    } else if (bench::ParseProgram(arg, program)) {
      programs.push_back(program);
    }
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr || programs.empty() || options.work.empty()) {
    std::fprintf(stderr,
                 "usage: DISPLAY=:N tick_bench [--ticks N] [--seconds S] --work DIR "
                 "[--results FILE] NAME=CMD...\n");
    return 2;
  }
  std::printf("system calls per tick (strace, %.0f s per phase)\n", options.seconds);
  for (const Program& p : programs) MeasureSyscalls(display, p, options);
  std::printf("\ninstructions per tick (callgrind, %d ticks per phase, two runs)\n", options.ticks);
  for (const Program& p : programs) ReportInstructions(display, p, options);
  XCloseDisplay(display);
  return 0;
}
