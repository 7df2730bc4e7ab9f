// GNOME Shell's extensions as the Shell tells of them, and a desktop
// notification server of the test's own (headless GNOME Shell 43 has none).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/wayland/session.h"

namespace tobbelin::test::wayland {

inline constexpr const char* kNewerForm = "pointer@tobbelin.invalid";          // GNOME 45 and later
inline constexpr const char* kOlderForm = "pointer-gnome43@tobbelin.invalid";  // GNOME 43, 44

struct ExtensionInfo {
  double state = 0;  // 1 enabled and running, 2 disabled, 4 out of date; 0 unknown
  std::string error;
  std::string path;  // its folder
};

ExtensionInfo Info(Session& session, const std::string& uuid);
// The Shell's major version (43, 48, ...).
int ShellMajor(Session& session);
// The form that Shell runs.
inline const char* OwnForm(int major) {
  return major >= 45 ? kNewerForm : kOlderForm;
}
inline const char* OtherForm(int major) {
  return major >= 45 ? kOlderForm : kNewerForm;
}
// The Shell's enabled-extensions setting, as gsettings prints it.
std::string EnabledExtensions(Session& session);

// The session's notification server, the tests' own (notifications.py,
// started before the Shell): what it was given, and a user's click.
class NotificationServer {
 public:
  struct Shown {
    std::uint32_t id;
    std::string summary;
    std::string body;
    std::vector<std::string> actions;  // key, label, key, label, ...
  };

  explicit NotificationServer(Session& session) : session_(session) {}
  // Waits `span` at most for `count` notifications to have been shown.
  void Serve(std::chrono::milliseconds span, std::size_t count = SIZE_MAX);
  const std::vector<Shown>& shown() const { return shown_; }
  // The user clicks the action `key` of the notification `id`; it closes.
  void Invoke(std::uint32_t id, const std::string& key);

 private:
  void Read();
  Session& session_;
  std::vector<Shown> shown_;
};

}  // namespace tobbelin::test::wayland
