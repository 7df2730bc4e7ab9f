/*
 * Runs forms and routes window events to them. A Runtime makes itself the current runtime and the
 * window system's event sink, runs the program's main function, then runs the message loop. Each
 * event goes to the Form whose hwnd_ matches the window. Forms join the runtime's list when
 * constructed and create their window lazily through Load on first property access; timers
 * register with their form and start when it loads. End throws ProgramEnd, which Start or Deliver
 * catches, marking the program ended and quitting the loop.
 */
#include "platform/forms.h"

#include <algorithm>
#include <optional>

#include "platform/convert.h"

namespace platform {

namespace {

// The innermost live runtime. Runtimes nest: each one restores the previous runtime when
// destroyed.
Runtime* current = nullptr;

}  // namespace

// --- Runtime ---

Runtime::Runtime(WindowSystem& system) : system_(system), calls_(system.Api()), previous_(current) {
  // Becomes current before anything can call Current, and receives window events from now on.
  current = this;
  system_.SetEventSink(this);
}

Runtime::~Runtime() {
  instances_.clear();
  // Detaches as the sink so that no event reaches a runtime being destroyed.
  system_.SetEventSink(nullptr);
  current = previous_;
}

Runtime& Runtime::Current() {
  // Any use of the forms API with no runtime alive fails here.
  if (current == nullptr) Fail(Failure::Kind::Unreachable, "no form runtime");
  return *current;
}

// If main ends the program with End, the loop is quit and no form is ever presented.
void Runtime::Start(void (*main)()) {
  try {
    main();
  } catch (const ProgramEnd&) {
    ended_ = true;
  }
  if (ended_) {
    system_.Quit();
    return;
  }
  // A loop with no window would wait for ever for events that never come.
  EndIfNoWindowLeft();
  if (ended_) return;
  // Each form that main loaded gets its drawing so far presented; unloaded forms are skipped.
  for (Form* form : forms_) {
    if (form->Loaded()) form->Present();
  }
}

int Runtime::Run(void (*main)()) {
  Start(main);
  // Once the program has ended, exitCode_ is returned in place of the loop's result, including
  // after the loop returns.
  if (ended_) return exitCode_;
  const int code = system_.RunMessageLoop();
  return ended_ ? exitCode_ : code;
}

void Runtime::EndIfNoWindowLeft() {
  // Does nothing once the program has ended, or while any form still has a window.
  if (ended_ || std::any_of(forms_.begin(), forms_.end(), [](Form* f) { return f->Loaded(); })) {
    return;
  }
  ended_ = true;
  exitCode_ = kExitNoWindowLeft;
  system_.Quit();
}

void Runtime::EndProgram() {
  ended_ = true;
  throw ProgramEnd{};
}

Form* Runtime::FormOf(Hwnd window) {
  // A linear search. A window that belongs to no form gives nullptr, and events for it are
  // dropped.
  const auto it =
      std::find_if(forms_.begin(), forms_.end(), [window](Form* f) { return f->hwnd_ == window; });
  return it == forms_.end() ? nullptr : *it;
}

template <class Handler>
void Runtime::Deliver(Hwnd window, Handler&& handler) {
  Form* form = FormOf(window);
  // Events that arrive after the end, or for an unknown window, are dropped without running any
  // handler.
  if (ended_ || form == nullptr) return;
  // BeginEvent runs before the handler and Present after it, so whatever the handler drew is
  // handed to the window once, at the end of the event.
  form->canvas_.BeginEvent();
  try {
    handler(*form);
  } catch (const ProgramEnd&) {
    // End inside a handler quits the loop at once, and the form is not presented.
    ended_ = true;
    system_.Quit();
    return;
  } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch)
    // A failure that leaves a handler with no failure handling of its own
    // (MouseDown) drops that one event; the program goes on.
  }
  form->Present();
}

void Runtime::OnMouseDown(Hwnd window, int button, int shift, int x, int y) {
  Deliver(window, [&](Form& form) {
    // Mouse positions arrive in pixels and are converted to the form's scale mode. Example: with
    // TwipsPerPixel 15 in twips mode, x 10 becomes 150.
    const double upp = form.UnitsPerPixel();
    form.Form_MouseDown(static_cast<std::int16_t>(button), static_cast<std::int16_t>(shift),
                        static_cast<float>(x * upp), static_cast<float>(y * upp));
  });
}

