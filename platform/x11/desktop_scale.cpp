/*
 * Works out the desktop's scale from the root window's resource text, else from a whole-number
 * GDK_SCALE, else the default DeviceScale. XftDpi scans the resource text line by line, and
 * Positive trims and parses each candidate value.
 */
#include "platform/x11/desktop_scale.h"

#include <cmath>
#include <string_view>

#include "platform/text/convert.h"

namespace platform::x11 {

namespace {

// Strips spaces and tabs in front, and spaces, tabs and carriage returns behind; text that is all
// blank gives an empty view.
std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// A positive, finite number making up the whole text.
std::optional<double> Positive(std::string_view text) {
  text = Trim(text);
  const std::optional<double> value = WholeNumber(text);
  if (!value || !std::isfinite(*value) || *value <= 0) return std::nullopt;
  return value;
}

}  // namespace

std::optional<double> XftDpi(std::string_view resources) {
  std::optional<double> dpi;
  while (!resources.empty()) {
    const auto end = resources.find('\n');
    const std::string_view line = resources.substr(0, end);
    // A last line without a newline is still read, since `end` being npos takes the rest.
    resources = end == std::string_view::npos ? std::string_view() : resources.substr(end + 1);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = Trim(line.substr(0, colon));
    // The last entry counts, as in a resource database merged line by line.
    if (name == "Xft.dpi" || name == "Xft*dpi") {
      // Only the text after the first colon is parsed: "Xft.dpi:\t192" gives 192, while a bad
      // value keeps the earlier one.
      if (const auto value = Positive(line.substr(colon + 1))) dpi = value;
    }
  }
  return dpi;
}

DeviceScale DesktopScale(const char* resources, const char* gdkScale) {
  if (resources != nullptr) {
    if (const auto dpi = XftDpi(resources)) return DeviceScale::FromDpi(*dpi);
  }
  if (gdkScale != nullptr) {
    const auto scale = Positive(gdkScale);
    // GDK_SCALE "2" is taken; "1.5" is passed over.
    if (scale && *scale == std::floor(*scale)) return DeviceScale::Of(*scale);
  }
  return {};
}

}  // namespace platform::x11
