// The pointer's position from a Wayland compositor that offers cursor
// capture (ext-image-copy-capture-v1, as wlroots' compositors do): a pointer
// cursor session on each output tells when the pointer enters and leaves it
// and, while it is there, each position it moves to. The program only
// listens: it never asks for a frame, and nothing is asked of the compositor
// while the pointer is still. On a connection of its own beside XWayland's.
//
// The seat's pointer is asked for only while the seat has one (asking a seat
// without one is a protocol error), and the sessions follow it as it comes and
// goes. A compositor that refuses the sessions simply tells nothing, and the
// program goes on with what X11 tells.
#pragma once

#include <poll.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/compositor/pointer_source.h"

struct wl_display;

namespace platform::compositor {

class CursorCapture final : public PointerSource {
 public:
  // Connects to the compositor WAYLAND_DISPLAY names; nullptr without one, or
  // when it does not offer both cursor capture globals and xdg_output.
  static std::unique_ptr<CursorCapture> Connect();
  ~CursorCapture() override;
  CursorCapture(const CursorCapture&) = delete;
  CursorCapture& operator=(const CursorCapture&) = delete;

  // For the event loop's poll (fd -1 once the connection is lost); it needs
  // no deadline of its own. Every call must be followed by one of Dispatch.
  pollfd PollEntry(int& timeoutMs, std::optional<Clock::time_point> nextTick) override;
  // After the poll: reads and handles what came.
  void Dispatch(short revents, std::optional<Clock::time_point> nextTick) override;
  // The pointer's last position, the push's space being the area of the
  // outputs; none while the pointer is on no output or nothing was told.
  std::optional<Told> Position() override;
  bool Lost() const override { return lost_; }

  struct State;  // what the compositor told; its listeners' data

 private:
  CursorCapture(wl_display* display, std::unique_ptr<State> state);
  wl_display* display_;
  std::unique_ptr<State> state_;
  bool reading_ = false;
  bool lost_ = false;
};

}  // namespace platform::compositor
