// The GNOME offer, on the compositor bridge's session bus: while the
// program's GNOME Shell extension does not run, why, said on stderr, and the
// one step that turns it on, offered in a desktop notification
// (extension_guide.h; the states and texts in extension_offer.h).
#pragma once

#include <functional>
#include <string>

namespace platform::compositor {
class SessionPointer;
}  // namespace platform::compositor

namespace platform::gnome_offer {

// Looks, on `bridge`'s connection, from now on for as long as the connection
// lasts. `say` tells the user one line.
void OfferOn(compositor::SessionPointer& bridge, std::function<void(const std::string&)> say);

}  // namespace platform::gnome_offer
