// What the program takes of a helper's pushes: only numbers that can be a
// position on a screen, checked before they are converted, laid on
// XWayland's root as the compositor lays it; and how soon it asks a helper
// that refused to watch again.
#include "platform/compositor/pointer_push.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace tobbelin::test {
namespace {

using platform::POINT;
using platform::RECT;
using platform::SIZE;
using platform::compositor::AnswerPace;
using platform::compositor::CheckedPush;
using platform::compositor::Push;
using platform::compositor::RootFromPush;
using platform::compositor::WatchRetry;
using std::chrono::milliseconds;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr double kIntMax = std::numeric_limits<std::int32_t>::max();

void ExpectPoint(std::optional<POINT> got, std::optional<POINT> want) {
  ASSERT_EQ(got.has_value(), want.has_value());
  if (want) {
    EXPECT_EQ(got->x, want->x);
    EXPECT_EQ(got->y, want->y);
  }
}

TEST(CheckedPushTest, OnlyAPositionWithinXsRangeAndAScreenOfOneTo32767PixelsAreTaken) {
  // Under UBSan a conversion of any refused one to an integer would fail the
  // test: they must be refused before.
  struct Case {
    double x, y, width, height;  // a width of 0: the position alone
    bool taken;
  };
  const Case cases[] = {
      {0, 0, 0, 0, true},
      {-32768, 32767, 0, 0, true},
      {-1280.5, 799.25, 0, 0, true},
      {32767.4, 0, 0, 0, false},
      {0, -32769, 0, 0, false},
      {kIntMin, 0, 0, 0, false},
      {0, kIntMax, 0, 0, false},
      {kNaN, 0, 0, 0, false},
      {0, -kInfinity, 0, 0, false},
      {1e300, 0, 0, 0, false},
      {478, 100, 1920, 1080, true},
      {0.5, 0.5, 1, 1, true},
      {0, 0, 32767, 32767, true},
      {kNaN, 100, 1920, 1080, false},
      {478, 100, 0.5, 1080, false},
      {478, 100, -1920, 1080, false},
      {478, 100, 1920, 32768, false},
      {478, 100, kNaN, 1080, false},
      {478, 100, 1920, kInfinity, false},
      {478, 100, 1e300, 1080, false},
      {478, 100, kIntMax, kIntMax, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " in " << c.width << "x" << c.height);
    const std::optional<Push> push =
        c.width == 0 ? CheckedPush(c.x, c.y) : CheckedPush(c.x, c.y, c.width, c.height);
    EXPECT_EQ(push.has_value(), c.taken);
  }
}

TEST(RootFromPushTest, APushCountsInTheSpaceItNamesElseAsTheOutputsLieElseAsRootCoordinates) {
  // Measured: KWin 6 at 150 % with X11 programs scaling themselves (root
  // 2880 x 1620), at 200 % (3840 x 2160), and GNOME 48 at 200 % with
  // XWayland's native scaling once mixed with a 100 % monitor at run time,
  // when XWayland's root (3840 x 1080) no longer matched the compositor's
  // 2880 x 1080.
  const RECT kwin{0, 0, 1920, 1080};
  struct Case {
    const char* what;
    Push push;
    SIZE root;
    std::optional<RECT> outputs;
    std::optional<POINT> want;
  };
  const Case cases[] = {
      {"its own space, floored",
       {1819, 1029, SIZE{1920, 1080}},
       {2880, 1620},
       {},
       POINT{2728, 1543}},
      {"its own space, over the outputs",
       {478, 100, SIZE{1920, 1080}},
       {3840, 2160},
       RECT{0, 0, 3840, 2160},
       POINT{956, 200}},
      {"the outputs' space", {478, 100, {}}, {3840, 2160}, kwin, POINT{956, 200}},
      {"the outputs' space from their corner",
       {-1000, 50, {}},
       {3840, 1080},
       RECT{-1920, 0, 1920, 1080},
       POINT{920, 50}},
      {"a space the root does not match",
       {1500, 400, SIZE{2880, 1080}},
       {3840, 1080},
       {},
       std::nullopt},
      {"root coordinates, halves to even", {10.5, 11.5, {}}, {1920, 1080}, {}, POINT{10, 12}},
      {"root coordinates, to the nearest", {-0.4, 1279.6, {}}, {1920, 1080}, {}, POINT{0, 1280}},
      {"root coordinates at the edge", {-32768, 32767, {}}, {1920, 1080}, {}, POINT{-32768, 32767}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectPoint(RootFromPush(c.push, c.root, c.outputs), c.want);
  }
}

TEST(WatchRetryTest, AsksAgainAfterAPauseThatDoublesUpToItsLongestAndStartsAfreshOnceReset) {
  WatchRetry retry;
  const WatchRetry::Clock::time_point t0{};
  EXPECT_FALSE(retry.Due(t0));  // nothing refused yet
  retry.Refused(t0);
  EXPECT_FALSE(retry.Due(t0 + WatchRetry::kFirstPause - milliseconds(1)));
  EXPECT_TRUE(retry.Due(t0 + WatchRetry::kFirstPause));
  EXPECT_FALSE(retry.Due(t0 + WatchRetry::kFirstPause));  // asked: waits for the answer
  auto now = t0 + WatchRetry::kFirstPause;
  retry.Refused(now);
  EXPECT_FALSE(retry.Due(now + 2 * WatchRetry::kFirstPause - milliseconds(1)));
  EXPECT_TRUE(retry.Due(now + 2 * WatchRetry::kFirstPause));
  for (int i = 0; i < 10; ++i) retry.Refused(now);
  EXPECT_FALSE(retry.Due(now + WatchRetry::kLongestPause - milliseconds(1)));
  EXPECT_TRUE(retry.Due(now + WatchRetry::kLongestPause));
  retry.Refused(now);
  retry.Reset();
  EXPECT_FALSE(retry.Due(now + WatchRetry::kLongestPause));
  retry.Refused(now);
  EXPECT_TRUE(retry.Due(now + WatchRetry::kFirstPause));
}

TEST(AnswerPaceTest, TheFirstPushAfterATickAtOnceTheSecondJustBeforeTheNextTickNoMore) {
  using Clock = AnswerPace::Clock;
  AnswerPace pace;
  const Clock::time_point tick1 = Clock::time_point{} + milliseconds(1000);
  const Clock::time_point tick2 = tick1 + milliseconds(70);
  EXPECT_EQ(pace.AnswerAt(tick1), Clock::time_point::min());
  pace.Answered(tick1);
  EXPECT_EQ(pace.AnswerAt(tick1), tick1 - AnswerPace::kLead);
  pace.Answered(tick1);
  // Both used before this tick: the next once it has passed, at once then.
  EXPECT_EQ(pace.AnswerAt(tick1), tick1);
  EXPECT_EQ(pace.AnswerAt(tick2), Clock::time_point::min());
  pace.Answered(tick2);
  EXPECT_EQ(pace.AnswerAt(tick2), tick2 - AnswerPace::kLead);
  // No tick to come (no timer runs): every push at once.
  EXPECT_EQ(pace.AnswerAt(std::nullopt), Clock::time_point::min());
}

}  // namespace
}  // namespace tobbelin::test
