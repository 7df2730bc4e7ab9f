// What the program takes from a compositor's helper: the positions it pushes,
// checked before anything is done with them, and when to ask a helper that
// refused to watch again. Pure: the bus client feeds it what comes.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/base/win_types.h"

namespace platform::x11 {

// A pushed position as X root coordinates, or none when it cannot be one:
// X's coordinates are 16-bit, so a pushed number outside that range, or not a
// number at all (NaN, infinity), is refused before it is converted or added
// to anything. Fractions round half to even.
std::optional<POINT> PushedPosition(std::int32_t x, std::int32_t y);
std::optional<POINT> PushedPosition(double x, double y);

// When to answer a helper's push. A helper sends the next push only once
// the last is answered, so the answers set its pace: at most two a tick. The
// first push after a tick is answered at once, so that the rest of a move of
// several motions (the first motion pushed, the others waiting for the
// answer) is told well before the next tick; the next one 15 ms before the
// next tick, so that what the helper sends then is drawn at that tick, a few
// milliseconds old. Without a tick to come, at once.
class AnswerPace {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kLead = std::chrono::milliseconds(15);

  // When a push held now is to be answered.
  Clock::time_point AnswerAt(std::optional<Clock::time_point> nextTick) const;
  // One was answered, the next tick being `nextTick`.
  void Answered(std::optional<Clock::time_point> nextTick);

 private:
  // The ticks before which the first and the second answer went out.
  std::optional<Clock::time_point> firstFor_;
  std::optional<Clock::time_point> secondFor_;
};

// A helper refuses to watch until it knows the program's window: asked again
// after a short pause that doubles with each refusal, up to a few seconds.
class WatchRetry {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kFirstPause = std::chrono::milliseconds(250);
  static constexpr Clock::duration kLongestPause = std::chrono::seconds(4);

  void Refused(Clock::time_point now);
  // Whether to ask now; once it says so, it waits for the next refusal.
  bool Due(Clock::time_point now);
  // Watching, or the helper gone: nothing to ask again, and the next
  // refusal starts from the first pause.
  void Reset();

 private:
  std::optional<Clock::time_point> askAt_;
  Clock::duration pause_ = kFirstPause;
};

}  // namespace platform::x11
