// The real executable, copied into a folder of its own, started on a test's
// desktop. Its settings file lives beside the copy, its user's configuration
// in the folder's own home, its lock file in the folder's own runtime
// directory, so tests never see each other's copies.
#pragma once

#include <chrono>
#include <filesystem>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "tests/fixture/child.h"
#include "tests/x11/desktop.h"

namespace tobbelin_x11 {

// How long a copy may take to end once told to (a double-click, a signal),
// and, in WaitForWindow, to show its window: generous, as a copy may run
// under valgrind.
inline constexpr std::chrono::seconds kEndsWithin{30};

class Companion {
 public:
  // `desktop` may be null: then the program starts without a display.
  explicit Companion(const Desktop* desktop);
  ~Companion();
  Companion(const Companion&) = delete;
  Companion& operator=(const Companion&) = delete;

  std::filesystem::path SettingsPath() const { return folder_ / "app" / "tobbelin.ini"; }
  // The user's own copy of the settings file, for a folder the user cannot write.
  std::filesystem::path UserCopyPath() const {
    return folder_ / "home" / ".config" / "tobbelin" / "tobbelin.ini";
  }
  void WriteSettings(const std::string& text) const;
  // The settings file's bytes; none when there is no file.
  std::optional<std::string> Settings() const;
  // What the program's runs wrote to stdout and stderr.
  std::string Output() const;

  // From now on the copies run as a user whom the operating system does not
  // let write the executable's folder, as in a system-wide install: the user
  // nobody. That needs root: false when it cannot be (a failure on CI), and
  // the test skips.
  bool RunAsOrdinaryUser();

  // Copies started from now on go to this desktop (null: no display).
  void UseDesktop(const Desktop* desktop) { desktop_ = desktop; }
  // Stops every copy that still runs.
  void StopAll();

  // Starts one more copy; it stays the Companion's until the end. A wrapper
  // (such as prlimit with its options) runs the executable when given.
  Child& Start(const std::vector<std::string>& wrapper = {});
  std::filesystem::path AppFolder() const { return folder_ / "app"; }
  // Copies started from now on find no XDG_RUNTIME_DIR, so they lock in
  // the folder that all users share.
  void UseSharedLockFolder() { sharedLockFolder_ = true; }
  // The lock file the copies use there.
  std::string SharedLockFile() const;
  // The one window of the class "tobbelin" once the window manager manages
  // it and it is on the screen; 0 (and a test failure) if none comes.
  WindowId WaitForWindow();

 private:
  const Desktop* desktop_;
  std::filesystem::path folder_;
  std::vector<std::string> asUser_;  // what runs the program as another user
  std::list<Child> runs_;
  bool sharedLockFolder_ = false;
};

}  // namespace tobbelin_x11
