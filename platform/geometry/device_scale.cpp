#include "platform/geometry/device_scale.h"

#include <algorithm>
#include <cmath>

#include "platform/text/convert.h"

namespace platform {

DeviceScale DeviceScale::Of(double factor) {
  if (std::isnan(factor)) return DeviceScale();
  // Eighths: the scales desktops offer (1.25, 1.5, 1.75, 2, ...) exactly,
  // and a dpi a little off 96 (98, say) still shows the picture as drawn.
  const double eighths = RoundHalfEven(std::clamp(factor, kSmallest, kLargest) * 8.0);
  return DeviceScale(eighths / 8.0);
}

int DeviceScale::ToDevice(int pixels) const {
  return ToInt32(pixels * factor_);
}

int DeviceScale::ToPixels(int device) const {
  return ToInt32(device / factor_);
}

int DeviceScale::TwipsToDevice(double twips) const {
  return ToInt32(twips / TwipsPerDevicePixel());
}

}  // namespace platform
