// The scale of an X11 desktop, as desktops publish it for their programs:
// the resource Xft.dpi (in the resource database on the root window, which
// xrdb and the desktops' settings daemons fill), 96 dpi being scale 1;
// without it, the environment's GDK_SCALE (a whole number, as GTK reads it);
// without either, 1. Never from the screen's size in millimetres, which X
// servers often make up.
#pragma once

#include <optional>
#include <string_view>

#include "platform/geometry/device_scale.h"

namespace platform::x11 {

// The value of Xft.dpi in a resource database's text (lines "name:\tvalue"),
// when it is a positive number.
std::optional<double> XftDpi(std::string_view resources);

// `resources`: the root window's resource database, nullptr when there is
// none; `gdkScale`: GDK_SCALE's value, nullptr when unset.
DeviceScale DesktopScale(const char* resources, const char* gdkScale);

}  // namespace platform::x11
