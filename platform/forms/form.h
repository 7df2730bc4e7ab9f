// A window defined by a configuration: its properties, drawing and events.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/drawing/canvas.h"
#include "platform/drawing/image.h"
#include "platform/geometry/device_scale.h"
#include "platform/system/window_system.h"

namespace platform {

class Runtime;
class Timer;

// A form's fixed configuration: what the window is created with.
struct FormConfig {
  std::string title;  // never displayed: the window has no title bar
  std::string className;
  bool borderless = true;
  bool taskbarButton = false;
  Colour backColor = 0x00FFFFFF;
  Colour fillColor = 0;
  std::int16_t scaleMode = 3;
  bool autoRedraw = false;
  float left = 0;  // twips
  float top = 0;
  float clientWidth = 0;  // twips
  float clientHeight = 0;
  std::span<const std::uint8_t> picture;  // a 24-bit .bmp, or empty for none
  // The same picture rendered for screens of 192 dpi, twice the size; it
  // shows on screens of more than 96 dpi. May be empty.
  std::span<const std::uint8_t> picture2x;
  std::span<const std::uint8_t> icon;  // a .ico, or empty
};

inline constexpr std::int16_t kScaleTwips = 1;
inline constexpr std::int16_t kScalePixels = 3;

class Form {
 public:
  explicit Form(FormConfig config);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  // Every property access loads the form first; Load runs before a change
  // takes effect.
  float Top();
  void SetTop(float twips);
  float Left();
  void SetLeft(float twips);
  float Width();
  Hwnd hWnd();
  bool Picture();  // true when the form has a picture
  std::int16_t ScaleMode();
  void SetScaleMode(std::int16_t mode);
  bool AutoRedraw();
  void SetAutoRedraw(bool on);
  float ScaleWidth();
  float ScaleHeight();
  Colour FillColor();
  void SetFillColor(Colour colour);
  // The colour at (x, y) in the current scale: of the kept image while
  // persistent drawing is on, of the window as shown otherwise; -1 outside.
  Colour Point(float x, float y);
  // Row `y` of pixels as Point reads them in pixels (scale mode 3), from the
  // left edge to the right; empty outside. Shaping reads every pixel, a row
  // at a time.
  std::span<const Colour> PixelRow(std::int32_t y);
  // A whole circle filled with the fill colour, rimmed in `colour`.
  void Circle(float x, float y, float radius, Colour colour);
  // Shows the form where it stands, not modal, no owner.
  void Show();
  // True when some monitor shows enough of the window, where it stands, for
  // a user to take hold of it: a square of kGripPixels (reach.h) on its
  // shape.
  bool Reachable();

  bool Loaded() const { return hwnd_ != 0; }
  // What the window shows now (after the last finished event), device pixels.
  const Image& Shown() { return Screen().shown(); }

 protected:
  virtual void Form_Load() {}
  virtual void Form_MouseDown(std::int16_t /*button*/, std::int16_t /*shift*/, float /*x*/,
                              float /*y*/) {}
  virtual void Form_DblClick() {}

 private:
  friend class Runtime;
  friend class Timer;
  // Makes the window on first access. Inline: shaping reads every pixel
  // through Point, which loads first.
  void Load() {
    if (hwnd_ == 0 && !loading_) LoadWindow();
  }
  void LoadWindow();
  double UnitsPerPixel() const;
  // The drawing surface the window shows: in device pixels, the surface
  // itself at scale 1.
  Canvas& Screen() { return scale_.IsOne() ? canvas_ : device_; }
  const Canvas& Screen() const { return scale_.IsOne() ? canvas_ : device_; }
  // The device surface afresh for scale_: the picture for that scale, the
  // figures drawn into the kept image again.
  void MakeDeviceSurface();
  // The window goes on at another scale: surface, size and shape anew.
  void Rescale(DeviceScale scale);
  // Before it shows: placed on a screen of another scale (a monitor of its
  // own density), it takes that scale, and its place in twips (`left`,
  // `top`; none: where it stands, counted at `counted`) is read again at
  // it. A place stored from a monitor counts in that monitor's pixels, so it
  // comes back there.
  void TakeScaleOfPlace(DeviceScale counted, std::optional<float> left, std::optional<float> top);
  // Hands the window what changed in its picture, if anything did.
  void Present();
  // After the monitors changed: a window that no monitor shows enough of
  // goes onto the nearest one, wholly (BringBack, reach.h). One that can
  // still be reached stays where it is.
  void KeepWithinReach();
  // Where drawing goes and pixels are read from: the kept image while
  // persistent drawing is on.
  Canvas::Layer DrawingLayer() const {
    return autoRedraw_ ? Canvas::Layer::Kept : Canvas::Layer::Shown;
  }

  Runtime& runtime_;
  WindowSystem& system_;
  FormConfig config_;
  Hwnd hwnd_ = 0;
  bool loading_ = false;
  bool shown_ = false;
  bool hasPicture_ = false;
  int widthPx_ = 0;
  int heightPx_ = 0;
  std::int16_t scaleMode_;
  bool autoRedraw_;
  Colour fillColor_;
  // The drawing surface in pixels of 1/96 inch: what the program draws on
  // and reads (Point).
  Canvas canvas_;
  // At a scale other than 1, the same in device pixels: what the window shows.
  DeviceScale scale_;
  Canvas device_;
  // The figures drawn into the kept image, to draw again at a new scale.
  struct Figure {
    double x, y, radius;  // pixels of 1/96 inch
    Colour fill, rim;
  };
  std::vector<Figure> keptFigures_;
  std::vector<Timer*> timers_;
};

}  // namespace platform
