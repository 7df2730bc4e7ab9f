// Where the pointer is, as a Wayland compositor tells it, for a program under
// XWayland, where X11 sees the pointer only while it is over an X11 window.
// Each way of learning it is one source (session_pointer.h: the helpers on the
// session bus, GNOME Shell's extension in gnome/ and KWin's script in kwin/),
// told the pointer's moves as they come. Nothing here waits: the event loop
// polls a source's descriptor beside the X connection and hands it what came.
#pragma once

#include <poll.h>

#include <chrono>
#include <optional>

#include "platform/compositor/pointer_push.h"

namespace platform::compositor {

class PointerSource {
 public:
  using Clock = std::chrono::steady_clock;

  virtual ~PointerSource() = default;

  // For the event loop's poll: the source's descriptor and what to wait for
  // on it (fd -1 once it is gone). Lowers `timeoutMs` (-1 for none) to when
  // the source needs attention, or a push is to be answered (AnswerPace).
  virtual pollfd PollEntry(int& timeoutMs, std::optional<Clock::time_point> nextTick) = 0;
  // After the poll: handles what came, if `revents` says something did or
  // the source's own deadline has passed; answers a push when its time has
  // come.
  virtual void Dispatch(short revents, std::optional<Clock::time_point> nextTick) = 0;
  // The pointer as last pushed, in the compositor's coordinates, and whether
  // it came since the last question; none while nothing pushes. Asked once a
  // tick.
  struct Told {
    Push push;
    bool fresh = false;
  };
  virtual std::optional<Told> Position() = 0;
  // The source went away (the bus's daemon ended, say): nothing more comes.
  virtual bool Lost() const = 0;
};

}  // namespace platform::compositor
