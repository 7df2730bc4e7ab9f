/*
 * Keeps each window's state in a map keyed by handle and records each program call before acting,
 * so an injected fault can stop it or make it raise. The test's input methods move the virtual
 * pointer and buttons, move windows, and pass events to the sink, but only while a sink is set and
 * Quit has not been called. A window's scale is its own last scale when it keeps one, else that of
 * the monitor nearest its centre, else the screen's.
 */
#include "platform/headless/headless_system.h"

#include <algorithm>

#include "platform/base/failure.h"
#include "platform/posix/files.h"
#include "platform/text/convert.h"

namespace platform::headless {

namespace {

std::string Num(std::intmax_t n) {
  return std::to_string(n);
}

}  // namespace

// The one monitor spans {0, 0, screenWidth, 1080}.
HeadlessSystem::HeadlessSystem(int screenWidth, DeviceScale scale)
    : monitors_{{0, 0, screenWidth, 1080}}, scale_(scale) {}

std::vector<Hwnd> HeadlessSystem::Windows() const {
  std::vector<Hwnd> handles;
  for (const auto& entry : windows_) handles.push_back(entry.first);
  return handles;
}

WindowState& HeadlessSystem::State(Hwnd window) {
  const auto it = windows_.find(window);
  // Methods that record first and then call State still record a call for an unknown handle before
  // they raise.
  if (it == windows_.end()) Fail(Failure::Kind::InvalidValue, "no such window");
  return it->second;
}

// --- application object, screen, windows ---

bool HeadlessSystem::PreviousInstance() {
  Record("PreviousInstance", {});
  return previousInstance_;
}

std::string HeadlessSystem::AppFolder() {
  Record("AppFolder", {});
  return appFolder_;
}

std::string HeadlessSystem::AppExeName() {
  Record("AppExeName", {});
  return exeName_;
}

int HeadlessSystem::ScreenWidthPixels() {
  // Right minus left: the monitor {0, 0, 1920, 1080} gives 1920.
  if (monitors_.empty()) Fail(Failure::Kind::Unreachable, "no monitor");
  return monitors_.front().right - monitors_.front().left;
}

Hwnd HeadlessSystem::CreateFormWindow(const WindowDesign& design) {
  // A Reports fault gives window 0 and uses no handle.
  if (Record("CreateWindow",
             {Num(design.x), Num(design.y), Num(design.width), Num(design.height)})) {
    return 0;
  }
  // Handles count up from 0x10001 (65537) and are never reused, so a higher handle is a newer
  // window.
  const Hwnd handle = nextWindow_++;
  WindowState& state = windows_[handle];
  state.design = design;
  state.position = {design.x, design.y};
  state.image = Image(design.width, design.height);
  // Only in Windows' order does a window keep a scale, taken from the monitor it starts on.
  if (scaleFollowsMoves_) state.ownScale = MonitorScale(handle);
  return handle;
}

void HeadlessSystem::MoveFormWindow(Hwnd window, int x, int y) {
  Record("MoveWindow", {Num(window), Num(x), Num(y)});
  WindowState& state = State(window);
  state.position = {x, y};
  // Without its own scale, Scale reads the monitor on each call, so there is no change to tell of.
  if (!state.ownScale) return;
  const DeviceScale there = MonitorScale(window);
  if (there == *state.ownScale) return;
  // The sink hears of the new scale before the move returns.
  Record("DpiChanged", {Num(window)});
  state.ownScale = there;
  if (sink_ != nullptr && !quit_) sink_->OnScaleChanged(window);
}

DeviceScale HeadlessSystem::Scale(Hwnd window) {
  if (const auto known = windows_.find(window); known != windows_.end() && known->second.ownScale) {
    return *known->second.ownScale;
  }
  return MonitorScale(window);
}

DeviceScale HeadlessSystem::MonitorScale(Hwnd window) {
  // With no monitor scales, every window has the screen's scale.
  if (monitorScales_.empty()) return scale_;
  std::size_t under = 0;
  if (const auto known = windows_.find(window); known != windows_.end()) {
    const WindowState& w = known->second;
    const POINT centre{w.position.x + w.design.width / 2, w.position.y + w.design.height / 2};
    // The monitor under it, else the nearest.
    long nearest = -1;
    for (std::size_t i = 0; i < monitors_.size() && i < monitorScales_.size(); ++i) {
      const RECT& m = monitors_[i];
      // The distance from the centre to the monitor on each axis, 0 inside it; right and bottom
      // are exclusive, hence the minus 1. A centre at x 2000 beside {0, 0, 1920, 1080} gives dx =
      // 2000 - 1919 = 81.
      const long dx = std::max({m.left - centre.x, 0, centre.x - (m.right - 1)});
      const long dy = std::max({m.top - centre.y, 0, centre.y - (m.bottom - 1)});
      // Squared distances are compared, and only a strictly nearer monitor wins, so ties go to the
      // earlier one. An unknown window keeps index 0, the primary's scale.
      if (nearest < 0 || dx * dx + dy * dy < nearest) {
        nearest = dx * dx + dy * dy;
        under = i;
      }
    }
  }
  return monitorScales_[under];
}

POINT HeadlessSystem::FormWindowPosition(Hwnd window) {
  return State(window).position;
}

void HeadlessSystem::ResizeFormWindow(Hwnd window, int width, int height) {
  Record("ResizeWindow", {Num(window), Num(width), Num(height)});
  WindowState& state = State(window);
  state.design.width = width;
  state.design.height = height;
  state.image = Image(width, height);
  state.presents = 0;  // the next picture is taken whole
}

void HeadlessSystem::SetWindowShape(Hwnd window, const Region* shape) {
  Record("SetWindowShape",
         {Num(window),
          Num(shape == nullptr ? -1 : static_cast<std::intmax_t>(shape->Rectangles().size()))});
  WindowState& state = State(window);
  ++state.shapesGiven;
  if (shape == nullptr) {
    state.shape.reset();
  } else {
    state.shape = *shape;
  }
}

SIZE HeadlessSystem::WindowSize(Hwnd window) {
  const WindowState& state = State(window);
  return {state.design.width, state.design.height};
}

void HeadlessSystem::ShowFormWindow(Hwnd window) {
  Record("ShowWindow", {Num(window)});
  State(window).visible = true;
}

void HeadlessSystem::PresentImage(Hwnd window, const Image& image, const RECT& changed) {
  Record("Present", {Num(window), Num(changed.left), Num(changed.top), Num(changed.right),
                     Num(changed.bottom)});
  WindowState& state = State(window);
  // The first picture after creation or a resize is taken whole, whatever `changed` says.
  if (state.presents++ == 0) {
    state.image = image;
    return;
  }
  // Only the part of `changed` that lies inside the image is copied.
  for (int y = std::max(0, changed.top); y < std::min(image.height(), changed.bottom); ++y) {
    for (int x = std::max(0, changed.left); x < std::min(image.width(), changed.right); ++x) {
      state.image.set(x, y, image.at(x, y));
    }
  }
}

void HeadlessSystem::StartTimer(Hwnd window, int timerId, int intervalMs) {
  Record("SetTimer", {Num(window), Num(timerId), Num(intervalMs)});
  // The interval is only recorded: each Tick fires every entry once.
  timers_.emplace_back(window, timerId);
}

int HeadlessSystem::RunMessageLoop() {
  Record("RunMessageLoop", {});
  return 0;
}

void HeadlessSystem::Quit(int /*exitCode*/) {
  Record("Quit", {});
  quit_ = true;
}

void HeadlessSystem::TellNotStored(const std::string& settingsFile) {
  Record("TellNotStored", {settingsFile});
}

void HeadlessSystem::FillColorSet(Colour colour) {
  Record("FillColor", {Num(colour)});
}

void HeadlessSystem::CircleDrawn(float x, float y, float radius, Colour rim) {
  Record("Circle", {SingleToText(x), SingleToText(y), SingleToText(radius), Num(rim)});
}

void HeadlessSystem::MakeTopmost(Hwnd window, bool activate) {
  WindowState& state = State(window);
  state.topmost = true;
  if (activate) state.activated = true;
}

void HeadlessSystem::ReleasePointer() {
  capture_ = 0;
}

void HeadlessSystem::BeginMove(Hwnd window) {
  // With the left button up there is no move to start.
  if (buttonsDown_.count(1) == 0) return;
  moving_ = window;
  moveAnchor_ = pointer_;
}

std::optional<std::string> HeadlessSystem::LongPath(const std::string& path) {
  return posix::LongPath(path);
}

// --- input ---

Hwnd HeadlessSystem::WindowAt(int x, int y) const {
  // Topmost windows first, then the newest.
  for (const bool topmost : {true, false}) {
    // Newest first, because the map is ordered by handle.
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
      const WindowState& s = it->second;
      if (!s.visible || s.topmost != topmost) continue;
      const int wx = x - s.position.x;
      const int wy = y - s.position.y;
      if (wx < 0 || wy < 0 || wx >= s.design.width || wy >= s.design.height) continue;
      // The shape is in window coordinates.
      if (s.shape && !s.shape->Contains(wx, wy)) continue;
      return it->first;
    }
  }
  return 0;
}

