// Writes small pictures as 24-bit .bmp files, for test fixtures.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/drawing/image.h"

namespace tobbelin::test {

std::vector<std::uint8_t> EncodeBmp(const platform::Image& image);

}  // namespace tobbelin::test
