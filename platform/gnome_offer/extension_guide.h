// Under GNOME on Wayland, while the program's GNOME Shell extension does not
// run: finds out why from the Shell (org.gnome.Shell.Extensions) and the
// extension folders, says so on stderr, and offers the one step that turns
// it on in a desktop notification (org.freedesktop.Notifications), once per
// login and state (extension_offer.h). What it remembers lives in a file of
// its own: $XDG_STATE_HOME/tobbelin/gnome-extension. Nothing here waits for
// the bus: each question goes out asynchronously on the program's connection.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "platform/gnome_offer/extension_offer.h"

struct sd_bus;
struct sd_bus_message;

namespace platform::compositor {
struct SdBusLibrary;
}  // namespace platform::compositor

namespace platform::gnome_offer {

using compositor::SdBusLibrary;

class ExtensionGuide {
 public:
  using Clock = std::chrono::steady_clock;
  // How long after the start it looks: an extension that starts with the
  // session (the program started at login) has time to come onto the bus.
  static constexpr Clock::duration kLookAfter = std::chrono::seconds(3);

  ExtensionGuide(const SdBusLibrary& bus, sd_bus* connection,
                 std::function<void(const std::string&)> say);
  ExtensionGuide(const ExtensionGuide&) = delete;
  ExtensionGuide& operator=(const ExtensionGuide&) = delete;

  // Once a tick. `helperThere`: the extension's bus name has an owner, so
  // nothing is to be said.
  void Tick(Clock::time_point now, bool helperThere);

 private:
  friend struct GuideCallbacks;  // calls the handlers below

  void Ask();
  bool OnBusId(sd_bus_message* reply);
  bool OnShellPid(sd_bus_message* reply);
  bool OnShellVersion(sd_bus_message* reply);
  bool OnUserExtensions(sd_bus_message* reply);
  bool OnInfo(sd_bus_message* reply);
  bool OnNotified(sd_bus_message* reply);
  bool OnNotificationSignal(sd_bus_message* message);
  void Answered();
  void Decide();
  void Notify(const Offer& offer);
  void Enable();
  void Remember() const;

  const SdBusLibrary& bus_;
  sd_bus* connection_;
  std::function<void(const std::string&)> say_;
  Clock::time_point lookAt_;
  bool asked_ = false;
  int waiting_ = 0;      // replies still to come before deciding
  bool failed_ = false;  // no GNOME Shell to ask
  std::string busId_;
  std::uint32_t shellPid_ = 0;
  int shellMajor_ = 0;
  ShellFacts facts_;
  ExtensionState state_ = ExtensionState::Active;
  Remembered remembered_;
  std::string notifier_;  // the notification server's unique name
  std::uint32_t notification_ = 0;
};

}  // namespace platform::gnome_offer
