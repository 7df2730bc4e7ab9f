// Which kinds of failed X requests have been told already, so that each is
// told once however often it recurs.
#pragma once

#include <set>
#include <utility>

namespace platform::x11 {

class ErrorKinds {
 public:
  // True the first time `request` (its major opcode) fails with `error`.
  bool First(int request, int error) { return seen_.insert({request, error}).second; }

 private:
  std::set<std::pair<int, int>> seen_;
};

}  // namespace platform::x11
