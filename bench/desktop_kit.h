// What the desktop benchmarks share: starting a program and finding its
// window, moving the pointer round a circle, reading a process's CPU time and
// memory, and medians.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

struct Program {
  std::string name;
  std::string command;  // a path, or else a command for /bin/sh; its output thrown away
};

// Parses NAME=COMMAND; false when there is no '='.
bool ParseProgram(const std::string& arg, Program& program);

pid_t Spawn(const std::string& command);

// Ends a process that Spawn started: SIGTERM, then SIGKILL if it lingers.
void Stop(pid_t pid);

// Call before Spawn: from then on top-level windows made on the display are reported.
void WatchNewWindows(Display* display);

// Waits for the first window a client makes at the top level after
// WatchNewWindows to be mapped. Returns that window (it names its client to
// the server), or None on timeout.
Window WaitForNewWindow(Display* display, double timeoutSeconds);

// Moves the pointer round a small circle in relative steps (programs that
// follow raw motion see only those), one step every 10 ms, until `done`
// says so or the time is up. `done` is asked between steps.
void CirclePointer(Display* display, double seconds, const std::function<bool()>& done = {});

// Waits, asking `done` every 10 ms, until it says so or the time is up.
void Wait(double seconds, const std::function<bool()>& done = {});

// Puts the pointer at a fixed place away from the programs' windows.
void ParkPointer(Display* display);

// Seconds of CPU the process has used, from the scheduler's nanosecond count.
double CpuSeconds(pid_t pid);

double PeakRssMiB(pid_t pid);
// The number after `key` ("VmRSS:") in /proc/PID/status; -1 when there is
// no such line.
long StatusNumber(pid_t pid, const char* key);

double Median(std::vector<double> values);

}  // namespace bench
