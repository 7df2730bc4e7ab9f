/*
 * Keeps the window's last picture in a server-side pixmap of the window's depth, which is also the
 * window's background. Present converts the changed rectangle from the program's colours into a
 * client-side image of kBandRows rows. It uploads the rectangle band by band into the pixmap, then
 * copies it to the window in one request. With an alpha channel, the solid spans decide which
 * pixels are opaque. Cut and Whole change those spans and make the next Present send every pixel.
 * Repaint answers exposures from the pixmap alone.
 */
#include "platform/x11/window_image.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace platform::x11 {

namespace {

int NativeByteOrder() {
  // On a little-endian machine the first byte of 1 is 1. That order is compared with the band's to
  // decide whether 32-bit stores land as the server reads them.
  const std::uint32_t one = 1;
  return *reinterpret_cast<const unsigned char*>(&one) == 1 ? LSBFirst : MSBFirst;
}

}  // namespace

WindowImage::WindowImage(Display* display, Window window, Visual* visual, int depth,
                         unsigned long alpha, int width, int height)
    : display_(display),
      window_(window),
      format_(visual->red_mask, visual->green_mask, visual->blue_mask),
      alpha_(alpha),
      // Without an alpha channel the shape's rows are never needed.
      solid_(alpha != 0 ? width : 0, alpha != 0 ? height : 0),
      pixmap_(XCreatePixmap(display, window, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), static_cast<unsigned>(depth))),
      gc_(XCreateGC(display, pixmap_, 0, nullptr)),
      band_(XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                         static_cast<unsigned>(width), kBandRows, 32, 0)),
      width_(width),
      height_(height) {
  // XDestroyImage frees the data with free().
  band_->data = static_cast<char*>(
      std::calloc(static_cast<std::size_t>(band_->bytes_per_line) * kBandRows, 1));
  // Copies between our own drawables need no exposure reports.
  XSetGraphicsExposures(display, gc_, False);
  XSetWindowBackgroundPixmap(display, window, pixmap_);
}

WindowImage::~WindowImage() {
  XDestroyImage(band_);
  XFreeGC(display_, gc_);
  XFreePixmap(display_, pixmap_);
}

void WindowImage::Present(const Image& image, const RECT& changed) {
  // The whole picture the first time; afterwards only what changed.
  const bool part = hasPicture_ && !sendWhole_;
  const int x0 = part ? std::max(0, changed.left) : 0;
  const int y0 = part ? std::max(0, changed.top) : 0;
  // For example, a change of x 10 to 40 on a picture 30 wide in a window 50 wide sends columns 10
  // to 30. INT32_MAX stands for no limit when the whole picture goes.
  const int x1 = std::min({image.width(), width_, part ? changed.right : INT32_MAX});
  const int y1 = std::min({image.height(), height_, part ? changed.bottom : INT32_MAX});
  // These are set before the empty check, so a call that sends nothing still counts as the first
  // picture.
  hasPicture_ = true;
  sendWhole_ = false;
  if (x0 >= x1 || y0 >= y1) return;
  // Rows of 32-bit pixels are written directly, the rest through XPutPixel.
  const bool direct = band_->bits_per_pixel == 32 && band_->byte_order == NativeByteOrder();
  const auto w = static_cast<unsigned>(x1 - x0);
  for (int top = y0; top < y1; top += kBandRows) {
    const int rows = std::min(kBandRows, y1 - top);
    for (int r = 0; r < rows; ++r) {
      // The band is as wide as the window, so column x of the picture is stored at index x.
      auto* row = reinterpret_cast<std::uint32_t*>(band_->data + static_cast<std::ptrdiff_t>(r) *
                                                                     band_->bytes_per_line);
      const Colour* source = &image.pixels()[static_cast<std::size_t>(top + r) *
                                             static_cast<std::size_t>(image.width())];
      if (alpha_ == 0) {
        PutRun(row, r, source, x0, x1, 0, direct);
        continue;
      }
      // Transparent is all zero (compositing managers take colours premultiplied by
      // their alpha); the shape's runs opaque.
      PutRun(row, r, nullptr, x0, x1, 0, direct);
      for (const auto& [begin, end] : solid_.Row(top + r)) {
        // Runs outside the changed columns are skipped; the others are clipped to them.
        if (begin < x1 && end > x0)
          PutRun(row, r, source, std::max(begin, x0), std::min(end, x1), alpha_, direct);
      }
    }
    // Only the changed columns of the band go, to the same columns of the pixmap at this band's
    // rows.
    XPutImage(display_, pixmap_, gc_, band_, x0, 0, x0, top, w, static_cast<unsigned>(rows));
  }
  XCopyArea(display_, pixmap_, window_, gc_, x0, y0, w, static_cast<unsigned>(y1 - y0), x0, y0);
}

void WindowImage::PutRun(std::uint32_t* row, int r, const Colour* source, int x0, int x1,
                         unsigned long alpha, bool direct) {
  // One loop per case, no test inside: this runs for every pixel sent.
  if (direct && source == nullptr) {
    std::fill(row + x0, row + x1, 0U);
  } else if (direct) {
    for (int x = x0; x < x1; ++x)
      row[x] = static_cast<std::uint32_t>(format_.Pack(source[x]) | alpha);
  } else {
    for (int x = x0; x < x1; ++x)
      XPutPixel(band_, x, r, source == nullptr ? 0 : format_.Pack(source[x]) | alpha);
  }
}

// Without an alpha channel the outline lives only in the SHAPE extension, and no pixel changes.
void WindowImage::Cut(const std::vector<RECT>& shape) {
  if (alpha_ == 0) return;
  solid_.Cut(shape);
  // Opacity changes outside any later changed rectangle, so the next Present rewrites every pixel.
  sendWhole_ = true;
}

void WindowImage::Whole() {
  if (alpha_ == 0) return;
  solid_.Whole();
  sendWhole_ = true;
}

void WindowImage::Repaint(int x, int y, int width, int height) {
  // Before the first picture the pixmap holds nothing drawn, and nothing is copied.
  if (!hasPicture_ || width <= 0 || height <= 0) return;
  XCopyArea(display_, pixmap_, window_, gc_, x, y, static_cast<unsigned>(width),
            static_cast<unsigned>(height), x, y);
}

}  // namespace platform::x11