void HeadlessSystem::MovePointer(int x, int y) {
  pointer_ = {x, y};
  if (moving_ != 0 && windows_.count(moving_) == 1) {
    WindowState& state = windows_[moving_];
    // The window moves by the pointer's step since the last anchor, and the anchor then follows
    // the pointer.
    state.position.x += x - moveAnchor_.x;
    state.position.y += y - moveAnchor_.y;
    moveAnchor_ = pointer_;
  }
}

void HeadlessSystem::PressButton(int button, int shift) {
  buttonsDown_.insert(button);
  const Hwnd target = WindowAt(pointer_.x, pointer_.y);
  // The button stays down even when no window receives the press.
  if (target == 0 || sink_ == nullptr || quit_) return;
  capture_ = target;
  const POINT at = windows_[target].position;
  // The point is given relative to the window's top-left.
  sink_->OnMouseDown(target, button, shift, pointer_.x - at.x, pointer_.y - at.y);
}

void HeadlessSystem::ReleaseButton(int button) {
  buttonsDown_.erase(button);
  if (button == 1) moving_ = 0;
  capture_ = 0;
}

void HeadlessSystem::DoubleClick() {
  PressButton(1);
  ReleaseButton(1);
  // The second press sends no MouseDown, but it leaves the left button down while OnDblClick runs,
  // which BeginMove requires.
  buttonsDown_.insert(1);
  const Hwnd target = WindowAt(pointer_.x, pointer_.y);
  if (target != 0 && sink_ != nullptr && !quit_) sink_->OnDblClick(target);
  ReleaseButton(1);
}

