/*
 * Remembers X11's last position and which source was last taken, so a tick with neither a move nor
 * a push repeats the last choice.
 */
#include "platform/x11/pointer_choice.h"

namespace platform::x11 {

std::optional<POINT> PointerChoice::Choose(std::optional<X11Look> x11,
                                           std::optional<HelperLook> helper) {
  // X11's first position counts as a move.
  const bool x11Moved = x11 && (!lastX11_ || x11->at.x != lastX11_->x || x11->at.y != lastX11_->y);
  if (x11) lastX11_ = x11->at;
  // Both in one tick: X11's, the exact one.
  if (x11 && (x11Moved || x11->overWindow)) {
    helperTaken_ = false;
  } else if (helper && helper->pushed) {
    helperTaken_ = true;
  }
  // When the helper was taken but tells nothing this tick, X11's position is used.
  if (helperTaken_ && helper) return helper->at;
  if (x11) return x11->at;
  if (helper) return helper->at;
  return std::nullopt;
}

}  // namespace platform::x11
