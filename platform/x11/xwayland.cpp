/*
 * Tells whether the X server is XWayland. An extension of that name answers at once; otherwise, if
 * RandR is present, the name prefix of the first output in the current screen resources decides.
 */
#include "platform/x11/xwayland.h"

#include <X11/extensions/Xrandr.h>

#include <string_view>

namespace platform::x11 {

bool RunsOnXWayland(Display* display) {
  int opcode = 0;
  int event = 0;
  int error = 0;
  if (XQueryExtension(display, "XWAYLAND", &opcode, &event, &error) != 0) return true;
  if (XRRQueryExtension(display, &event, &error) == 0) return false;
  XRRScreenResources* resources =
      XRRGetScreenResourcesCurrent(display, XDefaultRootWindow(display));
  if (resources == nullptr) return false;
  bool xwayland = false;
  // Only outputs[0] is looked at, and a screen without outputs counts as not XWayland.
  if (resources->noutput > 0) {
    if (XRROutputInfo* output = XRRGetOutputInfo(display, resources, resources->outputs[0])) {
      xwayland = std::string_view(output->name, static_cast<std::size_t>(output->nameLen))
                     .starts_with("XWAYLAND");
      XRRFreeOutputInfo(output);
    }
  }
  XRRFreeScreenResources(resources);
  return xwayland;
}

}  // namespace platform::x11