void Runtime::OnDblClick(Hwnd window) {
  Deliver(window, [](Form& form) { form.Form_DblClick(); });
}

void Runtime::OnTimer(Hwnd window, int timerId) {
  Deliver(window, [timerId](Form& form) {
    // A timer id is an index into timers_. An out-of-range id is ignored, as is a tick for a
    // disabled timer or one without a handler.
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
  // When the last window goes, the program ends with kExitNoWindowLeft.
  EndIfNoWindowLeft();
}

// --- Form ---

Form::Form(FormConfig config)
    : runtime_(Runtime::Current()),
      system_(runtime_.system()),
      config_(std::move(config)),
      scaleMode_(config_.scaleMode),
      autoRedraw_(config_.autoRedraw),
      fillColor_(config_.fillColor) {
  // Joining forms_ is what lets FormOf route events to this form; the destructor takes it out
  // again.
  runtime_.forms_.push_back(this);
}

Form::~Form() {
  auto& forms = runtime_.forms_;
  // Erase-remove takes this form out, so FormOf and EndIfNoWindowLeft never reach a destroyed
  // form.
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
}

void Form::Load() {
  // A property read during window creation returns here without recursing. A read from Form_Load
  // finds hwnd_ already set.
  if (hwnd_ != 0 || loading_) return;
  // Its window went while a handler ran: no new one for what is left of it.
  if (runtime_.ended_) Fail(Failure::Kind::Unreachable, "the program has ended");
  loading_ = true;
  const int tpp = system_.TwipsPerPixel();
  // Converts twips to pixels by TwipsPerPixel. Example: 4500 twips at 15 twips per pixel gives 300
  // pixels.
  widthPx_ = ToInt32(config_.clientWidth / tpp);
  heightPx_ = ToInt32(config_.clientHeight / tpp);
  std::optional<Image> picture;
  // An empty picture span means no picture. Whether DecodeBmp yields an image decides hasPicture_.
  if (!config_.picture.empty()) picture = DecodeBmp(config_.picture);
  hasPicture_ = picture.has_value();
  canvas_ = Canvas(widthPx_, heightPx_, config_.backColor, picture ? &*picture : nullptr);
  WindowDesign design;
  design.title = config_.title;
  design.className = config_.className;
  design.x = ToInt32(config_.left / tpp);
  design.y = ToInt32(config_.top / tpp);
  design.width = widthPx_;
  design.height = heightPx_;
  design.borderless = config_.borderless;
  design.taskbarButton = config_.taskbarButton;
  design.icon = config_.icon;
  Hwnd made = 0;
  try {
    made = system_.CreateFormWindow(design);
  } catch (...) {
    loading_ = false;  // not loaded: the next access tries again
    throw;
  }
  loading_ = false;
  // A zero handle returned without an exception also fails. loading_ is already false at this
  // point, so a later access tries again.
  if (made == 0) Fail(Failure::Kind::Unreachable, "cannot create the window");
  hwnd_ = made;
  // Only timers that are enabled and have a positive interval start. Each timer's index in timers_
  // is the id that OnTimer uses.
  for (std::size_t id = 0; id < timers_.size(); ++id) {
    if (timers_[id]->enabled_ && timers_[id]->intervalMs_ > 0) {
      // A timer that cannot start costs its ticks, not the window its Load.
      CarryOn([&] { system_.StartTimer(hwnd_, static_cast<int>(id), timers_[id]->intervalMs_); });
    }
  }
  // Form_Load runs last, once the window and its timers are in place.
  Form_Load();
}

float Form::Top() {
  Load();
  // The window system gives the position in pixels; it is turned back into twips.
  return static_cast<float>(system_.FormWindowPosition(hwnd_).y) *
         static_cast<float>(system_.TwipsPerPixel());
}

float Form::Left() {
  Load();
  return static_cast<float>(system_.FormWindowPosition(hwnd_).x) *
         static_cast<float>(system_.TwipsPerPixel());
}

void Form::SetTop(float twips) {
  Load();
  const int y = ToInt32(twips / static_cast<double>(system_.TwipsPerPixel()));
  system_.MoveFormWindow(hwnd_, system_.FormWindowPosition(hwnd_).x, y);
}

void Form::SetLeft(float twips) {
  Load();
  const int x = ToInt32(twips / static_cast<double>(system_.TwipsPerPixel()));
  system_.MoveFormWindow(hwnd_, x, system_.FormWindowPosition(hwnd_).y);
}

float Form::Width() {
  Load();
  return static_cast<float>(widthPx_ * system_.TwipsPerPixel());
}

Hwnd Form::hWnd() {
  Load();
  return hwnd_;
}

bool Form::Picture() {
  Load();
  return hasPicture_;
}

std::int16_t Form::ScaleMode() {
  Load();
  return scaleMode_;
}

void Form::SetScaleMode(std::int16_t mode) {
  Load();
  // Pixels, which the program draws in, and twips, which a window may have
  // been designed in: the scale modes anything here uses.
  if (mode != kScalePixels && mode != kScaleTwips) {
    Fail(Failure::Kind::InvalidValue, "invalid scale mode");
  }
  scaleMode_ = mode;
}

double Form::UnitsPerPixel() const {
  // Twips mode scales by TwipsPerPixel; pixel mode scales by 1.
  return scaleMode_ == kScaleTwips ? system_.TwipsPerPixel() : 1.0;
}

bool Form::AutoRedraw() {
  Load();
  return autoRedraw_;
}

void Form::SetAutoRedraw(bool on) {
  Load();
  autoRedraw_ = on;
}

float Form::ScaleWidth() {
  Load();
  return static_cast<float>(widthPx_ * UnitsPerPixel());
}

float Form::ScaleHeight() {
  Load();
  return static_cast<float>(heightPx_ * UnitsPerPixel());
}

Colour Form::FillColor() {
  Load();
  return fillColor_;
}

void Form::SetFillColor(Colour colour) {
  Load();
  fillColor_ = colour;
  if (runtime_.drawingObserver_ != nullptr) runtime_.drawingObserver_->FillColorSet(colour);
}

Colour Form::Point(float x, float y) {
  Load();
  const double upp = UnitsPerPixel();
  // A point off the canvas reads as 0xFFFFFFFF.
  return canvas_.Pixel(DrawingLayer(), x / upp, y / upp).value_or(0xFFFFFFFF);
}

void Form::Circle(float x, float y, float radius, Colour colour) {
  Load();
  if (runtime_.drawingObserver_ != nullptr) {
    runtime_.drawingObserver_->CircleDrawn(x, y, radius, colour);
  }
  const double upp = UnitsPerPixel();
  // Position and radius are divided into pixels. The rim is drawn in `colour`, and the fill uses
  // the form's fill colour.
  canvas_.Circle(DrawingLayer(), x / upp, y / upp, radius / upp, fillColor_, colour);
}

void Form::Present() {
  if (hwnd_ == 0) return;
  // When nothing has changed, nothing is presented.
  if (const std::optional<RECT> changed = canvas_.TakeChanged()) {
    system_.PresentImage(hwnd_, canvas_.shown(), *changed);
  }
}

void Form::Show() {
  Load();
  // Marks the whole canvas as changed, so this Present sends all of it before the window shows.
  canvas_.ChangeAll();
  Present();
  system_.ShowFormWindow(hwnd_);
}

// --- Timer ---

Timer::Timer(Form& form, int intervalMs, bool enabled, std::function<void()> handler)
    : intervalMs_(intervalMs), enabled_(enabled), handler_(std::move(handler)) {
  // The timer's position in the form's list becomes its timer id.
  form.timers_.push_back(this);
}

// --- application and screen objects ---

bool AppPrevInstance() {
  // These functions forward to the current runtime's window system, so each one fails like Current
  // when no runtime is alive.
  return Runtime::Current().system().PreviousInstance();
}
std::string AppPath() {
  return Runtime::Current().system().AppFolder();
}
std::string AppExeName() {
  return Runtime::Current().system().AppExeName();
}

float ScreenWidth() {
  WindowSystem& system = Runtime::Current().system();
  // Converts the screen's pixel width to twips by TwipsPerPixel.
  return static_cast<float>(system.ScreenWidthPixels()) *
         static_cast<float>(system.TwipsPerPixel());
}

void End() {
  // EndProgram throws ProgramEnd, which Start or Deliver catches.
  Runtime::Current().EndProgram();
}

}  // namespace platform
