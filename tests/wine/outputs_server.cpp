/*
 * Runs a root-owned Xorg with the dummy driver so that tests can have two monitors and switch one
 * off. The constructor writes the config into the given folder, starts Xorg, reads the display
 * number it reports through a pipe, then uses xrandr to define one mode of the outputs' size, add
 * it to DUMMY0 and DUMMY1, and show both. Show, ShownOutputs and the constructor all run xrandr
 * through Xrandr, which needs displayName_ set and reuses one output file on every call.
 */
#include "tests/wine/outputs_server.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "tests/fixture/xvfb.h"
#include "tests/support/folders.h"

namespace tobbelin::test::wine {

namespace {

using namespace std::chrono_literals;

constexpr const char* kXorg = "/usr/lib/xorg/Xorg";
constexpr const char* kDummyDriver = "/usr/lib/xorg/modules/drivers/dummy_drv.so";

// No input devices of its own (XTest drives the pointer), no virtual
// terminal: it runs beside whatever else runs on the machine.
constexpr const char* kConfig = R"(Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 65536
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 1920 1080
  EndSubSection
EndSection
)";

std::string Size(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

bool OutputsServer::Available() {
  // The dummy server needs root as well as the server binary and the driver module.
  return ::geteuid() == 0 && std::filesystem::exists(kXorg) &&
         std::filesystem::exists(kDummyDriver);
}

OutputsServer::OutputsServer(const std::filesystem::path& folder) : folder_(folder) {
  const auto config = folder / "dummy.conf";
  // The config is written anew on each start, replacing any earlier copy in the folder.
  std::ofstream(config) << kConfig;
  int pipe[2];
  // The write end is passed to Xorg; O_CLOEXEC keeps both ends from leaking into any other child
  // this process starts.
  if (::pipe2(pipe, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for Xorg");
  const auto log = folder / "xorg.log";
  try {
    server_ = Child({{kXorg, "-displayfd", "3", "-config", config.string(), "-configdir",
                      (folder / "xorg.conf.d").string(), "-logfile", log.string(), "-noreset",
                      "-nolisten", "tcp", "-novtswitch", "-sharevts"},
                     {"PATH=/usr/bin:/bin"},
                     folder.string(),
                     (folder / "xorg.out").string(),
                     pipe[1]});
  } catch (...) {
    ::close(pipe[0]);
    ::close(pipe[1]);
    // Both ends are closed before rethrowing, since no server exists to own the write end.
    throw;
  }
  ::close(pipe[1]);
  // The local write end is already closed, so if Xorg dies the read sees end of file instead of
  // waiting the full 20 s; an empty result means no number came.
  const std::string number = ReadDisplayNumber(pipe[0], 20s);
  ::close(pipe[0]);
  if (number.empty()) {
    throw std::runtime_error(
        "Xorg with the dummy driver did not start (xserver-xorg-core and "
        "xserver-xorg-video-dummy installed? root?): " +
        FileText(folder / "xorg.out") + FileText(log));
  }
  displayName_ = ":" + number;
  // One mode of the outputs' size; the dummy driver shows any size.
  const std::string mode = Size(kOutputWidth, kOutputHeight);
  Xrandr({"--newmode", mode, "0", std::to_string(kOutputWidth), "0", "0", "0",
          std::to_string(kOutputHeight), "0", "0", "0"});
  // The new mode is of no use until each output is given it.
  for (const char* output : {"DUMMY0", "DUMMY1"}) Xrandr({"--addmode", output, mode});
  // The server starts with both monitors showing.
  Show(2);
}

void OutputsServer::Show(int count) {
  // Only a real change: Wine, while its prefix is still new, may take
  // outputs set anew as they are for one monitor fewer, and keep that.
  if (ShownOutputs() == count) return;
  const std::string mode = Size(kOutputWidth, kOutputHeight);
  // The framebuffer is count outputs wide, so with two it is twice kOutputWidth across and
  // kOutputHeight high.
  std::vector<std::string> arguments = {"--fb",      Size(kOutputWidth * count, kOutputHeight),
                                        "--output",  "DUMMY0",
                                        "--mode",    mode,
                                        "--pos",     "0x0",
                                        "--primary", "--output",
                                        "DUMMY1"};
  if (count >= 2) {
    // The second output sits right of the first, at x = kOutputWidth, so the two form one row.
    arguments.insert(arguments.end(), {"--mode", mode, "--pos", Size(kOutputWidth, 0)});
  } else {
    // Any count below 2 turns DUMMY1 off, and the framebuffer shrinks to one output's width.
    arguments.emplace_back("--off");
  }
  Xrandr(arguments);
}

int OutputsServer::ShownOutputs() const {
  // "Monitors: N" first, then one line for each.
  const std::string said = Xrandr({"--listactivemonitors"});
  const auto colon = said.find(':');
  // -1 when xrandr prints no colon; std::atoi gives 0 if no number follows it.
  return colon == std::string::npos ? -1 : std::atoi(said.c_str() + colon + 1);
}

std::string OutputsServer::Xrandr(const std::vector<std::string>& arguments) const {
  std::vector<std::string> argv = {"/usr/bin/xrandr"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const auto output = folder_ / "xrandr.out";
  // Removed first so that the file holds only this run's output.
  std::filesystem::remove(output);
  const auto done = RunToEnd(ChildOptions{argv,
                                          {"DISPLAY=" + displayName_, "PATH=/usr/bin:/bin"},
                                          folder_.string(),
                                          output.string()},
                             10s);
  // A nonzero exit throws with what xrandr printed; on success that text is returned for callers
  // such as ShownOutputs.
  if (done != 0) throw std::runtime_error("xrandr failed: " + FileText(output));
  return FileText(output);
}

}  // namespace tobbelin::test::wine
