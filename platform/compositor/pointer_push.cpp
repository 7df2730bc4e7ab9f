/*
 * Checks pushed numbers against X's 16-bit range and lays a push on the root. AnswerPace and
 * WatchRetry are small clocks: one paces answers to two a tick, the other spaces repeated watch
 * requests.
 */
#include "platform/compositor/pointer_push.h"

#include <algorithm>
#include <cmath>

#include "platform/compositor/space.h"
#include "platform/text/convert.h"

namespace platform::compositor {

namespace {

constexpr double kLowest = -32768;
constexpr double kHighest = 32767;

bool InRange(double value) {
  // NaN fails both comparisons.
  return value >= kLowest && value <= kHighest;
}

}  // namespace

std::optional<Push> CheckedPush(double x, double y) {
  if (!InRange(x) || !InRange(y)) return std::nullopt;
  return Push{x, y, std::nullopt};
}

std::optional<Push> CheckedPush(double x, double y, double width, double height) {
  // NaN fails both comparisons.
  const auto size = [](double v) { return v >= 1 && v <= kHighest; };
  if (!InRange(x) || !InRange(y) || !size(width) || !size(height)) return std::nullopt;
  // The cast truncates a fractional size: 1919.7 becomes 1919.
  return Push{x, y, SIZE{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)}};
}

std::optional<POINT> RootFromPush(const Push& push, SIZE root, const std::optional<RECT>& global) {
  if (push.space)
    return RootFromGlobal(push.x, push.y, root, {0, 0, push.space->cx, push.space->cy});
  if (global) return RootFromGlobal(push.x, push.y, root, *global);
  // Checked: rounding keeps a value within the range within it.
  return POINT{static_cast<std::int32_t>(RoundHalfEven(push.x)),
               static_cast<std::int32_t>(RoundHalfEven(push.y))};
}

AnswerPace::Clock::time_point AnswerPace::AnswerAt(
    std::optional<Clock::time_point> nextTick) const {
  // No answer yet before this tick: min() means answer at once. With tick T, the first push goes
  // at once and the second at T minus 15 ms.
  if (!nextTick || firstFor_ != nextTick) return Clock::time_point::min();
  if (secondFor_ != nextTick) return *nextTick - kLead;
  return *nextTick;  // by then that tick is the last one, and the first is due
}

void AnswerPace::Answered(std::optional<Clock::time_point> nextTick) {
  if (!nextTick) return;
  // A new tick resets the count: secondFor_ still names the old tick, so it no longer matches.
  if (firstFor_ != nextTick) {
    firstFor_ = nextTick;
  } else {
    secondFor_ = nextTick;
  }
}

void WatchRetry::Refused(Clock::time_point now) {
  askAt_ = now + pause_;
  // Pauses run 250, 500, 1000, 2000, then 4000 ms from then on.
  pause_ = std::min(pause_ * 2, kLongestPause);
}

bool WatchRetry::Due(Clock::time_point now) {
  if (!askAt_ || now < *askAt_) return false;
  // Cleared so Due says yes only once per refusal.
  askAt_.reset();
  return true;
}

void WatchRetry::Reset() {
  askAt_.reset();
  pause_ = kFirstPause;
}

}  // namespace platform::compositor
