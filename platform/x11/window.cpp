// The X11 window system's windows: made, placed, shaped, shown, kept above.
#include "platform/x11/x11_system.h"

#include <algorithm>
#include <vector>

#include "platform/base/failure.h"
#include "platform/x11/settle_times.h"

namespace platform::x11 {

// --- windows ---

X11System::FormWindow* X11System::Find(Hwnd window) {
  const auto it = windows_.find(static_cast<Window>(window));
  return it == windows_.end() ? nullptr : &it->second;
}

X11System::FormWindow& X11System::Get(Hwnd window) {
  FormWindow* found = Find(window);
  if (found == nullptr) Fail(Failure::Kind::InvalidValue, "no such window");
  return *found;
}

bool X11System::IsWindow(Hwnd window) {
  return Find(window) != nullptr;
}

Hwnd X11System::CreateFormWindow(const WindowDesign& design) {
  const RECT origin = Primary();
  const int width = std::max(design.width, 1);
  const int height = std::max(design.height, 1);
  if (!visual_) visual_ = ChooseWindowVisual(display_, screen_, survey_.Facts().compositingManager);
  XSetWindowAttributes attributes{};
  attributes.background_pixmap = None;
  attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask |
                          VisibilityChangeMask | PropertyChangeMask;
  unsigned long mask = CWBackPixmap | CWEventMask;
  if (visual_->colormap != None) {
    // A depth other than the parent's: a colormap and border of its own.
    attributes.colormap = visual_->colormap;
    attributes.border_pixel = 0;
    mask |= CWColormap | CWBorderPixel;
  }
  if (survey_.Facts().windowManager == kWlrootsManager) {
    // wlroots' compositors (sway, labwc) centre a window they manage or let
    // a later one cover it, and sway centres it again at each move the
    // program asks. A window they do not manage stands where it asks, above
    // every window, on every workspace, and takes no focus (a utility).
    attributes.override_redirect = True;
    mask |= CWOverrideRedirect;
  }
  const POINT root{design.x + origin.left, design.y + origin.top};
  // Made on the root: XWayland's window managers (wlroots') learn of a window
  // only from its creation there, never from a reparenting.
  const Window id = XCreateWindow(display_, root_, root.x, root.y, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), 0, visual_->depth, InputOutput,
                                  visual_->visual, mask, &attributes);
  if (id == 0) Fail(Failure::Kind::Unreachable, "cannot create a window");
  // Shaped (to nothing, until its own outline comes) in the same batch of
  // requests as its creation: some compositing managers (marco) decide on a
  // shadow when they first see a window, and never look at its shape again.
  if (survey_.Facts().shape) x11::SetWindowShape(display_, id, false, {});

  FormWindow& window = windows_[id];
  window.id = id;
  window.design = design;
  window.design.width = width;
  window.design.height = height;
  window.design.icon = {};  // only read here
  window.askedRoot = root;
  DescribeWindow(display_, id, atoms_, design, root,
                 FocusRefusalFor(survey_.Facts().windowManager));
  window.image = std::make_unique<WindowImage>(display_, id, visual_->visual, visual_->depth,
                                               visual_->alpha, width, height);
  return static_cast<Hwnd>(id);
}

void X11System::ResizeFormWindow(Hwnd window, int width, int height) {
  FormWindow& form = Get(window);
  // Around its centre: rebuilt for a monitor of another scale, it stays on
  // that monitor (and cannot flip back to the other scale).
  const POINT centre = Centre(form);
  form.design.width = std::max(width, 1);
  form.design.height = std::max(height, 1);
  const POINT root{centre.x - form.design.width / 2, centre.y - form.design.height / 2};
  form.askedRoot = root;
  if (form.mapAsked) {
    if (form.keptAt) form.keptAt = root;
    AskToMove(form, root);
  } else {
    XMoveWindow(display_, form.id, root.x, root.y);
  }
  SetPositionHints(display_, form.id, form.askedRoot, form.design.width, form.design.height);
  XResizeWindow(display_, form.id, static_cast<unsigned>(form.design.width),
                static_cast<unsigned>(form.design.height));
  form.image = std::make_unique<WindowImage>(display_, form.id, visual_->visual, visual_->depth,
                                             visual_->alpha, form.design.width, form.design.height);
}

SIZE X11System::WindowSize(Hwnd window) {
  const FormWindow& form = Get(window);
  return {form.design.width, form.design.height};
}

void X11System::MoveFormWindow(Hwnd window, int x, int y) {
  FormWindow& form = Get(window);
  const RECT origin = Primary();
  const POINT root{x + origin.left, y + origin.top};
  form.askedRoot = root;
  // The program's own move after the monitors changed (back within reach):
  // that is the place to keep from now on.
  if (form.keptAt) form.keptAt = root;
  if (!form.mapAsked) {
    SetPositionHints(display_, form.id, root, form.design.width, form.design.height);
    XMoveWindow(display_, form.id, root.x, root.y);
    return;
  }
  AskToMove(form, root);
}

