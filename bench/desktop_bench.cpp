// Measures desktop programs side by side on one X display: time from exec to
// the window mapped, CPU time with the pointer still and moving (the program's
// and the X server's), peak resident memory. Usage:
//   desktop_bench [--rounds N] [--seconds S] [--starts K] [--server-pid PID]
//                 [--results FILE] NAME=COMMAND [NAME=COMMAND ...]
// Each round runs every program once, in turn, alone on the display; the
// order turns round by round. A start takes 5 to 10 ms and varies by a
// millisecond from one to the next, so each round also starts every program
// K more times (default 9), the programs taking turns, only to time its
// start. The first program is compared with the others.
// --results appends "desktop.NAME.FIGURE VALUE" lines (medians) to FILE.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/desktop_kit.h"

namespace {

using bench::Program;

struct Sample {
  double startMs = 0;
  double cpuStill = 0;  // seconds of CPU per minute
  double cpuMoving = 0;
  double serverStill = 0;  // the X server's, while this program ran
  double serverMoving = 0;
  double peakRssMiB = 0;
};

// Starts the program and times it until its window is mapped; its pid.
pid_t Start(Display* display, const Program& program, double& ms) {
  bench::ParkPointer(display);
  bench::WatchNewWindows(display);
  const auto start = bench::Clock::now();
  const pid_t pid = bench::Spawn(program.command);
  if (bench::WaitForNewWindow(display, 10) == None) {
    std::fprintf(stderr, "%s: no window within 10 s\n", program.name.c_str());
  }
  ms = std::chrono::duration<double, std::milli>(bench::Clock::now() - start).count();
  return pid;
}

Sample Measure(Display* display, const Program& program, double seconds, pid_t server) {
  Sample sample;
  const pid_t pid = Start(display, program, sample.startMs);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // settle after start-up

  const auto perMinute = [&](double before, double after) {
    return (after - before) * 60 / seconds;
  };
  double before = bench::CpuSeconds(pid);
  double serverBefore = server > 0 ? bench::CpuSeconds(server) : 0;
  bench::Wait(seconds);
  sample.cpuStill = perMinute(before, bench::CpuSeconds(pid));
  if (server > 0) sample.serverStill = perMinute(serverBefore, bench::CpuSeconds(server));

  before = bench::CpuSeconds(pid);
  serverBefore = server > 0 ? bench::CpuSeconds(server) : 0;
  bench::CirclePointer(display, seconds);
  sample.cpuMoving = perMinute(before, bench::CpuSeconds(pid));
  if (server > 0) sample.serverMoving = perMinute(serverBefore, bench::CpuSeconds(server));

  sample.peakRssMiB = bench::PeakRssMiB(pid);
  bench::Stop(pid);
  return sample;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  double seconds = 10;
  int starts = 9;
  pid_t server = 0;
  std::string resultsPath;
  std::vector<Program> programs;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    Program program;
    if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::atoi(argv[++i]);
    } else if (arg == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (arg == "--starts" && i + 1 < argc) {
      starts = std::atoi(argv[++i]);
    } else if (arg == "--server-pid" && i + 1 < argc) {
      server = std::atoi(argv[++i]);
    } else if (arg == "--results" && i + 1 < argc) {
      resultsPath = argv[++i];
    } else if (bench::ParseProgram(arg, program)) {
      programs.push_back(program);
    }
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr || programs.empty()) {
    std::fprintf(stderr,
                 "usage: DISPLAY=:N desktop_bench [--rounds N] [--seconds S] [--starts K] "
                 "[--server-pid PID] [--results FILE] NAME=CMD...\n");
    return 2;
  }
  std::map<std::string, std::vector<Sample>> samples;
  std::map<std::string, std::vector<double>> startMs;  // every start timed
  for (int round = 0; round < rounds; ++round) {
    // The order turns, so no program always runs on a warmer machine.
    for (std::size_t k = 0; k < programs.size(); ++k) {
      const Program& p = programs[(k + static_cast<std::size_t>(round)) % programs.size()];
      samples[p.name].push_back(Measure(display, p, seconds, server));
      startMs[p.name].push_back(samples[p.name].back().startMs);
      std::fprintf(stderr, "round %d %s done\n", round + 1, p.name.c_str());
    }
    // The starts only timed take turns program by program, so that a spell
    // of a slower machine falls on all of them alike.
    for (int s = 0; s < starts; ++s) {
      for (std::size_t k = 0; k < programs.size(); ++k) {
        const Program& p = programs[(k + static_cast<std::size_t>(round)) % programs.size()];
        double ms = 0;
        bench::Stop(Start(display, p, ms));
        startMs[p.name].push_back(ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // its window gone
      }
    }
  }
  XCloseDisplay(display);

  std::printf("medians of %d rounds, %.0f s per phase; start to mapped: of %d starts\n\n", rounds,
              seconds, rounds * (1 + starts));
  std::printf("%-34s", "");
  for (const auto& p : programs) std::printf("%14s", p.name.c_str());
  for (std::size_t k = 1; k < programs.size(); ++k) {
    std::printf("%14s", ("vs " + programs[k].name).substr(0, 13).c_str());
  }
  std::printf("\n");
  const struct {
    const char* label;
    const char* key;
    double Sample::*field;
    double scale;
    bool needsServer;
  } rows[] = {
      {"start to mapped (ms)", "start_ms", &Sample::startMs, 1, false},
      {"CPU, pointer still (ms/min)", "cpu_still_ms_per_min", &Sample::cpuStill, 1000, false},
      {"CPU, pointer moving (ms/min)", "cpu_moving_ms_per_min", &Sample::cpuMoving, 1000, false},
      {"X server CPU, still (ms/min)", "server_still_ms_per_min", &Sample::serverStill, 1000, true},
      {"X server CPU, moving (ms/min)", "server_moving_ms_per_min", &Sample::serverMoving, 1000,
       true},
      {"peak resident memory (MiB)", "peak_rss_mib", &Sample::peakRssMiB, 1, false},
  };
  std::ofstream results;
  if (!resultsPath.empty()) results.open(resultsPath, std::ios::app);
  for (const auto& row : rows) {
    if (row.needsServer && server <= 0) continue;
    std::printf("%-34s", row.label);
    std::vector<double> medians;
    for (const auto& p : programs) {
      std::vector<double> values;
      for (const Sample& s : samples[p.name]) values.push_back(s.*row.field * row.scale);
      if (row.field == &Sample::startMs) values = startMs[p.name];
      medians.push_back(bench::Median(values));
      std::printf("%14.2f", medians.back());
      if (results.is_open())
        results << "desktop." << p.name << "." << row.key << " " << medians.back() << "\n";
    }
    for (std::size_t k = 1; k < medians.size(); ++k) {
      if (medians[k] > 0) {
        std::printf("%14.2f", medians[0] / medians[k]);
      } else {
        std::printf("%14s", "-");
      }
    }
    std::printf("\n");
  }
  return 0;
}
