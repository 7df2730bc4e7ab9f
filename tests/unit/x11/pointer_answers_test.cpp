// When the program asks the compositor's helper, and which of its answers it
// uses: never one from a helper that left, failed, or keeps it waiting.
#include "platform/x11/pointer_answers.h"

#include <gtest/gtest.h>

namespace tobbelin::test {
namespace {

using platform::POINT;
using platform::x11::PointerAnswers;
using std::chrono::milliseconds;

// The clock's epoch; every test measures its times from here.
constexpr PointerAnswers::Clock::time_point t0{};

// Presence is compared first with ASSERT, which returns from this helper, so the point is
// dereferenced only when both sides hold one.
void ExpectNewest(const PointerAnswers& answers, PointerAnswers::Clock::time_point now,
                  std::optional<POINT> want) {
  const std::optional<POINT> got = answers.Newest(now);
  ASSERT_EQ(got.has_value(), want.has_value());
  if (want) {
    EXPECT_EQ(got->x, want->x);
    EXPECT_EQ(got->y, want->y);
  }
}

// With no helper present nothing is asked. Once a helper is present, only one question is out at a
// time. Its answer frees the next question and becomes the newest position, negative coordinates
// included.
TEST(PointerAnswersTest, AsksOnlyAHelperThatIsThereOneQuestionAtATime) {
  PointerAnswers answers;
  EXPECT_FALSE(answers.ShouldAsk(t0));
  ExpectNewest(answers, t0, std::nullopt);
  answers.HelperPresent(true);
  EXPECT_TRUE(answers.ShouldAsk(t0));
  answers.Asked(t0);
  EXPECT_FALSE(answers.ShouldAsk(t0 + milliseconds(70)));
  ExpectNewest(answers, t0 + milliseconds(70), std::nullopt);  // nothing answered yet
  answers.Answered({-300, 40});
  EXPECT_TRUE(answers.ShouldAsk(t0 + milliseconds(70)));
  ExpectNewest(answers, t0 + milliseconds(70), POINT{-300, 40});
}

// While a second question is out, the earlier answer is still given until that question's asking
// time plus kPatience, inclusive. A millisecond later it is dropped, yet no new question goes out,
// and the late answer is still taken when it arrives.
TEST(PointerAnswersTest, ALateAnswerHoldsForAWhileThenNoLonger) {
  PointerAnswers answers;
  answers.HelperPresent(true);
  answers.Asked(t0);
  answers.Answered({10, 20});
  answers.Asked(t0 + milliseconds(70));
  const auto patience = t0 + milliseconds(70) + PointerAnswers::kPatience;
  ExpectNewest(answers, patience, POINT{10, 20});
  ExpectNewest(answers, patience + milliseconds(1), std::nullopt);
  EXPECT_FALSE(answers.ShouldAsk(patience + milliseconds(1)));  // still on its way
  answers.Answered({11, 21});
  ExpectNewest(answers, patience + milliseconds(2), POINT{11, 21});
}

// A failure drops the held answer at once and blocks asking until exactly kPauseAfterFailure after
// the failure.
TEST(PointerAnswersTest, AfterAFailureItWaitsBeforeAskingAgain) {
  PointerAnswers answers;
  answers.HelperPresent(true);
  answers.Asked(t0);
  answers.Answered({10, 20});
  answers.Asked(t0 + milliseconds(70));
  answers.Failed(t0 + milliseconds(80));
  ExpectNewest(answers, t0 + milliseconds(80), std::nullopt);
  EXPECT_FALSE(answers.ShouldAsk(t0 + milliseconds(80) + PointerAnswers::kPauseAfterFailure -
                                 milliseconds(1)));
  EXPECT_TRUE(answers.ShouldAsk(t0 + milliseconds(80) + PointerAnswers::kPauseAfterFailure));
}

// When the helper leaves, both its answer and the question still out are discarded. A returning
// helper is asked afresh, and the old position does not come back.
TEST(PointerAnswersTest, AHelperThatLeavesTakesItsAnswerAlongAndOneThatComesIsAsked) {
  PointerAnswers answers;
  answers.HelperPresent(true);
  answers.Asked(t0);
  answers.Answered({10, 20});
  answers.Asked(t0 + milliseconds(70));
  answers.HelperPresent(false);
  ExpectNewest(answers, t0 + milliseconds(71), std::nullopt);
  EXPECT_FALSE(answers.ShouldAsk(t0 + milliseconds(140)));
  answers.HelperPresent(true);
  ExpectNewest(answers, t0 + milliseconds(141), std::nullopt);  // not the old answer
  EXPECT_TRUE(answers.ShouldAsk(t0 + milliseconds(141)));
}

// A pushed position needs no asking and never runs out of patience. A failure or the asked helper
// leaving keeps it, a newer push replaces it, and only PushingHelperGone clears it.
TEST(PointerAnswersTest, APushedPositionHoldsUntilTheNextOrUntilItsHelperIsGone) {
  PointerAnswers answers;
  answers.Pushed({5, 6});
  EXPECT_FALSE(answers.ShouldAsk(t0));
  ExpectNewest(answers, t0 + std::chrono::hours(1), POINT{5, 6});
  answers.HelperPresent(true);
  answers.Asked(t0);
  answers.Failed(t0);
  ExpectNewest(answers, t0, POINT{5, 6});
  answers.HelperPresent(false);
  ExpectNewest(answers, t0, POINT{5, 6});
  answers.Pushed({7, 8});
  ExpectNewest(answers, t0, POINT{7, 8});
  answers.PushingHelperGone();
  ExpectNewest(answers, t0, std::nullopt);
}

}  // namespace
}  // namespace tobbelin::test