void HeadlessSystem::DestroyFromOutside(Hwnd window) {
  if (windows_.erase(window) == 0) return;
  // The window's timers go with it, so later ticks skip it.
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                               [window](const auto& timer) { return timer.first == window; }),
                timers_.end());
  if (moving_ == window) moving_ = 0;
  if (capture_ == window) capture_ = 0;
  if (sink_ != nullptr && !quit_) sink_->OnWindowGone(window);
}

void HeadlessSystem::ChangeScale(Hwnd window, DeviceScale scale) {
  scale_ = scale;
  // The new scale holds everywhere, but the sink is told only when the window exists.
  if (windows_.count(window) == 1 && sink_ != nullptr && !quit_) sink_->OnScaleChanged(window);
}

void HeadlessSystem::ChangeMonitors(std::vector<RECT> monitors) {
  monitors_ = std::move(monitors);
  if (sink_ != nullptr && !quit_) sink_->OnMonitorsChanged();
}

void HeadlessSystem::Tick() {
  // A copy, so a timer handler that starts timers or destroys windows does not disturb the loop;
  // timers started now first tick on the next Tick.
  const auto timers = timers_;
  for (const auto& [window, id] : timers) {
    // Once Quit has been called, no further timer in this tick fires.
    if (quit_ || sink_ == nullptr) return;
    sink_->OnTimer(window, id);
  }
}

}  // namespace platform::headless
