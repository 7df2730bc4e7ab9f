// The compositor bridge reaching up into X11 and into the GNOME offer, which
// rest on it: refused.
#pragma once

#include "platform/gnome_offer/offer.h"
#include "platform/x11/x11_system.h"
