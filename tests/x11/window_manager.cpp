#include "tests/x11/window_manager.h"

#include <fstream>
#include <stdexcept>

namespace tobbelin::test::x11 {

namespace {

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Debian's own i3 configuration (its bar included) without the programs it
// starts at login (applets, screen locker, the first-run wizard).
std::string I3Configuration() {
  std::ifstream in("/etc/i3/config");
  if (!in) throw std::runtime_error("/etc/i3/config is missing: is i3-wm installed?");
  std::string text;
  for (std::string line; std::getline(in, line);) {
    const auto start = line.find_first_not_of(" \t");
    if (start != std::string::npos && line.compare(start, 5, "exec ") == 0) continue;
    text += line + "\n";
  }
  return text;
}

}  // namespace

const std::vector<WindowManager>& AllWindowManagers() {
  static const std::vector<WindowManager> all = {
      WindowManager::NoManager,    WindowManager::Openbox,
      WindowManager::OpenboxPicom, WindowManager::OpenboxPicomShadows,
      WindowManager::Xfwm4,        WindowManager::Xfwm4Compositing,
      WindowManager::Fluxbox,      WindowManager::IceWM,
      WindowManager::I3,           WindowManager::Awesome,
      WindowManager::Metacity,     WindowManager::Marco,
      WindowManager::Mutter,       WindowManager::KWin};
  return all;
}

std::string NameOf(WindowManager manager) {
  switch (manager) {
    case WindowManager::NoManager:
      return "none";
    case WindowManager::Openbox:
      return "openbox";
    case WindowManager::OpenboxPicom:
      return "openbox_picom";
    case WindowManager::OpenboxPicomShadows:
      return "openbox_picom_shadows";
    case WindowManager::Xfwm4:
      return "xfwm4";
    case WindowManager::Xfwm4Compositing:
      return "xfwm4_compositing";
    case WindowManager::Fluxbox:
      return "fluxbox";
    case WindowManager::IceWM:
      return "icewm";
    case WindowManager::I3:
      return "i3";
    case WindowManager::Awesome:
      return "awesome";
    case WindowManager::Metacity:
      return "metacity";
    case WindowManager::Marco:
      return "marco";
    case WindowManager::Mutter:
      return "mutter";
    case WindowManager::KWin:
      return "kwin_x11";
  }
  return "unknown";
}

std::vector<ManagerProgram> ProgramsOf(WindowManager manager) {
  const ManagerProgram openbox{{"/usr/bin/openbox", "--sm-disable"}};
  // Managers that want a session bus get one of their own.
  const auto withBus = [](std::vector<std::string> argv, bool composites) {
    argv.insert(argv.begin(), {"/usr/bin/dbus-run-session", "--"});
    return ManagerProgram{argv, true, composites};
  };
  switch (manager) {
    case WindowManager::NoManager:
      return {};
    case WindowManager::Openbox:
      return {openbox};
    case WindowManager::OpenboxPicom:
      return {openbox, {{"/usr/bin/picom"}, false, true}};
    case WindowManager::OpenboxPicomShadows:
      // picom draws a shadow round every window but a desktop's, whatever
      // its shape, type or properties, unless told otherwise: its manual's
      // rule for shaped windows is part of the setup.
      return {openbox,
              {{"/usr/bin/picom", "--shadow", "--shadow-exclude", "bounding_shaped"}, false, true}};
    case WindowManager::Xfwm4:
      return {withBus({"/usr/bin/xfwm4", "--compositor=off"}, false)};
    case WindowManager::Xfwm4Compositing:
      return {withBus({"/usr/bin/xfwm4", "--compositor=on"}, true)};
    case WindowManager::Fluxbox:
      return {{{"/usr/bin/fluxbox"}}};
    case WindowManager::IceWM:
      return {{{"/usr/bin/icewm"}}};
    case WindowManager::I3:
      return {{{"/usr/bin/i3"}}};
    case WindowManager::Awesome:
      // Without a bus it launches one for itself (X11's autolaunch), which
      // outlives it.
      return {withBus({"/usr/bin/awesome"}, false)};
    case WindowManager::Metacity:
      return {withBus({"/usr/bin/metacity", "--replace"}, true)};
    case WindowManager::Marco:
      return {withBus({"/usr/bin/marco", "--replace"}, true)};
    case WindowManager::Mutter:
      return {withBus({"/usr/bin/mutter", "--x11", "--replace"}, true)};
    case WindowManager::KWin:
      return {withBus({"/usr/bin/kwin_x11", "--replace"}, true)};
  }
  return {};
}

void PrepareHome(WindowManager manager, const std::filesystem::path& home) {
  switch (manager) {
    case WindowManager::Fluxbox:
      // Its default style runs a wallpaper setter that is not there, and
      // says so in a message box.
      WriteFile(home / ".fluxbox" / "overlay", "background: none\n");
      break;
    case WindowManager::I3:
      // Without a configuration it asks the user to make one.
      WriteFile(home / ".config" / "i3" / "config", I3Configuration());
      break;
    default:
      break;
  }
}

}  // namespace tobbelin::test::x11
