#pragma once

#include <functional>

namespace platform {

class Form;

// A timer control: raises its handler every interval from the moment its form
// is loaded.
class Timer {
 public:
  Timer(Form& form, int intervalMs, bool enabled, std::function<void()> handler);

 private:
  friend class Form;
  friend class Runtime;
  int intervalMs_;
  bool enabled_;
  std::function<void()> handler_;
};

}  // namespace platform
