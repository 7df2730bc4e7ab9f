// The window managers and compositors a test desktop can run: how each is
// started on a display of its own, with a home folder of its own, and how
// to tell that it is ready.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace tobbelin::test::x11 {

enum class WindowManager {
  NoManager,
  Openbox,
  OpenboxPicom,
  OpenboxPicomShadows,
  Xfwm4,
  Xfwm4Compositing,
  Fluxbox,
  IceWM,
  I3,
  Awesome,
  Metacity,
  Marco,
  Mutter,
  KWin,
};

// Every setup, in a fixed order.
const std::vector<WindowManager>& AllWindowManagers();
// A short name, fit for a test's name: "openbox_picom_shadows".
std::string NameOf(WindowManager manager);
// How GoogleTest shows one.
inline void PrintTo(WindowManager manager, std::ostream* out) {
  *out << NameOf(manager);
}

// One program of a setup. The programs start in order, each once the one
// before is ready: it manages a new window, if it is a window manager, and
// owns the compositing selection (_NET_WM_CM_S0), if it composites.
struct ManagerProgram {
  std::vector<std::string> argv;
  bool managesWindows = true;
  bool composites = false;
};
std::vector<ManagerProgram> ProgramsOf(WindowManager manager);

// Writes the configuration the setup reads into its (empty) home folder.
void PrepareHome(WindowManager manager, const std::filesystem::path& home);

}  // namespace tobbelin::test::x11
