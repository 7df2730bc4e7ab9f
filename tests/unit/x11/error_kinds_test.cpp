// Failed X requests are told once per kind: a request that fails every tick
// adds nothing to the log after its first line.
#include "platform/x11/error_kinds.h"

#include <gtest/gtest.h>

namespace tobbelin::test {
namespace {

TEST(ErrorKindsTest, EachRequestAndErrorIsToldOnce) {
  platform::x11::ErrorKinds told;
  const struct {
    int request;
    int error;
    bool first;
  } sequence[] = {
      {72, 9, true},   // PutImage, BadDrawable
      {72, 9, false},  // the same again
      {62, 9, true},   // another request, the same error
      {72, 8, true},   // the same request, another error
      {62, 9, false}, {72, 8, false},
  };
  for (const auto& s : sequence) {
    EXPECT_EQ(told.First(s.request, s.error), s.first) << s.request << "/" << s.error;
  }
}

}  // namespace
}  // namespace tobbelin::test
