// Under XWayland, in headless GNOME Shell and KWin sessions of the Wayland
// tests: what the compositor spends while the pointer is still, with the
// program running and without it (phases taking turns in one session, so
// each figure has its reference beside it), and how soon the eyes turn on
// the screen after the pointer moves onto the bare desktop, a native window
// and the head itself: the program and the GNOME extension as built here,
// beside an earlier build of both (--before: a build folder holding
// `tobbelin` and share/gnome-shell/extensions, as bench/before.sh makes one
// of the main branch), under GNOME beside KWin.
//   wayland_bench [--seconds S] [--pairs P] [--moves N] [--before BUILD] [gnome] [kwin]
// Needs root, like the tests (tests/wayland/run-gnome.sh, run-kwin.sh).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <systemd/sd-bus.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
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

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

double Ms(bench::Clock::duration span) {
  return std::chrono::duration<double, std::milli>(span).count();
}

// The times from moves until the eyes turned: drawn in the program's window
// (read through X), and shown on the screen (the compositor's screenshots).
struct Turns {
  std::vector<double> windowMs;
  std::vector<double> screenMs;  // at most this long: the first shot that shows it answered
  std::vector<double> shotsMs;   // how long each shot took: the figures' resolution
  int moves = 0;
};

// Both eyes as the program last drew them in its window.
std::vector<unsigned long> WindowEyes(Session& session, Window window) {
  std::vector<unsigned long> pixels;
  for (const platform::POINT eye : {watcher::kLeftEyeCentre, watcher::kRightEyeCentre}) {
    const std::vector<unsigned long> part = session.X11Pixels(window, eye, 17);
    pixels.insert(pixels.end(), part.begin(), part.end());
  }
  return pixels;
}

// Moves between `a` and `b`, each time once the eyes have settled, and at
// another point of the tick each time (spread over its 70 ms); after each,
// reads the window and shoots the eyes' area for a while. The eyes have
// turned when they look as they do at the end: a picture on the way (a
// position the pointer passed) does not count.
Turns TurnTimes(Session& session, Window window, const platform::RECT& eyes, platform::POINT a,
                platform::POINT b, int moves) {
  Turns turns;
  turns.moves = moves;
  session.MovePointer(a.x, a.y);
  for (int i = 0; i < moves; ++i) {
    const platform::POINT to = i % 2 == 0 ? b : a;
    std::this_thread::sleep_for(400ms + std::chrono::milliseconds(i * 37 % 70));
    const std::vector<unsigned long> drawn = WindowEyes(session, window);
    const auto moved = bench::Clock::now();
    session.MovePointer(to.x, to.y);
    // Shot after shot; read afterwards, which takes longer.
    std::vector<std::pair<bench::Clock::time_point, std::vector<unsigned long>>> reads;
    std::vector<Session::AreaShot> shots;
    while (bench::Clock::now() - moved < 400ms) {
      reads.emplace_back(bench::Clock::now(), WindowEyes(session, window));
      shots.push_back(session.ShootArea(eyes));
    }
    const std::vector<unsigned long>& last = reads.back().second;
    for (const auto& [at, pixels] : reads) {
      if (last != drawn && pixels == last) {
        turns.windowMs.push_back(Ms(at - moved));
        break;
      }
    }
    const platform::Image end = session.ReadArea(shots.back());
    for (Session::AreaShot& shot : shots) {
      turns.shotsMs.push_back(Ms(shot.answered - shot.asked));
      if (last != drawn && session.ReadArea(shot).pixels() == end.pixels()) {
        turns.screenMs.push_back(Ms(shot.answered - moved));
        break;
      }
    }
  }
  return turns;
}

struct Target {
  const char* name;
  platform::POINT a;
  platform::POINT b;
};

// The program (and under GNOME the extension) from `build`, or as built here
// when empty, in a session of its own: how soon the eyes turn on each target.
std::vector<Turns> MeasureTurns(Compositor compositor, const std::string& build,
                                const std::vector<Target>& targets, int moves) {
  const char* desk = compositor == Compositor::Gnome ? "gnome" : "kwin";
  const std::string name = std::string("bench-turns-") + desk + (build.empty() ? "" : "-before");
  // Two monitors: the native window fills the left one, under the head;
  // the right one is bare desktop.
  std::optional<std::string> share;
  if (!build.empty()) share = build + "/share";
  Session session({name, compositor, {{1280, 800}, {1280, 800}}, true}, share);
  session.MovePointer(200, 200);
  session.OpenNativeWindow(100, 100);
  Companion companion(session.ClientEnvironment(), true);
  companion.PlaceAt(kCorner.x, kCorner.y);
  if (!build.empty()) {
    std::filesystem::copy_file(build + "/tobbelin", companion.AppFolder() / "tobbelin",
                               std::filesystem::copy_options::overwrite_existing);
  }
  companion.Start();
  const Window window = session.WaitForX11Client("tobbelin");
  if (window == 0) {
    std::printf("%s: the program did not come up: %s\n", desk, companion.Output().c_str());
    return {};
  }
  const platform::POINT corner = session.X11Position(window);
  const platform::RECT eyes{
      corner.x + watcher::kLeftEyeCentre.x - 12, corner.y + watcher::kLeftEyeCentre.y - 12,
      corner.x + watcher::kRightEyeCentre.x + 13, corner.y + watcher::kRightEyeCentre.y + 13};
  std::this_thread::sleep_for(3s);  // the helper has come up, the shell settled
  std::vector<Turns> turns;
  for (const Target& target : targets) {
    turns.push_back(TurnTimes(session, window, eyes, target.a, target.b, moves));
  }
  return turns;
}

