/*
 * Builds an image filled with key at the rows' size, then paints ink wherever a row has '#'.
 */
#include "tests/support/picture_rows.h"

namespace tobbelin::test {

platform::Image PictureFromRows(const std::vector<std::string>& rows, platform::Colour key,
                                platform::Colour ink) {
  // The width comes from the first row, so rows must not be empty and each must be at least that
  // long.
  platform::Image image(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), key);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#') {
        image.set(x, y, ink);
      }
    }
  }
  return image;
}

}  // namespace tobbelin::test
