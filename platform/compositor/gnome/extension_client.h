// GNOME Shell: the program's extension (pointer.js) pushes the pointer once
// asked to watch for the program. It is looked for on the bus now and
// whenever it comes or goes; it refuses to watch until the Shell knows the
// program's window, so it is asked again a little later (WatchRetry).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/compositor/bus_helper.h"
#include "platform/compositor/pointer_push.h"

struct sd_bus;
struct sd_bus_message;

namespace platform::compositor {

struct SdBusLibrary;

class GnomeExtensionClient final : public BusHelper {
 public:
  // `forget` drops the last push taken: it no longer says where the pointer is.
  GnomeExtensionClient(const SdBusLibrary& bus, sd_bus* connection, std::function<void()> forget);
  // Starts looking for the extension.
  void Start();
  // Whether the extension's bus name has an owner.
  bool There() const { return !owner_.empty(); }

  bool Sends(std::string_view sender) const override;
  void Tick(Clock::time_point now) override;

 private:
  bool OnOwnerChanged(sd_bus_message* message);
  bool OnOwner(sd_bus_message* reply);
  bool OnWatching(sd_bus_message* reply);
  // Asks the extension to push to us from now on.
  void Watch();
  void Gone();

  const SdBusLibrary& bus_;
  sd_bus* connection_;
  std::function<void()> forget_;
  std::string owner_;      // the extension's connection: pushes come only from it
  bool pushes_ = false;    // it watches for us
  WatchRetry watchRetry_;  // it refused: asked again later
};

}  // namespace platform::compositor
