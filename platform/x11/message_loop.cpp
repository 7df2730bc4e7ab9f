// The X11 window system's message loop: events, timers, double-clicks.
#include "platform/x11/x11_system.h"

#include <X11/extensions/Xrandr.h>
#include <poll.h>

#include <algorithm>

#include "platform/x11/settle_times.h"

namespace platform::x11 {

namespace {

// Windows' button numbers: 1 left, 2 right, 4 middle; 0 for wheel and others.
int WindowsButton(unsigned int button) {
  switch (button) {
    case Button1:
      return 1;
    case Button3:
      return 2;
    case Button2:
      return 4;
    default:
      return 0;
  }
}

// Windows' shift flags: 1 Shift, 2 Ctrl, 4 Alt.
int WindowsShift(unsigned int state) {
  return ((state & ShiftMask) != 0 ? 1 : 0) | ((state & ControlMask) != 0 ? 2 : 0) |
         ((state & Mod1Mask) != 0 ? 4 : 0);
}

}  // namespace

// --- events ---

void X11System::Destroyed(Window id) {
  if (Find(static_cast<Hwnd>(id)) == nullptr) return;
  // Its grab went with it.
  if (move_ && move_->window == id) move_.reset();
  windows_.erase(id);
  if (sink_ != nullptr) sink_->OnWindowGone(static_cast<Hwnd>(id));
}

void X11System::StartTimer(Hwnd window, int timerId, int intervalMs) {
  timers_.Start(window, timerId, std::chrono::milliseconds(intervalMs),
                TimerSchedule::Clock::now());
}

void X11System::OnPress(const XButtonEvent& press) {
  const int button = WindowsButton(press.button);
  // While a move holds the pointer, only the left button counts.
  if (button == 0 || (move_ && button != 1)) return;
  if (Find(static_cast<Hwnd>(press.window)) == nullptr || sink_ == nullptr) return;
  const auto hwnd = static_cast<Hwnd>(press.window);
  // Close enough for a double-click: the same distance on every screen.
  const POINT at = Get(hwnd).scale.ToPixels(POINT{press.x_root, press.y_root});
  if (clicks_.Press(button, static_cast<std::uint32_t>(press.time), at.x, at.y)) {
    // The place it stores counts from the primary monitor as it is now.
    // Monitors set by hand (xrandr --setmonitor) change with no event, so
    // they are asked again here, once, rather than every tick.
    primary_.reset();
    sink_->OnDblClick(hwnd);
    return;
  }
  pressRoot_ = POINT{press.x_root, press.y_root};
  sink_->OnMouseDown(hwnd, button, WindowsShift(press.state), press.x, press.y);
  pressRoot_.reset();
}

void X11System::AskAgainToMap(TimerSchedule::Clock::time_point now) {
  // A window manager that is still starting (at login, say) may drop a map
  // request; until the window is mapped, ask again every half second.
  for (auto& entry : windows_) {
    FormWindow& form = entry.second;
    if (form.mapAsked && !form.mapped && now - form.mapAskedAt >= std::chrono::milliseconds(500)) {
      form.mapAskedAt = now;
      XMapRaised(display_, form.id);
    }
    if (form.mapAsked && !form.everMapped && !form.toldUnmapped &&
        now - form.firstMapAskedAt >= kShownWithin) {
      form.toldUnmapped = true;
      Say("the window has not appeared " +
          std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kShownWithin).count()) +
          " s after it asked to be shown: the window manager or compositor has not mapped it "
          "(still asking)");
    }
  }
}

void X11System::Handle(XEvent& event) {
  switch (event.type) {
    case ConfigureNotify:
      Configured(event.xconfigure);
      break;
    case ReparentNotify:
      Reparented(event.xreparent);
      break;
    case UnmapNotify:
      // Not by the program, which never unmaps: a window manager that ended
      // or one that hides it. Mapped again in a while (AskAgainToMap).
      if (FormWindow* form = Find(static_cast<Hwnd>(event.xunmap.window))) {
        form->mapped = false;
        form->mapAskedAt = TimerSchedule::Clock::now();
      }
      break;
    case MapNotify:
      if (FormWindow* form = Find(static_cast<Hwnd>(event.xmap.window))) Mapped(*form);
      break;
    case VisibilityNotify:
      if (FormWindow* form = Find(static_cast<Hwnd>(event.xvisibility.window))) {
        form->covered = event.xvisibility.state != VisibilityUnobscured;
      }
      break;
    case PropertyNotify:
      PropertyChanged(event.xproperty);
      break;
    case Expose: {
      const XExposeEvent& e = event.xexpose;
      if (FormWindow* form = Find(static_cast<Hwnd>(e.window))) {
        form->image->Repaint(e.x, e.y, e.width, e.height);
      }
      break;
    }
    case ButtonPress:
      OnPress(event.xbutton);
      break;
    case ButtonRelease:
      if (move_ && event.xbutton.button == Button1) {
        Follow(event.xbutton.x_root, event.xbutton.y_root);
        EndMove();
      }
      break;
    case MotionNotify: {
      if (!move_) break;
      // Only where the pointer is now matters; skip the ones already passed.
      XEvent latest = event;
      XEvent next;
      while (XEventsQueued(display_, QueuedAfterReading) > 0) {
        XPeekEvent(display_, &next);
        if (next.type != MotionNotify) break;
        XNextEvent(display_, &latest);
      }
      // The button came up where we did not see it: the move is over.
      if ((latest.xmotion.state & Button1Mask) == 0) {
        EndMove();
        break;
      }
      Follow(latest.xmotion.x_root, latest.xmotion.y_root);
      break;
    }
    case DestroyNotify:
      Destroyed(event.xdestroywindow.window);
      break;
    case ClientMessage:
      if (event.xclient.window == root_ && event.xclient.message_type == atoms_.manager &&
          static_cast<Atom>(event.xclient.data.l[1]) == atoms_.wmS0 && screen_ == 0) {
        ManagerCame();
        break;
      }
      // WM_TAKE_FOCUS goes unanswered: the window takes no focus.
      // Closed by the window manager: the window goes, as if destroyed from
      // outside; what follows is the form runtime's to decide.
      if (event.xclient.message_type == atoms_.wmProtocols &&
          static_cast<Atom>(event.xclient.data.l[0]) == atoms_.wmDeleteWindow &&
          Find(static_cast<Hwnd>(event.xclient.window)) != nullptr) {
        XDestroyWindow(display_, event.xclient.window);
      }
      break;
    default:
      if (randrEventBase_ >= 0 && (event.type == randrEventBase_ + RRScreenChangeNotify ||
                                   event.type == randrEventBase_ + RRNotify)) {
        XRRUpdateConfiguration(&event);
        MonitorsChanged();
      }
      break;
  }
}

