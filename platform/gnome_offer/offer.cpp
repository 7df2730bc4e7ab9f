#include "platform/gnome_offer/offer.h"

#include <memory>
#include <utility>

#include "platform/compositor/sd_bus_library.h"
#include "platform/compositor/session_pointer.h"
#include "platform/gnome_offer/extension_guide.h"

namespace platform::gnome_offer {

namespace {

// The guide, ticked with the bridge's pointer: it has nothing to say while
// the extension is on the bus.
class TickedGuide final : public compositor::BusUser {
 public:
  TickedGuide(compositor::SessionPointer& bridge, std::function<void(const std::string&)> say)
      : bridge_(bridge), guide_(bridge.Bus().library, bridge.Bus().connection, std::move(say)) {}

  void Tick(compositor::PointerSource::Clock::time_point now) override {
    guide_.Tick(now, bridge_.GnomeExtensionThere());
  }

 private:
  const compositor::SessionPointer& bridge_;
  ExtensionGuide guide_;
};

}  // namespace

void OfferOn(compositor::SessionPointer& bridge, std::function<void(const std::string&)> say) {
  bridge.Attach(std::make_unique<TickedGuide>(bridge, std::move(say)));
}

}  // namespace platform::gnome_offer
