/*
 * Keeps one entry per window and id pair, each with an interval and its next deadline. Start adds
 * or restarts an entry. TakeDue fires the earliest due entry, one per call, and moves its deadline
 * on. Next and MillisUntilNext scan every entry for the earliest deadline so the loop knows how
 * long to sleep.
 */
#include "platform/x11/timer_schedule.h"

#include <algorithm>

namespace platform::x11 {

void TimerSchedule::Start(Hwnd window, int id, std::chrono::milliseconds interval,
                          Clock::time_point now) {
  // With an interval of zero, TakeDue would set the deadline back to now, and the timer would be
  // due again at once, forever.
  const auto step = std::max(interval, std::chrono::milliseconds(1));
  for (Entry& entry : entries_) {
    // A pair already running is restarted in place, so no pair ever has two entries.
    if (entry.window == window && entry.id == id) {
      entry.interval = step;
      entry.deadline = now + step;
      return;
    }
  }
  entries_.push_back({window, id, step, now + step});
}

std::optional<TimerSchedule::Due> TimerSchedule::TakeDue(Clock::time_point now) {
  const auto earliest =
      std::min_element(entries_.begin(), entries_.end(),
                       [](const Entry& a, const Entry& b) { return a.deadline < b.deadline; });
  // On a tie min_element keeps the first entry, so the timer started first fires first.
  if (earliest == entries_.end() || earliest->deadline > now) return std::nullopt;
  earliest->deadline += earliest->interval;
  // For example, with an interval of 10 ms, a deadline of 100 and now at 125: 110 is still behind,
  // so the next deadline is 135, and the ticks at 110 and 120 are skipped.
  if (earliest->deadline <= now) earliest->deadline = now + earliest->interval;
  return Due{earliest->window, earliest->id};
}

std::optional<int> TimerSchedule::MillisUntilNext(Clock::time_point now) const {
  const std::optional<Clock::time_point> next = Next();
  if (!next) return std::nullopt;
  if (*next <= now) return 0;
  // For example, 2.3 ms left gives 3.
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*next - now).count());
}

std::optional<TimerSchedule::Clock::time_point> TimerSchedule::Next() const {
  if (entries_.empty()) return std::nullopt;
  Clock::time_point next = entries_.front().deadline;
  for (const Entry& entry : entries_) next = std::min(next, entry.deadline);
  return next;
}

}  // namespace platform::x11
