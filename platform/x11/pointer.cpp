// The X11 window system's pointer: where it is, and the moves it drives.
#include "platform/x11/x11_system.h"

#include <utility>

#include "platform/compositor/session_pointer.h"
#include "platform/gnome_offer/offer.h"
#include "platform/x11/settle_times.h"

namespace platform::x11 {

namespace {

// The compositor's helpers on the session bus, and the GNOME offer on the
// same connection.
std::unique_ptr<compositor::PointerSource> ConnectBridge() {
  std::unique_ptr<compositor::SessionPointer> bridge = compositor::SessionPointer::Connect();
  if (bridge) gnome_offer::OfferOn(*bridge, Say);
  return bridge;
}

}  // namespace

// --- pointer and moves ---

void X11System::OpenPointerSources() {
  pointerSourcesOpened_ = true;
  // XWayland sees the pointer only over X11 windows; a helper of the
  // compositor may tell where it is elsewhere.
  if (XWayland()) compositor_ = ConnectBridge();
  if (XWayland()) cursorCapture_ = compositor::CursorCapture::Connect();
  if (compositor_) endSignals_ = posix::EndSignals::Catch();
  pointerLine_ = PointerLine::Open(XDisplayString(display_));
}

void X11System::LookForBusAgain() {
  // A restarted bus, or one that was away a moment: the helper's pushes come
  // to the new connection. Until then X11 tells.
  const auto now = TimerSchedule::Clock::now();
  if (now - busLookedFor_ < kBusLookInterval) return;
  busLookedFor_ = now;
  if (std::unique_ptr<compositor::PointerSource> again = ConnectBridge()) {
    compositor_ = std::move(again);
  }
}

void X11System::EndBySignal(int signal) {
  // Without writing the settings file, as the signal would have ended it.
  compositor_.reset();
  endSignals_.reset();
  posix::EndSignals::EndBy(signal);
}

POINT X11System::PointerPosition() {
  // At the first question, not at start: until then the server and the
  // window manager have the window's map to see to.
  if (!pointerSourcesOpened_) OpenPointerSources();
  if (compositor_ && compositor_->Lost()) LookForBusAgain();
  // Not offered, or the compositor went: X11 tells on its own.
  if (cursorCapture_ && cursorCapture_->Lost()) cursorCapture_.reset();
  const RECT origin = Primary();
  std::optional<POINT> x11;
  if (pointerLine_) {
    x11 = pointerLine_->Position(static_cast<std::uint32_t>(root_));
    if (!x11) pointerLine_.reset();
  }
  if (!x11) {
    Window rootReturn = 0;
    Window child = 0;
    POINT asked;
    int windowX = 0;
    int windowY = 0;
    unsigned int mask = 0;
    XQueryPointer(display_, root_, &rootReturn, &child, &asked.x, &asked.y, &windowX, &windowY,
                  &mask);
    x11 = asked;
  }
  // Where a source tells the pointer, on X11's root: GNOME's and KWin's
  // helpers in the compositor's space (the outputs' area), cursor capture in
  // the space its own pushes carry.
  const auto told = [this](compositor::PointerSource* source, const std::optional<RECT>& global)
      -> std::optional<compositor::PointerChoice::HelperLook> {
    if (source == nullptr) return std::nullopt;
    const std::optional<compositor::PointerSource::Told> push = source->Position();
    if (!push) return std::nullopt;
    const std::optional<POINT> root = compositor::RootFromPush(push->push, RootSize(), global);
    if (!root) return std::nullopt;
    return compositor::PointerChoice::HelperLook{*root, push->fresh};
  };
  // GNOME's and KWin's helpers first, where one tells.
  std::optional<compositor::PointerChoice::HelperLook> helper =
      told(compositor_.get(),
           outputs_ ? std::optional<RECT>(compositor::GlobalArea(*outputs_)) : std::nullopt);
  if (!helper) helper = told(cursorCapture_.get(), std::nullopt);
  const POINT root = pointerChoice_.Choose(x11, helper).value_or(*x11);
  return {root.x - origin.left, root.y - origin.top};
}

void X11System::ReleasePointer() {
  if (move_) {
    EndMove();
  } else {
    // Also ends the grab a button press gives its window.
    XUngrabPointer(display_, CurrentTime);
  }
}

void X11System::BeginMove(Hwnd window) {
  FormWindow* form = Find(window);
  if (form == nullptr || !form->mapAsked || move_) return;
  Window rootReturn = 0;
  Window child = 0;
  POINT now;
  int windowX = 0;
  int windowY = 0;
  unsigned int mask = 0;
  const int grabbed = XGrabPointer(display_, form->id, False,
                                   ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                   GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
  if (grabbed != GrabSuccess) return;
  // Like a press on a title bar: the move lasts while the left button is
  // held. Asked once the grab holds: a release from now on comes to us, and
  // one before it (while the press's own grab was let go) shows here.
  XQueryPointer(display_, root_, &rootReturn, &child, &now.x, &now.y, &windowX, &windowY, &mask);
  if ((mask & Button1Mask) == 0) {
    XUngrabPointer(display_, CurrentTime);
    return;
  }
  move_ = Move{form->id, pressRoot_.value_or(now), RootPosition(*form)};
  // The user places it now: no place of before is asked for again.
  form->placeRestored = true;
  form->keptAt.reset();
  Follow(now.x, now.y);
}

void X11System::Follow(int rootX, int rootY) {
  if (!move_) return;
  FormWindow* form = Find(static_cast<Hwnd>(move_->window));
  if (form == nullptr) return;
  AskToMove(*form, {move_->windowStart.x + rootX - move_->pointerStart.x,
                    move_->windowStart.y + rootY - move_->pointerStart.y});
}

void X11System::EndMove() {
  move_.reset();
  scaleToFollow_ = true;  // it may have come onto a monitor of another scale
  XUngrabPointer(display_, CurrentTime);
  XFlush(display_);
}

}  // namespace platform::x11