int X11System::RunMessageLoop() {
  for (auto& entry : windows_) {
    if (entry.second.showAsked) AskToMap(entry.second);
  }
  // The map went out first: RandR's library waits four times for the server.
  if (!watchingMonitors_) WatchMonitors();
  // A new window manager says so to the root (the ICCCM's MANAGER message).
  XSelectInput(display_, root_, StructureNotifyMask);
  const int fd = XConnectionNumber(display_);
  // The request after the last that went out.
  unsigned long unsent = 0;
  while (!quit_) {
    // What Xlib has read already; the connection itself is read only when
    // the poll below says something came, so a tick that brings nothing
    // costs no read.
    while (!quit_ && XEventsQueued(display_, QueuedAlready) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      Handle(event);
    }
    // Once for a change's whole burst of events, when the monitors stand
    // as it left them.
    if (monitorsToTell_ && !quit_) {
      monitorsToTell_ = false;
      // Under XWayland the compositor's outputs changed with them.
      if (outputsAsked_) AskOutputs();
      if (sink_ != nullptr) sink_->OnMonitorsChanged();
      scaleToFollow_ = true;
    }
    if (scaleToFollow_ && !quit_) {
      scaleToFollow_ = false;
      FollowScale();
    }
    if (quit_) break;
    const auto now = TimerSchedule::Clock::now();
    AskAgainToMap(now);
    KeepAbove(now);
    if (const auto due = timers_.TakeDue(now)) {
      if (sink_ != nullptr) sink_->OnTimer(due->window, due->id);
      continue;  // events that came meanwhile go first
    }
    // Requests made since the last flush go out before the wait; a tick that
    // changed nothing made none, and flushes nothing.
    if (XNextRequest(display_) != unsent) {
      XFlush(display_);  // which reads what came, too
      unsent = XNextRequest(display_);
      continue;
    }
    int timeout = timers_.MillisUntilNext(now).value_or(-1);
    pollfd wait[5] = {{fd, POLLIN, 0}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}};
    if (compositor_) wait[1] = compositor_->PollEntry(timeout, timers_.Next());
    if (endSignals_) wait[2] = {endSignals_->Fd(), POLLIN, 0};
    if (cursorCapture_) wait[3] = cursorCapture_->PollEntry(timeout, timers_.Next());
    if (outputsAsker_) {
      wait[4] = {outputsAsker_->Fd(), POLLIN, 0};
      if (const auto due = outputsAsker_->Due()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - now).count();
        const int until = static_cast<int>(std::max<decltype(left)>(left, 0));
        timeout = timeout < 0 ? until : std::min(timeout, until);
      }
    }
    ::poll(wait, 5, timeout);  // entries of fd -1 are passed over
    if (wait[0].revents != 0) XEventsQueued(display_, QueuedAfterReading);
    if (compositor_) compositor_->Dispatch(wait[1].revents, timers_.Next());
    if (cursorCapture_) cursorCapture_->Dispatch(wait[3].revents, timers_.Next());
    // The compositor's outputs, answered late or asked again: the windows
    // follow their scale.
    if (outputsAsker_ && outputsAsker_->Tick(wait[4].revents != 0, TimerSchedule::Clock::now())) {
      outputs_ = outputsAsker_->Outputs();
      scaleToFollow_ = true;
    }
    if (wait[2].revents != 0) {
      if (const int signal = endSignals_->Take()) EndBySignal(signal);
    }
  }
  pointerLine_.reset();
  FinishMoves();
  XFlush(display_);
  return 0;
}

void X11System::FinishMoves() {
  // The program has said where its window is: where the last move sends it
  // (a double-click right after a drag stores that). Ending before the
  // window manager has carried the move out would leave it short of there;
  // so wait for it, a while at most.
  const int fd = XConnectionNumber(display_);
  for (;;) {
    std::optional<TimerSchedule::Clock::time_point> until;
    for (const auto& entry : windows_) {
      const FormWindow& form = entry.second;
      if (form.moveAsked)
        until = std::max(until.value_or(form.moveAskedAt), form.moveAskedAt + kMoveSettles);
    }
    const auto now = TimerSchedule::Clock::now();
    if (!until || now >= *until) return;
    XFlush(display_);
    pollfd wait{fd, POLLIN, 0};
    ::poll(&wait, 1,
           static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*until - now).count()));
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == ConfigureNotify || event.type == ReparentNotify) Handle(event);
    }
  }
}

}  // namespace platform::x11
