// What the program knows of the pointer from a compositor's helper, and when
// to ask the helper again. Pure bookkeeping: the bus client feeds it what
// comes and asks it what to use, so a helper that is slow or gone never holds
// up a tick.
#pragma once

#include <chrono>
#include <optional>

#include "platform/base/win_types.h"

namespace platform::x11 {

class PointerAnswers {
 public:
  using Clock = std::chrono::steady_clock;
  // How long an unanswered question may wait before the helper's last
  // answer is no longer trusted.
  static constexpr Clock::duration kPatience = std::chrono::milliseconds(500);
  // How long to wait after a failed question before asking again.
  static constexpr Clock::duration kPauseAfterFailure = std::chrono::seconds(1);

  // The helper that answers questions has come onto the bus, or has left it.
  void HelperPresent(bool present);
  // Whether a question is to go out now: a helper is there, none is on its
  // way, and the last one did not fail a moment ago.
  bool ShouldAsk(Clock::time_point now) const;
  void Asked(Clock::time_point now);
  void Answered(POINT position);
  void Failed(Clock::time_point now);
  // A position a helper sent unasked; it holds until the next one, or
  // until that helper is found gone.
  void Pushed(POINT position);
  void PushingHelperGone();

  // The newest position a helper gave, if it is to be used: an answer only
  // while its helper is there, no question has waited longer than kPatience
  // and the last one did not fail.
  std::optional<POINT> Newest(Clock::time_point now) const;

 private:
  bool present_ = false;
  std::optional<Clock::time_point> askedAt_;  // a question is on its way
  std::optional<Clock::time_point> failedAt_;
  std::optional<POINT> newest_;
  bool newestPushed_ = false;
};

}  // namespace platform::x11