void X11System::AskToMove(FormWindow& window, POINT root) {
  // Not where it goes, or stands, already: a request that changes nothing
  // may go unanswered (some window managers say nothing back).
  const std::optional<POINT> known = window.moveAsked ? window.moveAsked : window.rootPosition;
  if (known && known->x == root.x && known->y == root.y) return;
  window.moveAsked = root;
  window.moveAskedAt = TimerSchedule::Clock::now();
  XMoveWindow(display_, window.id, root.x, root.y);
}

POINT X11System::RootPosition(FormWindow& window) {
  // A move of ours is on its way: that is where the window goes. A window
  // manager carries out moves of its windows in its own time, so neither a
  // configure event for an earlier move nor the server may know it yet.
  if (window.moveAsked) {
    if (TimerSchedule::Clock::now() - window.moveAskedAt < kMoveSettles) return *window.moveAsked;
    window.moveAsked.reset();
    window.rootPosition.reset();
  }
  // Every tick needs it: a known position saves a round trip to the server.
  // The window manager tells of every later move by a configure event.
  if (window.rootPosition) return *window.rootPosition;
  int x = 0;
  int y = 0;
  Window child = 0;
  XTranslateCoordinates(display_, window.id, root_, 0, 0, &x, &y, &child);
  window.rootPosition = POINT{x, y};
  return {x, y};
}

void X11System::Configured(const XConfigureEvent& event) {
  FormWindow* form = Find(static_cast<Hwnd>(event.window));
  if (form == nullptr) return;
  // A window manager's own (synthetic) event gives root coordinates; so does
  // the server's while the window is the root's child. Inside a frame the
  // server's are relative to the frame: the position is unknown then.
  if (event.send_event || !form->reparented) {
    form->rootPosition = POINT{event.x, event.y};
    form->toldPosition = form->rootPosition;
    if (form->keptAt && !move_ && !form->moveAsked &&
        TimerSchedule::Clock::now() < form->keptUntil &&
        (form->keptAt->x != event.x || form->keptAt->y != event.y)) {
      const POINT back = *form->keptAt;
      form->keptAt.reset();
      AskToMove(*form, back);
      return;
    }
    // Only the last place asked for ends the wait: an event for an earlier
    // one belongs to an earlier move, and the last one is still to come.
    if (form->moveAsked && form->moveAsked->x == event.x && form->moveAsked->y == event.y)
      form->moveAsked.reset();
  } else {
    form->rootPosition.reset();
  }
}

POINT X11System::FormWindowPosition(Hwnd window) {
  FormWindow& form = Get(window);
  // Before it is asked to map, a window manager may not yet have carried out the
  // last move; where it was asked to go is where it will be.
  const RECT origin = Primary();
  const POINT root = form.mapAsked ? RootPosition(form) : form.askedRoot;
  return {root.x - origin.left, root.y - origin.top};
}

void X11System::ShowFormWindow(Hwnd window) {
  FormWindow& form = Get(window);
  form.showAsked = true;
  // Mapped with its first picture, so it never shows up blank.
  if (form.image->HasPicture()) AskToMap(form);
}

void X11System::AskToMap(FormWindow& window) {
  if (window.mapAsked) return;
  // Never given an outline: whole, not the nothing it was made with.
  if (!window.shapeSet && survey_.Facts().shape) {
    x11::ClearWindowShape(display_, window.id, survey_.Facts().inputShape);
  }
  window.mapAsked = true;
  window.mapAskedAt = TimerSchedule::Clock::now();
  window.firstMapAskedAt = window.mapAskedAt;
  XMapRaised(display_, window.id);
  XFlush(display_);
}

void X11System::Mapped(FormWindow& window) {
  if (window.mapped) return;
  window.mapped = true;
  window.everMapped = true;
  if (window.placedOnce) return;
  window.placedOnce = true;
  // Window managers place a new window by their own rules: some off by the
  // frame they would have drawn, some after mapping it, some under a bar,
  // some with a border of their own. Now that it is theirs, ask once more
  // for the place asked for at first, and for no border; the configure
  // events tell where it stands.
  XWindowChanges changes{};
  changes.x = window.askedRoot.x;
  changes.y = window.askedRoot.y;
  changes.border_width = 0;
  XConfigureWindow(display_, window.id, CWX | CWY | CWBorderWidth, &changes);
}

void X11System::Reparented(const XReparentEvent& event) {
  FormWindow* form = Find(static_cast<Hwnd>(event.window));
  if (form == nullptr) return;
  const bool toRoot = event.parent == root_;
  if (toRoot && form->reparented) {
    // Its window manager let it go: it ended, or another replaces it. Until
    // the next one takes it, nobody keeps it above, and the next one reads
    // what the window says of itself.
    form->managed = false;
    form->unmanagedAt = POINT{event.x, event.y};
    form->toldPosition = form->unmanagedAt;
    form->restateUntil = TimerSchedule::Clock::time_point::max();
    form->placeRestored = false;
    SetUnmanagedState(display_, form->id, atoms_, form->design.taskbarButton);
  } else if (!toRoot) {
    Restate(*form);
  }
  form->reparented = !toRoot;
  form->rootPosition.reset();
}

