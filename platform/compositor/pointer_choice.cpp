/*
 * Picks each tick's pointer. X11's position wins when it moved; the helper's wins after a push
 * while X11's stood still. Otherwise the last one taken is kept, with the other as fallback.
 */
#include "platform/compositor/pointer_choice.h"

namespace platform::compositor {

std::optional<POINT> PointerChoice::Choose(std::optional<POINT> x11,
                                           std::optional<HelperLook> helper) {
  // A first X11 position counts as a move.
  const bool x11Moved = x11 && (!lastX11_ || x11->x != lastX11_->x || x11->y != lastX11_->y);
  if (x11) lastX11_ = x11;
  // Both in one tick: X11's, the exact one.
  if (x11Moved) {
    helperTaken_ = false;
  } else if (helper && helper->pushed) {
    helperTaken_ = true;
  }
  if (helperTaken_ && helper) return helper->at;
  if (x11) return x11;
  if (helper) return helper->at;
  return std::nullopt;
}

}  // namespace platform::compositor
