// Device pixels and pixels of 1/96 inch. The program counts in pixels of
// 1/96 inch (15 twips each) on every screen; a window system counts in the
// pixels of its screen, `factor` of them to such a pixel: 1 at 96 dpi, 1.25
// at 120, 1.5 at 144, 2 at 192. Every conversion between the two is here.
#pragma once

#include "platform/base/win_types.h"

namespace platform {

class DeviceScale {
 public:
  // The scales a desktop may have: never smaller than at 96 dpi (a lower
  // figure is a font setting, not a screen), at most 4.
  static constexpr double kSmallest = 1.0;
  static constexpr double kLargest = 4.0;

  DeviceScale() = default;
  // `factor` device pixels to a pixel of 1/96 inch, to the nearest eighth
  // and within [kSmallest, kLargest]; not a number gives 1.
  static DeviceScale Of(double factor);
  // From a screen's dots per inch: 96 gives 1, 192 gives 2.
  static DeviceScale FromDpi(double dpi) { return Of(dpi / 96.0); }

  double factor() const { return factor_; }
  bool IsOne() const { return factor_ == 1.0; }

  // Positions and lengths, to the nearest whole pixel (ties to the even
  // one); a result beyond 32 bits fails. One way and back gives the number
  // of 1/96-inch pixels it started with.
  int ToDevice(int pixels) const;
  POINT ToDevice(POINT pixels) const { return {ToDevice(pixels.x), ToDevice(pixels.y)}; }
  int ToPixels(int device) const;
  POINT ToPixels(POINT device) const { return {ToPixels(device.x), ToPixels(device.y)}; }

  // A point of a drawing surface in device pixels, in the convention of
  // drawing coordinates: a whole coordinate x names the centre of pixel x,
  // which covers x - 0.5 .. x + 0.5 in both units.
  double DrawingToDevice(double pixels) const { return factor_ * (pixels + 0.5) - 0.5; }
  double DrawingToPixels(double device) const { return (device + 0.5) / factor_ - 0.5; }

  // Twips, 1/1440 inch, in a device pixel: 15 at 96 dpi, 7.5 at 192.
  double TwipsPerDevicePixel() const { return kTwipsPerPixel / factor_; }
  // A position or length in twips, to the nearest device pixel (a result
  // beyond 32 bits fails), and back: twips stand for device pixels exactly,
  // so a position read and set again comes back to the pixel.
  int TwipsToDevice(double twips) const;
  double DeviceToTwips(int device) const { return device * TwipsPerDevicePixel(); }
  static constexpr double kTwipsPerPixel = 15.0;

  bool operator==(const DeviceScale&) const = default;

 private:
  explicit DeviceScale(double factor) : factor_(factor) {}
  double factor_ = 1.0;
};

}  // namespace platform