void X11System::ManagerCame() {
  // A new window manager took over (the old one may not have framed the
  // window, and then says nothing to it as it goes): once it has the
  // window, it is told what the window wants.
  const auto now = TimerSchedule::Clock::now();
  for (auto& entry : windows_) {
    FormWindow& form = entry.second;
    if (!form.mapAsked) continue;
    if (!form.unmanagedAt) {
      form.unmanagedAt = form.toldPosition ? *form.toldPosition : RootPosition(form);
      form.placeRestored = false;
    }
    form.restateUntil = now + kManagerSettles;
  }
}

void X11System::Restate(FormWindow& window) {
  // Only for a manager that has just taken the window over: asked again
  // to raise it, and for its place and no border; where it
  // puts the window by its own rules, the window goes back.
  if (!window.unmanagedAt) return;
  const auto now = TimerSchedule::Clock::now();
  if (now >= window.restateUntil) {
    window.unmanagedAt.reset();
    return;
  }
  // A manager frames a window and then sets its state (or the other way
  // round): both steps, while it settles, get the same answer.
  if (window.restateUntil == TimerSchedule::Clock::time_point::max()) {
    window.restateUntil = now + kManagerSettles;
  }
  // Its state (on every workspace, above, off the taskbar) is the
  // window's own properties, which every manager reads as it takes the
  // window over; only the raise is asked again.
  XRaiseWindow(display_, window.id);
  // The place once: a drag since has the last word.
  if (window.placeRestored || move_) return;
  window.placeRestored = true;
  XWindowChanges changes{};
  changes.x = window.unmanagedAt->x;
  changes.y = window.unmanagedAt->y;
  changes.border_width = 0;
  XConfigureWindow(display_, window.id, CWX | CWY | CWBorderWidth, &changes);
}

void X11System::PropertyChanged(const XPropertyEvent& event) {
  if (event.atom != atoms_.wmState) return;
  // A window manager sets WM_STATE on the windows it manages.
  if (FormWindow* form = Find(static_cast<Hwnd>(event.window))) {
    form->managed = event.state == PropertyNewValue;
    if (form->managed) Restate(*form);
  }
}

void X11System::KeepAbove(TimerSchedule::Clock::time_point now) {
  // A window manager keeps the window above others (it asked to be); with
  // none, a window mapped or raised later covers it, and it raises itself.
  if (now - lastRaise_ < kRaiseInterval) return;
  for (auto& entry : windows_) {
    FormWindow& form = entry.second;
    if (!form.covered || form.managed || !form.mapped) continue;
    form.covered = false;
    lastRaise_ = now;
    XRaiseWindow(display_, form.id);
  }
}

void X11System::PresentImage(Hwnd window, const Image& image, const RECT& changed) {
  FormWindow& form = Get(window);
  form.image->Present(image, changed);
  if (form.showAsked) AskToMap(form);
}

void X11System::MakeTopmost(Hwnd window, bool /*activate*/) {
  // Never activated: the window takes no input focus (see DescribeWindow).
  const FormWindow& form = Get(window);
  if (form.mapAsked) {
    RequestAbove(display_, root_, form.id, atoms_);
  } else {
    SetInitialState(display_, form.id, atoms_, form.design.taskbarButton, true);
  }
}

void X11System::SetWindowShape(Hwnd window, const Region* shape) {
  FormWindow& form = Get(window);
  form.shapeSet = true;
  const ServerFacts& facts = survey_.Facts();
  if (shape == nullptr) {
    form.image->Whole();
    if (facts.shape) x11::ClearWindowShape(display_, form.id, facts.inputShape);
    return;
  }
  // The alpha channel, where there is one, is cut the same way.
  form.image->Cut(shape->Rectangles());
  if (!facts.shape) return;
  // Clipped to the window first: the protocol carries 16-bit coordinates.
  std::vector<ShapeRectangle> rectangles;
  for (const RECT& r : shape->Rectangles()) {
    const int left = std::max(r.left, 0);
    const int top = std::max(r.top, 0);
    const int right = std::min(r.right, form.design.width);
    const int bottom = std::min(r.bottom, form.design.height);
    if (left >= right || top >= bottom) continue;
    rectangles.push_back({static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
                          static_cast<std::uint16_t>(right - left),
                          static_cast<std::uint16_t>(bottom - top)});
  }
  // The input shape too: see-through pixels let clicks through as well.
  x11::SetWindowShape(display_, form.id, facts.inputShape, rectangles);
}

}  // namespace platform::x11
