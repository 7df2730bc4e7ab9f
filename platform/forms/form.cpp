/*
 * Implements Form with two drawing surfaces. canvas_ is in pixels of 1/96 inch, and the program
 * draws on it and reads from it. At any device scale other than one, device_ holds the same
 * drawing in device pixels, and that is what the window shows. LoadWindow builds both surfaces and
 * the window. Circle draws into both and records figures on the kept layer, so that
 * MakeDeviceSurface can draw them again when Rescale changes the scale. Moves made before Show go
 * through TakeScaleOfPlace, and Reachable and KeepWithinReach test the window's shown shape
 * against the monitors.
 */
#include "platform/forms/form.h"

#include <algorithm>
#include <optional>

#include "platform/base/failure.h"
#include "platform/forms/runtime.h"
#include "platform/forms/timer.h"
#include "platform/geometry/reach.h"
#include "platform/geometry/scaled_picture.h"
#include "platform/text/convert.h"

namespace platform {

// The form reads the current runtime here, so it must be constructed while a runtime is alive.
Form::Form(FormConfig config)
    : runtime_(Runtime::Current()),
      system_(runtime_.System()),
      config_(std::move(config)),
      scaleMode_(config_.scaleMode),
      autoRedraw_(config_.autoRedraw),
      fillColor_(config_.fillColor) {
  runtime_.forms_.push_back(this);
}

Form::~Form() {
  auto& forms = runtime_.forms_;
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
}

void Form::LoadWindow() {
  // Its window went while a handler ran: no new one for what is left of it.
  if (runtime_.ended_) Fail(Failure::Kind::Unreachable, "the program has ended");
  loading_ = true;
  // Sizes use the fixed 1/96-inch pixel, whatever the device scale.
  constexpr double tpp = DeviceScale::kTwipsPerPixel;
  widthPx_ = ToInt32(config_.clientWidth / tpp);
  heightPx_ = ToInt32(config_.clientHeight / tpp);
  std::optional<Image> picture;
  if (!config_.picture.empty()) picture = DecodeBmp(config_.picture);
  hasPicture_ = picture.has_value();
  // With no picture, the canvas gets an empty Image.
  canvas_ = Canvas(widthPx_, heightPx_, config_.backColor, picture ? std::move(*picture) : Image());
  // Kept figures belong to the previous surface. They are cleared so that a reload after the
  // window went starts without them.
  keptFigures_.clear();
  WindowDesign design;
  try {
    // Scale(0) is the scale used before any window exists; the device surface and the twips
    // position are both counted at it.
    scale_ = system_.Scale(0);
    MakeDeviceSurface();
    design.x = scale_.TwipsToDevice(config_.left);
    design.y = scale_.TwipsToDevice(config_.top);
  } catch (...) {
    loading_ = false;  // not loaded: the next access tries again
    throw;
  }
  design.title = config_.title;
  design.className = config_.className;
  // The window is sized from the surface it shows, which is in device pixels when the scale is not
  // one.
  design.width = Screen().width();
  design.height = Screen().height();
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
  if (made == 0) Fail(Failure::Kind::Unreachable, "cannot create the window");
  hwnd_ = made;
  // It came up on a screen of another scale than asked (Windows puts a
  // window on the monitor it lies on).
  CarryOn([&] { Rescale(system_.Scale(hwnd_)); });
  for (std::size_t id = 0; id < timers_.size(); ++id) {
    if (timers_[id]->enabled_ && timers_[id]->intervalMs_ > 0) {
      // A timer that cannot start costs its ticks, not the window its Load.
      CarryOn([&] { system_.StartTimer(hwnd_, static_cast<int>(id), timers_[id]->intervalMs_); });
    }
  }
  Form_Load();
}

void Form::MakeDeviceSurface() {
  // At scale one the window shows canvas_ itself, so device_ is emptied.
  if (scale_.IsOne()) {
    device_ = Canvas();
    return;
  }
  std::optional<Image> picture1x;
  std::optional<Image> picture2x;
  // The picture is decoded again from the configuration. The 2x rendering is used only when there
  // is a 1x picture.
  if (hasPicture_) picture1x = DecodeBmp(config_.picture);
  if (hasPicture_ && !config_.picture2x.empty()) picture2x = DecodeBmp(config_.picture2x);
  Image picture;
  if (picture1x) {
    const Rendering renderings[] = {{1, &*picture1x}, {2, picture2x ? &*picture2x : nullptr}};
    // The picture is requested at scale_, sized to the 1x picture's size in device pixels.
    picture = PictureAtScale(renderings, scale_, scale_.ToDevice(picture1x->width()),
                             scale_.ToDevice(picture1x->height()));
  }
  device_ = Canvas(scale_.ToDevice(widthPx_), scale_.ToDevice(heightPx_), config_.backColor,
                   std::move(picture));
  const double s = scale_.factor();
  // Kept figures are drawn again exactly as Circle draws them on device_: centres through
  // DrawingToDevice, radius times the factor.
  for (const Figure& f : keptFigures_) {
    device_.Circle(Canvas::Layer::Kept, scale_.DrawingToDevice(f.x), scale_.DrawingToDevice(f.y),
                   f.radius * s, f.fill, f.rim);
  }
}

void Form::Rescale(DeviceScale scale) {
  // Nothing changes when the scale is the same or when there is no window.
  if (scale == scale_ || hwnd_ == 0) return;
  scale_ = scale;
  MakeDeviceSurface();
  system_.ResizeFormWindow(hwnd_, Screen().width(), Screen().height());
  // The steps go in this order: new surface, then window size, then the window's shape through
  // calls_, then a full present of the new surface.
  runtime_.calls_.Reshape(hwnd_);
  Screen().ChangeAll();
  Present();
}

float Form::Top() {
  Load();
  return static_cast<float>(scale_.DeviceToTwips(system_.FormWindowPosition(hwnd_).y));
}

float Form::Left() {
  Load();
  return static_cast<float>(scale_.DeviceToTwips(system_.FormWindowPosition(hwnd_).x));
}

void Form::SetTop(float twips) {
  Load();
  // The scale at which `twips` was converted, kept because the move itself may rescale the window.
  const DeviceScale counted = scale_;
  system_.MoveFormWindow(hwnd_, system_.FormWindowPosition(hwnd_).x, scale_.TwipsToDevice(twips));
  // Once the form is shown, a move no longer changes its scale.
  if (!shown_) TakeScaleOfPlace(counted, std::nullopt, twips);
}

void Form::SetLeft(float twips) {
  Load();
  const DeviceScale counted = scale_;
  system_.MoveFormWindow(hwnd_, scale_.TwipsToDevice(twips), system_.FormWindowPosition(hwnd_).y);
  if (!shown_) TakeScaleOfPlace(counted, twips, std::nullopt);
}

void Form::TakeScaleOfPlace(DeviceScale counted, std::optional<float> left,
                            std::optional<float> top) {
  // On Windows the move itself may have rescaled the window (WM_DPICHANGED
  // comes before SetWindowPos returns): whichever did, the place counted at
  // another scale than the window's now is counted again at its own.
  const POINT at = system_.FormWindowPosition(hwnd_);
  // The coordinate just set keeps its twips value. The other coordinate is read back at the scale
  // it was placed at.
  const double x = left ? *left : counted.DeviceToTwips(at.x);
  const double y = top ? *top : counted.DeviceToTwips(at.y);
  Rescale(system_.Scale(hwnd_));
  // If the scale did not change, the move already stands.
  if (scale_ == counted) return;
  system_.MoveFormWindow(hwnd_, scale_.TwipsToDevice(x), scale_.TwipsToDevice(y));
}

float Form::Width() {
  Load();
  // Computed from the stored pixel width in 1/96-inch pixels, not from the window's current size.
  return static_cast<float>(widthPx_ * DeviceScale::kTwipsPerPixel);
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
  return scaleMode_ == kScaleTwips ? DeviceScale::kTwipsPerPixel : 1.0;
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
  // Reads come from canvas_, not from device_, so results do not depend on the screen's scale.
  return canvas_.Pixel(DrawingLayer(), x / upp, y / upp).value_or(0xFFFFFFFF);
}

std::span<const Colour> Form::PixelRow(std::int32_t y) {
  Load();
  // Row y of the drawing layer, in 1/96-inch pixels, with no scale-mode conversion.
  return canvas_.Row(DrawingLayer(), y);
}

void Form::Circle(float x, float y, float radius, Colour colour) {
  Load();
  if (runtime_.drawingObserver_ != nullptr) {
    runtime_.drawingObserver_->CircleDrawn(x, y, radius, colour);
  }
  const double upp = UnitsPerPixel();
  const Canvas::Layer layer = DrawingLayer();
  canvas_.Circle(layer, x / upp, y / upp, radius / upp, fillColor_, colour);
  if (layer == Canvas::Layer::Kept) {
    // Stored in pixels, after the scale mode's division, so that MakeDeviceSurface can draw it
    // again.
    keptFigures_.push_back({x / upp, y / upp, radius / upp, fillColor_, colour});
  }
  // The same figure at the screen's resolution: smooth, not enlarged.
  if (!scale_.IsOne()) {
    device_.Circle(layer, scale_.DrawingToDevice(x / upp), scale_.DrawingToDevice(y / upp),
                   radius / upp * scale_.factor(), fillColor_, colour);
  }
}

void Form::Present() {
  if (hwnd_ == 0) return;
  // Screen() picks the surface the window actually shows.
  if (const std::optional<RECT> changed = Screen().TakeChanged()) {
    system_.PresentImage(hwnd_, Screen().shown(), *changed);
  }
}

void Form::Show() {
  Load();
  // From here on, SetTop and SetLeft no longer retake the scale.
  shown_ = true;
  Screen().ChangeAll();
  Present();
  system_.ShowFormWindow(hwnd_);
}

bool Form::Reachable() {
  Load();
  const SIZE size = system_.WindowSize(hwnd_);
  // If no shape has been set, the shape is the whole window rectangle.
  const Region shape =
      runtime_.calls_.ShownShape(hwnd_).value_or(Region::Rect(0, 0, size.cx, size.cy));
  return platform::Reachable(shape, system_.FormWindowPosition(hwnd_), system_.Monitors(),
                             scale_.ToDevice(kGripPixels));
}

void Form::KeepWithinReach() {
  // A window that can still be reached is left where it is.
  if (Reachable()) return;
  const POINT to =
      BringBack(system_.FormWindowPosition(hwnd_), system_.WindowSize(hwnd_), system_.Monitors());
  system_.MoveFormWindow(hwnd_, to.x, to.y);
}

}  // namespace platform
