// What the program takes from a compositor's helper: the positions it pushes,
// checked before anything is done with them and laid on XWayland's root, and
// when to ask a helper that refused to watch again. Pure: the bus client
// feeds it what comes.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/base/win_types.h"

namespace platform::compositor {

// A helper's push: the pointer in the compositor's global coordinates and,
// from a helper that tells it, the size of the global space, counted from
// its top-left corner.
struct Push {
  double x = 0;
  double y = 0;
  std::optional<SIZE> space;
};

// The pushed numbers, checked before anything is done with them: X's
// coordinates are 16-bit, so a position outside that range, a space not 1
// to 32767 pixels each way, or a figure that is not a number at all (NaN,
// infinity) is refused.
std::optional<Push> CheckedPush(double x, double y);
std::optional<Push> CheckedPush(double x, double y, double width, double height);

// Where a push puts the pointer on XWayland's root of `root`: counted in the
// space it names, else in `global`, the compositor's global space as last
// asked (RootFromGlobal). Without either, the position is taken as root
// coordinates (to the nearest pixel, halves to even), as XWayland lays its
// root where it does not scale. None where the root and the space do not
// match.
std::optional<POINT> RootFromPush(const Push& push, SIZE root, const std::optional<RECT>& global);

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

}  // namespace platform::compositor
