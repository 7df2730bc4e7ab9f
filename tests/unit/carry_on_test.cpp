// Carrying on past a failing statement: only a Failure is swallowed; the end
// of the program and the program's own faults go on up.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <vector>

#include "platform/base/failure.h"

namespace tobbelin::test {
namespace {

using platform::CarryOn;
using platform::Failure;

TEST(CarryOn, AFailureAbandonsItsStatementAndTheNextRuns) {
  std::vector<int> ran;
  CarryOn([&] {
    ran.push_back(1);
    platform::Fail(Failure::Kind::Overflow, "overflow");
    ran.push_back(2);  // never reached
  });
  CarryOn([&] { ran.push_back(3); });
  EXPECT_EQ(ran, (std::vector<int>{1, 3}));
}

TEST(CarryOn, EverythingElseGoesOnUp) {
  EXPECT_THROW(CarryOn([] { throw platform::ProgramEnd{}; }), platform::ProgramEnd);
  // A fault of the program, not a failing call: it must not be passed over.
  EXPECT_THROW(CarryOn([] { throw std::out_of_range("index"); }), std::out_of_range);
  EXPECT_THROW(CarryOn([] { throw std::bad_alloc(); }), std::bad_alloc);
}

}  // namespace
}  // namespace tobbelin::test