std::string Figures(const Turns& turns) {
  char text[200];
  static_cast<void>(std::snprintf(
      text, sizeof text,
      "median %3.0f, 90th %3.0f, max %3.0f ms (%zu of %d); in the window: median %3.0f, "
      "max %3.0f",
      Percentile(turns.screenMs, 0.5), Percentile(turns.screenMs, 0.9),
      Percentile(turns.screenMs, 1.0), turns.screenMs.size(), turns.moves,
      Percentile(turns.windowMs, 0.5), Percentile(turns.windowMs, 1.0)));
  return text;
}

void RunTurns(Compositor compositor, const std::string& before, int moves) {
  const char* desk = compositor == Compositor::Gnome ? "gnome" : "kwin";
  const int eyeY = kCorner.y + watcher::kLeftEyeCentre.y;
  const platform::Image shape = tobbelin::test::x11::ExpectedShape();
  const platform::POINT headLeft{watcher::kLeftEyeCentre.x - 14, watcher::kLeftEyeCentre.y};
  const platform::POINT headRight{watcher::kRightEyeCentre.x + 14, watcher::kRightEyeCentre.y};
  if (shape.at(headLeft.x, headLeft.y) == 0 || shape.at(headRight.x, headRight.y) == 0)
    std::printf("%s: the places on the head are off it\n", desk);
  const std::vector<Target> targets = {
      {"desktop", {1280 + 640, 60}, {1280 + 640, 740}},  // right of the head, above and below
      {"native window", {100, eyeY}, {1200, eyeY}},      // left and right of the head
      {"head",
       {kCorner.x + headLeft.x, kCorner.y + headLeft.y},
       {kCorner.x + headRight.x, kCorner.y + headRight.y}},
  };
  const std::vector<Turns> after = MeasureTurns(compositor, "", targets, moves);
  const std::vector<Turns> earlier =
      before.empty() ? std::vector<Turns>{} : MeasureTurns(compositor, before, targets, moves);
  std::vector<double> shots;
  for (const std::vector<Turns>* run : {&after, &earlier}) {
    for (const Turns& turns : *run)
      shots.insert(shots.end(), turns.shotsMs.begin(), turns.shotsMs.end());
  }
  std::printf(
      "%-5s eyes turned on the screen after a move, at most (a screenshot takes %.0f ms, "
      "median; the goal: 70 ms, one tick, and a frame):\n",
      desk, Percentile(shots, 0.5));
  for (std::size_t i = 0; i < targets.size(); ++i) {
    std::printf("%-5s   %-14s now:    %s\n", desk, targets[i].name,
                i < after.size() ? Figures(after[i]).c_str() : "-");
    if (!before.empty()) {
      std::printf("%-5s   %-14s before: %s\n", desk, "",
                  i < earlier.size() ? Figures(earlier[i]).c_str() : "-");
    }
  }
}

// The compositor's cost while the pointer is still, with the program and
// without it, in pairs of phases.
void RunStill(Compositor compositor, double seconds, int pairs) {
  const char* desk = compositor == Compositor::Gnome ? "gnome" : "kwin";
  Session session({std::string("bench-") + desk, compositor, {{1280, 800}}, true});
  session.OpenNativeWindow(100, 100);
  const pid_t shell =
      OwnerPid(session.Bus(), compositor == Compositor::Gnome ? "org.gnome.Shell" : "org.kde.KWin");
  if (shell <= 0) {
    std::printf("%s: no compositor process\n", desk);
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
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 30;
  int pairs = 4;
  int moves = 20;
  std::string before;
  std::vector<Compositor> desks;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seconds" && i + 1 < argc) {
      seconds = std::stod(argv[++i]);
    } else if (arg == "--pairs" && i + 1 < argc) {
      pairs = std::stoi(argv[++i]);
    } else if (arg == "--moves" && i + 1 < argc) {
      moves = std::stoi(argv[++i]);
    } else if (arg == "--before" && i + 1 < argc) {
      before = argv[++i];
    } else if (arg == "gnome") {
      desks.push_back(Compositor::Gnome);
    } else if (arg == "kwin") {
      desks.push_back(Compositor::Kwin);
    } else {
      static_cast<void>(std::fprintf(
          stderr,
          "usage: %s [--seconds S] [--pairs P] [--moves N] [--before BUILD] [gnome] [kwin]\n",
          argv[0]));
      return 2;
    }
  }
  if (desks.empty()) desks = {Compositor::Gnome, Compositor::Kwin};
  for (const Compositor desk : desks) {
    if (pairs > 0) RunStill(desk, seconds, pairs);
    if (moves > 0) RunTurns(desk, before, moves);
  }
  return 0;
}
