// When timers fire and how long the loop may sleep.
#include "platform/x11/timer_schedule.h"

#include <gtest/gtest.h>

namespace tobbelin::test {
namespace {

using platform::x11::TimerSchedule;
using std::chrono::milliseconds;

// A zero time point starts every test's clock; the schedule works only with differences from it.
constexpr TimerSchedule::Clock::time_point t0{};

// With no timer started, MillisUntilNext gives no value, so the loop sleeps until an event, and
// TakeDue yields nothing however late it is asked.
TEST(TimerScheduleTest, WithoutTimersTheLoopSleepsUntilAnEvent) {
  TimerSchedule timers;
  EXPECT_FALSE(timers.MillisUntilNext(t0).has_value());
  EXPECT_FALSE(timers.TakeDue(t0 + milliseconds(1000)).has_value());
}

TEST(TimerScheduleTest, FiresEveryIntervalOnItsOwnGrid) {
  TimerSchedule timers;
  // Timer 0 of window 7 every 70 ms from t0: the first tick is due at 70.
  timers.Start(7, 0, milliseconds(70), t0);
  EXPECT_EQ(timers.MillisUntilNext(t0), 70);
  EXPECT_FALSE(timers.TakeDue(t0 + milliseconds(69)).has_value());
  // Woken 5 ms late: the next tick still comes at 140, not 145.
  const auto due = timers.TakeDue(t0 + milliseconds(75));
  ASSERT_TRUE(due.has_value());
  EXPECT_EQ(due->window, 7);
  EXPECT_EQ(due->id, 0);
  // A tick already taken is not handed out again at the same moment.
  EXPECT_FALSE(timers.TakeDue(t0 + milliseconds(75)).has_value());
  // The next tick is at 140 on the grid: 140 - 75 = 65.
  EXPECT_EQ(timers.MillisUntilNext(t0 + milliseconds(75)), 65);
}

TEST(TimerScheduleTest, ALateLoopGetsOneTickNotABurst) {
  TimerSchedule timers;
  timers.Start(7, 0, milliseconds(70), t0);
  const auto late = t0 + milliseconds(500);  // seven ticks missed
  EXPECT_TRUE(timers.TakeDue(late).has_value());
  EXPECT_FALSE(timers.TakeDue(late).has_value());
  // The test expects 70, not the 60 left until the grid point at 560: after missed ticks the next
  // one is counted from the late take.
  EXPECT_EQ(timers.MillisUntilNext(late), 70);
}

TEST(TimerScheduleTest, SleepIsRoundedUpSoTheLoopNeverWakesEarly) {
  TimerSchedule timers;
  timers.Start(7, 0, milliseconds(70), t0);
  const auto almost = t0 + milliseconds(69) + std::chrono::microseconds(1);
  // 69.001 ms leaves 0.999 ms, which is rounded up to 1.
  EXPECT_EQ(timers.MillisUntilNext(almost), 1);
  // Past due, at 80 against 70, the sleep is 0 and never negative.
  EXPECT_EQ(timers.MillisUntilNext(t0 + milliseconds(80)), 0);
}

TEST(TimerScheduleTest, TheTimerDueLongestAgoGoesFirstAndRestartingReplaces) {
  TimerSchedule timers;
  timers.Start(1, 0, milliseconds(100), t0);
  timers.Start(2, 0, milliseconds(30), t0);
  timers.Start(1, 0, milliseconds(50), t0);  // the same timer again
  // Window 1 now fires every 50 ms, so it is first due at 50; window 2 is due at 30. At 200 window
  // 2 is due longest ago and goes first.
  const auto first = timers.TakeDue(t0 + milliseconds(200));
  const auto second = timers.TakeDue(t0 + milliseconds(200));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->window, 2);
  EXPECT_EQ(second->window, 1);
  // Only two timers exist, because the restart replaced window 1's first one.
  EXPECT_FALSE(timers.TakeDue(t0 + milliseconds(200)).has_value());
}

}  // namespace
}  // namespace tobbelin::test
