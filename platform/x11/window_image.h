// A window's picture: kept on the server in a pixmap that is also the
// window's background, so the server repaints uncovered parts by itself and
// a new picture reaches the window in a single copy, never half drawn. On a
// visual with an alpha channel, the pixels outside the window's shape are
// made transparent and those inside opaque, so that a compositing manager shows what
// lies behind the see-through parts.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/drawing/image.h"
#include "platform/x11/pixel_format.h"
#include "platform/x11/solid_spans.h"

// X11's headers last: their macros (Below, None, Status) would clash with
// names in the project's headers.
#include <X11/Xlib.h>

namespace platform::x11 {

class WindowImage {
 public:
  // `alpha`: the visual's alpha bits, 0 when it has none.
  WindowImage(Display* display, Window window, Visual* visual, int depth, unsigned long alpha,
              int width, int height);
  ~WindowImage();
  WindowImage(const WindowImage&) = delete;
  WindowImage& operator=(const WindowImage&) = delete;

  // Shows `image` (the whole client area), in which nothing outside `changed`
  // differs from the last picture. Only `changed` travels to the server; the
  // first picture goes whole.
  void Present(const Image& image, const RECT& changed);
  // Paints a part of the window again from the kept picture.
  void Repaint(int x, int y, int width, int height);
  bool HasPicture() const { return hasPicture_; }
  // The window's shape changed (window pixels; none: the whole window). With
  // an alpha channel the next picture goes whole, its alpha cut anew.
  void Cut(const std::vector<RECT>& shape);
  void Whole();

 private:
  Display* display_;
  Window window_;
  PixelFormat format_;
  unsigned long alpha_;
  SolidSpans solid_;
  Pixmap pixmap_;
  GC gc_;
  // A few rows of the picture in the visual's format, on their way to the
  // server: a picture goes a band at a time, so no copy of it all is kept.
  static constexpr int kBandRows = 16;
  XImage* band_;
  int width_;
  int height_;
  // Pixels x0 to x1 of the band's row r: `source`'s packed with `alpha`, or
  // all zero without a source.
  void PutRun(std::uint32_t* row, int r, const Colour* source, int x0, int x1, unsigned long alpha,
              bool direct);
  bool hasPicture_ = false;
  bool sendWhole_ = false;  // the alpha changed since the last picture
};

}  // namespace platform::x11
