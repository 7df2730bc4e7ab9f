// GNOME Shell's extensions as the Shell tells of them, and a desktop
// notification server of the test's own (headless GNOME Shell 43 has none).
#pragma once

#include <sys/types.h>
#include <systemd/sd-bus.h>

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

// org.freedesktop.Notifications on the session's bus, on a connection of its
// own: keeps what Notify was given, and invokes an action as a user's click
// on it would.
class NotificationServer {
 public:
  struct Shown {
    std::uint32_t id;
    std::string summary;
    std::string body;
    std::vector<std::string> actions;  // key, label, key, label, ...
  };

  explicit NotificationServer(Session& session);
  ~NotificationServer();
  NotificationServer(const NotificationServer&) = delete;
  NotificationServer& operator=(const NotificationServer&) = delete;

  // Handles calls for `span`, or until `count` notifications were shown.
  void Serve(std::chrono::milliseconds span, std::size_t count = SIZE_MAX);
  const std::vector<Shown>& shown() const { return shown_; }
  // The user clicks the action `key` of the notification `id`; it closes.
  void Invoke(std::uint32_t id, const std::string& key);

 private:
  static int OnNotify(sd_bus_message* call, void* self, sd_bus_error* error);

  sd_bus* bus_ = nullptr;
  sd_bus_slot* object_ = nullptr;
  std::vector<Shown> shown_;
};

}  // namespace tobbelin::test::wayland
