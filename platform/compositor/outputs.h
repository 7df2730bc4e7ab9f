// The Wayland compositor's outputs, asked by a program under XWayland: each
// one's mode, scale and area in the compositor's global coordinates
// (wl_output, xdg_output), from which the program learns how XWayland's root
// lies on the compositor's coordinates and what scale to draw at
// (space.h). Asked on a connection of its own, made for the
// question and closed after it.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "platform/compositor/space.h"

namespace platform::compositor {

// One question, answered as the compositor gets to it: the program's loop
// polls Fd() and reads when something came, so a slow compositor holds
// nothing up.
class OutputsQuestion {
 public:
  enum class State { Waiting, Answered, Failed };

  // Connects to the compositor WAYLAND_DISPLAY names and asks; none without
  // WAYLAND_DISPLAY or when the compositor cannot be reached.
  static std::unique_ptr<OutputsQuestion> Ask();
  ~OutputsQuestion();
  OutputsQuestion(const OutputsQuestion&) = delete;
  OutputsQuestion& operator=(const OutputsQuestion&) = delete;

  int Fd() const;
  // Reads what has come, without waiting: Answered once the whole answer is
  // in, Failed when the connection fails or the compositor offers no
  // xdg_output.
  State Read();
  const std::vector<CompositorOutput>& Outputs() const;

 private:
  struct Connection;
  explicit OutputsQuestion(std::unique_ptr<Connection> connection);
  std::unique_ptr<Connection> connection_;
};

// Keeps the outputs the compositor last told: asks at start and at each
// change, gives up a question unanswered after `lasts`, and asks again
// after a wait that doubles each time, up to `longestWait`.
class OutputsAsker {
 public:
  using Clock = std::chrono::steady_clock;

  explicit OutputsAsker(Clock::duration lasts = std::chrono::seconds(2),
                        Clock::duration firstWait = std::chrono::seconds(1),
                        Clock::duration longestWait = std::chrono::seconds(64));

  // Asks anew (a question still open goes): the outputs known so far stay
  // until the answer.
  void Ask(Clock::time_point now);
  // Waits for the answer up to `end`, for the start, when nothing is drawn
  // yet; true when it came.
  bool WaitUntil(Clock::time_point end);
  // The descriptor to poll (-1 when no question is open) and when Tick is
  // due whatever comes: the open question's end, or the next try.
  int Fd() const;
  std::optional<Clock::time_point> Due() const;
  // After the poll: reads when `readable`, gives up a question past its
  // time, asks again when a try is due. True when new outputs came.
  bool Tick(bool readable, Clock::time_point now);

  const std::optional<std::vector<CompositorOutput>>& Outputs() const { return outputs_; }

 private:
  void Start(Clock::time_point now);
  void TryLater(Clock::time_point now);

  Clock::duration lasts_;
  Clock::duration firstWait_;
  Clock::duration longestWait_;
  Clock::duration wait_;
  std::unique_ptr<OutputsQuestion> question_;
  Clock::time_point questionEnds_{};
  std::optional<Clock::time_point> nextTry_;
  std::optional<std::vector<CompositorOutput>> outputs_;
};

// Asks and waits for the answer, up to `deadline`; none when there is
// nobody to ask, no xdg_output, or no answer in time.
std::optional<std::vector<CompositorOutput>> AskCompositorOutputs(
    std::chrono::milliseconds deadline);

}  // namespace platform::compositor
