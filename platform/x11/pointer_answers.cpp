/*
 * Keeps at most one question in flight and the newest position, whether answered or pushed. The
 * client calls ShouldAsk, then Asked, then Answered or Failed, and reads Newest each tick.
 */
#include "platform/x11/pointer_answers.h"

namespace platform::x11 {

void PointerAnswers::HelperPresent(bool present) {
  present_ = present;
  if (present) return;
  askedAt_.reset();  // its questions fail on their own
  // A pushed position outlives the asking helper; only PushingHelperGone drops it.
  if (!newestPushed_) newest_.reset();
}

bool PointerAnswers::ShouldAsk(Clock::time_point now) const {
  return present_ && !askedAt_ && (!failedAt_ || now - *failedAt_ >= kPauseAfterFailure);
}

void PointerAnswers::Asked(Clock::time_point now) {
  askedAt_ = now;
}

void PointerAnswers::Answered(POINT position) {
  askedAt_.reset();
  failedAt_.reset();
  newest_ = position;
  newestPushed_ = false;
}

void PointerAnswers::Failed(Clock::time_point now) {
  askedAt_.reset();
  failedAt_ = now;
}

void PointerAnswers::Pushed(POINT position) {
  newest_ = position;
  newestPushed_ = true;
}

void PointerAnswers::PushingHelperGone() {
  if (newestPushed_) newest_.reset();
}

std::optional<POINT> PointerAnswers::Newest(Clock::time_point now) const {
  // A pushed position holds whatever happens to questions. An answered one is withheld once its
  // helper is gone, once a question has failed, or while a question has waited longer than
  // kPatience.
  if (!newest_ || newestPushed_) return newest_;
  if (!present_ || failedAt_ || (askedAt_ && now - *askedAt_ > kPatience)) return std::nullopt;
  return newest_;
}

}  // namespace platform::x11
