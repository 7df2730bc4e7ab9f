/*
 * Sits between the program and the device calls. Positions are converted at the scale the runtime
 * gives for each window. Region handles are mirrored in regions_: CreateRectRgn and OR unions
 * record them, DeleteObject forgets them, and a successful SetWindowRgn moves a known region into
 * shapes_. From there Reshape can redraw a window's shape whenever its scale changes.
 */
#include "platform/scaled_calls.h"

#include <algorithm>

#include "platform/device_shape.h"
#include "platform/forms.h"

namespace platform {

std::int32_t ScaledCalls::SetWindowPos(Hwnd window, Hwnd insertAfter, std::int32_t x,
                                       std::int32_t y, std::int32_t cx, std::int32_t cy,
                                       std::uint32_t flags) {
  const DeviceScale scale = runtime_.ScaleOf(window);
  if (!scale.IsOne()) {
    x = scale.ToDevice(x);
    y = scale.ToDevice(y);
    cx = scale.ToDevice(cx);
    cy = scale.ToDevice(cy);
  }
  return device_.SetWindowPos(window, insertAfter, x, y, cx, cy, flags);
}

std::int32_t ScaledCalls::GetWindowRect(Hwnd window, RECT* rect) {
  const std::int32_t result = device_.GetWindowRect(window, rect);
  const DeviceScale scale = runtime_.ScaleOf(window);
  // Converted only when the call succeeded and there is a rectangle to fill.
  if (result != 0 && rect != nullptr && !scale.IsOne()) {
    // The corner to the nearest pixel, the size as the program made it.
    const POINT corner = scale.ToPixels(POINT{rect->left, rect->top});
    *rect = {corner.x, corner.y, corner.x + scale.ToPixels(rect->right - rect->left),
             corner.y + scale.ToPixels(rect->bottom - rect->top)};
  }
  return result;
}

std::int32_t ScaledCalls::GetCursorPos(POINT* point) {
  const std::int32_t result = device_.GetCursorPos(point);
  // At the scale of the program's window: the program sets the pointer
  // against that window's rectangle, so both keep their direction.
  const DeviceScale scale = runtime_.PointerScale();
  if (result != 0 && point != nullptr && !scale.IsOne()) *point = scale.ToPixels(*point);
  return result;
}

Hrgn ScaledCalls::CreateRectRgn(std::int32_t left, std::int32_t top, std::int32_t right,
                                std::int32_t bottom) {
  const Hrgn handle = device_.CreateRectRgn(left, top, right, bottom);
  // Like the Windows call, the corners in either order.
  if (handle != 0) {
    // Example: CreateRectRgn(10, 20, 0, 5) is recorded as Rect(0, 5, 10, 20).
    regions_[handle] = Region::Rect(std::min(left, right), std::min(top, bottom),
                                    std::max(left, right), std::max(top, bottom));
  }
  return handle;
}

std::int32_t ScaledCalls::CombineRgn(Hrgn destination, Hrgn source1, Hrgn source2,
                                     std::int32_t mode) {
  const std::int32_t result = device_.CombineRgn(destination, source1, source2, mode);
  const auto a = regions_.find(source1);
  const auto b = regions_.find(source2);
  // Only OR unions of two known regions are followed. Any other mode, an unknown source or a
  // failure drops the destination's record, so a stale shape is never scaled later.
  if (result == kRgnError || mode != kRgnOr || a == regions_.end() || b == regions_.end()) {
    regions_.erase(destination);  // what it holds now is not known here
  } else if (destination == source1) {
    // Combining into the first source adds to its record in place.
    a->second.Add(b->second);
  } else {
    regions_[destination] = Region::Union(a->second, b->second);
  }
  return result;
}

std::int32_t ScaledCalls::DeleteObject(Hrgn object) {
  // The record goes whether or not the device deletes the object.
  regions_.erase(object);
  return device_.DeleteObject(object);
}

std::int32_t ScaledCalls::SetWindowRgn(Hwnd window, Hrgn region, std::int32_t redraw) {
  const std::int32_t result = device_.SetWindowRgn(window, region, redraw);
  // On failure the program still owns the region, so its record stays.
  if (result == 0) return result;
  // The region is the window's now: the program no longer has it.
  const auto known = regions_.find(region);
  // A region that is not followed leaves the window with the device's shape as given and no
  // record, so Reshape later does nothing for it.
  if (known == regions_.end()) {
    shapes_.erase(window);
    return result;
  }
  Region shape = std::move(known->second);
  regions_.erase(known);
  // At scale 1 the device already has the right shape; it is only recorded.
  if (!runtime_.ScaleOf(window).IsOne()) ApplyAtScale(window, shape);
  shapes_[window] = std::move(shape);
  return result;
}

void ScaledCalls::Reshape(Hwnd window) {
  const auto known = shapes_.find(window);
  if (known != shapes_.end()) ApplyAtScale(window, known->second);
}

void ScaledCalls::ApplyAtScale(Hwnd window, const Region& shape) {
  const Image* picture = runtime_.DevicePicture(window);
  const Image none;
  if (picture == nullptr) picture = &none;
  // The top-left pixel of the device picture is the key colour, or 0 when there is no picture or
  // it is empty.
  const Colour key = picture->width() > 0 && picture->height() > 0 ? picture->at(0, 0) : 0;
  const Region device = DeviceShape(shape, runtime_.ScaleOf(window), *picture, key);
  runtime_.system().SetWindowShape(window, &device);
}

std::int32_t ScaledCalls::WritePrivateProfileStringA(const char* section, const char* key,
                                                     const char* value, const char* file) {
  // The name is copied first so that NotStored has it either way; a null file becomes "".
  const std::string named = file == nullptr ? "" : file;
  std::int32_t written = 0;
  try {
    written = device_.WritePrivateProfileStringA(section, key, value, file);
  } catch (const Failure&) {
    runtime_.NotStored(named);
    throw;
  }
  if (written == 0) runtime_.NotStored(named);
  return written;
}

}  // namespace platform
