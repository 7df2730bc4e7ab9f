// What the program takes of a helper's pushes: only numbers that can be a
// root position, checked before they are converted; and how soon it asks a
// helper that refused to watch again.
#include "platform/x11/pointer_push.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace tobbelin::test {
namespace {

using platform::POINT;
using platform::x11::AnswerPace;
using platform::x11::PushedPosition;
using platform::x11::WatchRetry;
using std::chrono::milliseconds;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();

void ExpectPoint(std::optional<POINT> got, std::optional<POINT> want) {
  ASSERT_EQ(got.has_value(), want.has_value());
  if (want) {
    EXPECT_EQ(got->x, want->x);
    EXPECT_EQ(got->y, want->y);
  }
}

TEST(PushedPositionTest, WholeNumbersWithinXsRangeAreTakenAsTheyAre) {
  struct Case {
    std::int32_t x, y;
    std::optional<POINT> want;
  };
  const Case cases[] = {
      {0, 0, POINT{0, 0}},
      {-1280, 799, POINT{-1280, 799}},
      {-32768, 32767, POINT{-32768, 32767}},
      {32768, 0, std::nullopt},
      {0, -32769, std::nullopt},
      {kIntMin, 0, std::nullopt},
      {0, kIntMax, std::nullopt},
      {kIntMax, kIntMin, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    ExpectPoint(PushedPosition(c.x, c.y), c.want);
  }
}

TEST(PushedPositionTest, FractionsRoundHalfToEvenAndNonNumbersAreRefusedBeforeConversion) {
  // Under UBSan a conversion of any refused one to an integer would fail the
  // test: they must be refused before.
  struct Case {
    double x, y;
    std::optional<POINT> want;
  };
  const Case cases[] = {
      {10.5, 11.5, POINT{10, 12}},
      {-0.4, 1279.6, POINT{0, 1280}},
      {-32768.0, 32767.0, POINT{-32768, 32767}},
      {32767.4, 0, std::nullopt},
      {kNaN, 0, std::nullopt},
      {0, kNaN, std::nullopt},
      {kInfinity, 0, std::nullopt},
      {0, -kInfinity, std::nullopt},
      {1e300, 0, std::nullopt},
      {0, -1e300, std::nullopt},
      {static_cast<double>(kIntMax) + 1, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    ExpectPoint(PushedPosition(c.x, c.y), c.want);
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
