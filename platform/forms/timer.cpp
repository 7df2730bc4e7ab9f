/*
 * Builds a timer and adds it to its form's list, where its index is its timer id.
 */
#include "platform/forms/timer.h"

#include "platform/forms/form.h"

namespace platform {

Timer::Timer(Form& form, int intervalMs, bool enabled, std::function<void()> handler)
    : intervalMs_(intervalMs), enabled_(enabled), handler_(std::move(handler)) {
  form.timers_.push_back(this);
}

}  // namespace platform
