#include "platform/forms/runtime.h"

#include <algorithm>

#include "platform/base/failure.h"
#include "platform/forms/form.h"
#include "platform/forms/timer.h"

namespace platform {

namespace {

Runtime* current = nullptr;

}  // namespace

Runtime::Runtime(WindowSystem& system)
    : system_(system), calls_(system, *this), previous_(current) {
  current = this;
  system_.SetEventSink(this);
}

Runtime::~Runtime() {
  instances_.clear();
  system_.SetEventSink(nullptr);
  current = previous_;
}

Runtime& Runtime::Current() {
  if (current == nullptr) Fail(Failure::Kind::Unreachable, "no form runtime");
  return *current;
}

void Runtime::Start(void (*main)()) {
  try {
    main();
  } catch (const ProgramEnd&) {
    ended_ = true;
  }
  if (ended_) {
    Finish();
    return;
  }
  // A loop with no window would wait for ever for events that never come.
  EndIfNoWindowLeft();
  if (ended_) return;
  for (Form* form : forms_) {
    if (form->Loaded()) form->Present();
  }
}

int Runtime::Run(void (*main)()) {
  Start(main);
  if (ended_) return exitCode_;
  const int code = system_.RunMessageLoop();
  return ended_ ? exitCode_ : code;
}

void Runtime::EndIfNoWindowLeft() {
  if (ended_ || std::any_of(forms_.begin(), forms_.end(), [](Form* f) { return f->Loaded(); })) {
    return;
  }
  ended_ = true;
  exitCode_ = kExitNoWindowLeft;
  Finish();
}

void Runtime::Finish() {
  if (const std::optional<std::string>& file = calls_.NotStored()) {
    if (exitCode_ == 0) exitCode_ = kExitNotStored;
    CarryOn([&] { system_.TellNotStored(*file); });
  }
  system_.Quit(exitCode_);
}

void Runtime::EndProgram() {
  ended_ = true;
  throw ProgramEnd{};
}

Form* Runtime::FormOf(Hwnd window) {
  const auto it =
      std::find_if(forms_.begin(), forms_.end(), [window](Form* f) { return f->hwnd_ == window; });
  return it == forms_.end() ? nullptr : *it;
}

template <class Handler>
void Runtime::Deliver(Hwnd window, Handler&& handler) {
  Form* form = FormOf(window);
  if (ended_ || form == nullptr) return;
  form->canvas_.BeginEvent();
  if (!form->scale_.IsOne()) form->device_.BeginEvent();
  try {
    handler(*form);
  } catch (const ProgramEnd&) {
    ended_ = true;
    Finish();
    return;
  } catch (const Failure&) {  // NOLINT(bugprone-empty-catch)
    // A failure that leaves a handler with no failure handling of its own
    // (MouseDown) drops that one event; the program goes on. Anything else
    // is a fault of the program and goes on up.
  }
  form->Present();
}

void Runtime::OnMouseDown(Hwnd window, int button, int shift, int x, int y) {
  Deliver(window, [&](Form& form) {
    const double upp = form.UnitsPerPixel();
    const DeviceScale& scale = form.scale_;
    form.Form_MouseDown(static_cast<std::int16_t>(button), static_cast<std::int16_t>(shift),
                        static_cast<float>(scale.DrawingToPixels(x) * upp),
                        static_cast<float>(scale.DrawingToPixels(y) * upp));
  });
}

void Runtime::OnDblClick(Hwnd window) {
  Deliver(window, [](Form& form) { form.Form_DblClick(); });
}

void Runtime::OnTimer(Hwnd window, int timerId) {
  Deliver(window, [timerId](Form& form) {
    if (timerId < 0 || static_cast<std::size_t>(timerId) >= form.timers_.size()) return;
    Timer& timer = *form.timers_[static_cast<std::size_t>(timerId)];
    if (timer.enabled_ && timer.handler_) timer.handler_();
  });
}

void Runtime::OnWindowGone(Hwnd window) {
  Form* form = FormOf(window);
  if (ended_ || form == nullptr) return;
  // Unloaded: no handler runs, and a later access would load it afresh,
  // picture and all.
  form->hwnd_ = 0;
  calls_.Forget(window);
  EndIfNoWindowLeft();
}

void Runtime::OnScaleChanged(Hwnd window) {
  Form* form = FormOf(window);
  if (ended_ || form == nullptr) return;
  // Nothing of the program's runs; what cannot be done now waits for the
  // next change.
  CarryOn([&] { form->Rescale(system_.Scale(window)); });
}

void Runtime::OnMonitorsChanged() {
  if (ended_) return;
  // Nothing of the program's runs: a window left where no monitor shows
  // enough of it comes back onto the nearest one, and the program goes on
  // from there. What cannot be done now waits for the next change.
  for (Form* form : forms_) {
    if (form->Loaded()) CarryOn([&] { form->KeepWithinReach(); });
  }
}

DeviceScale Runtime::ScaleOf(Hwnd window) {
  if (Form* form = FormOf(window)) return form->scale_;
  return system_.Scale(window);
}

DeviceScale Runtime::PointerScale() {
  for (Form* form : forms_) {
    if (form->Loaded()) return form->scale_;
  }
  return system_.Scale(0);
}

const Image* Runtime::DevicePicture(Hwnd window) {
  Form* form = FormOf(window);
  return form == nullptr ? nullptr : &form->Screen().kept();
}

}  // namespace platform
