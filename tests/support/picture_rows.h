// Small pictures written as rows of characters, for test fixtures.
#pragma once

#include <string>
#include <vector>

#include "platform/drawing/image.h"

namespace tobbelin::test {

// One pixel per character: '#' in `ink`, anything else in `key`.
platform::Image PictureFromRows(const std::vector<std::string>& rows, platform::Colour key,
                                platform::Colour ink);

}  // namespace tobbelin::test
