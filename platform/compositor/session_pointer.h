// The pointer's position from the compositor's helpers on the session bus
// (bus_helper.h): on GNOME Shell the program's extension, which the program
// asks to watch for it (gnome/); on KDE Plasma a KWin script that the program
// loads while it runs (kwin/). Both push each new position to the program's
// object when the pointer moves, the next only once the program has answered
// the last. Pushes are taken only from a helper the program registered with
// (its unique name on the bus), and only numbers that can be a position.
// Nothing here waits for the bus: calls go out asynchronously, and each turn
// of the event loop handles a bounded number of messages. Others may share
// the connection (the GNOME offer, platform/gnome_offer).
#pragma once

#include <memory>

#include "platform/compositor/pointer_source.h"

namespace platform::compositor {

struct SessionBus;  // sd_bus_library.h

// Another user of the connection, ticked with the pointer.
class BusUser {
 public:
  virtual ~BusUser() = default;
  virtual void Tick(PointerSource::Clock::time_point now) = 0;
};

class SessionPointer : public PointerSource {
 public:
  // The most messages handled in one turn of the event loop: a flood on the
  // bus never holds up a tick or the X events.
  static constexpr int kMessagesPerTurn = 64;

  // Connects to the session bus and starts looking for a helper; nullptr
  // when there is no session bus or no library to reach it. Leaving unloads
  // the KWin script.
  static std::unique_ptr<SessionPointer> Connect();

  // The connection, for others on the same bus.
  virtual const SessionBus& Bus() const = 0;
  // Whether GNOME Shell's extension is on the bus.
  virtual bool GnomeExtensionThere() const = 0;
  // Another user of the connection, ticked after the helpers each time the
  // position is asked, and let go of once the connection is closed.
  virtual void Attach(std::unique_ptr<BusUser> user) = 0;
};

}  // namespace platform::compositor
