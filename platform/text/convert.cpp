#include "platform/text/convert.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "platform/base/failure.h"

namespace platform {

namespace {

bool IsPassedOver(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Whether a number that a 64-bit float cannot hold is too large rather than
// too small. Such a number lies beyond 1e308 or below 1e-324, so where its
// leading digit stands, give or take one place, tells: at the units or above.
// The number is written [-]digits[.digits][e[+-]digits] and is not zero.
bool TooLarge(std::string_view number) {
  const std::size_t e = number.find('e');
  const std::string_view mantissa = number.substr(0, e);
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const auto places =
      static_cast<long long>(point) - static_cast<long long>(mantissa.find_first_of("123456789"));
  if (e == std::string_view::npos) return places >= 0;
  std::string_view exponent = number.substr(e + 1);
  if (exponent.front() == '+') exponent.remove_prefix(1);
  long long value = 0;
  const auto read = std::from_chars(exponent.data(), exponent.data() + exponent.size(), value);
  // An exponent beyond 64 bits outweighs any mantissa.
  if (read.ec == std::errc::result_out_of_range) return exponent.front() != '-';
  return value >= -places;
}

}  // namespace

double Val(std::string_view text) {
  // Collect the longest leading number with the passed-over characters removed.
  std::string number;
  bool digits = false;
  bool point = false;
  bool exponent = false;
  bool exponentDigits = false;
  for (char c : text) {
    if (IsPassedOver(c)) continue;
    const char prev = number.empty() ? '\0' : number.back();
    const bool sign = c == '+' || c == '-';
    if (sign && (number.empty() || prev == 'e')) {  // leading, or the exponent's
      number += c;
    } else if (IsDigit(c)) {
      number += c;
      (exponent ? exponentDigits : digits) = true;
    } else if (c == '.' && !point && !exponent) {
      number += c;
      point = true;
    } else if ((c == 'e' || c == 'E') && digits && !exponent) {
      number += 'e';
      exponent = true;
    } else {
      break;
    }
  }
  if (!digits) return 0.0;
  if (exponent && !exponentDigits) {
    // "12e" or "12e-": the exponent never formed, so the number ends before it.
    number.erase(number.find('e'));
  }
  if (number.front() == '+') number.erase(0, 1);
  double result = 0;
  const auto read = std::from_chars(number.data(), number.data() + number.size(), result);
  if (read.ec == std::errc::result_out_of_range) {
    // Too large fails; too small reads as a zero of the number's sign.
    if (TooLarge(number)) Fail(Failure::Kind::Overflow, "overflow reading a number");
    return number.front() == '-' ? -0.0 : 0.0;
  }
  return CheckedFloat(result);
}

std::optional<double> WholeNumber(std::string_view text) {
  std::size_t i = 0;
  const auto digitsFrom = [&] {
    const std::size_t first = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    return i - first;
  };
  if (i < text.size() && text[i] == '-') ++i;
  std::size_t mantissa = digitsFrom();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digitsFrom();
  }
  if (mantissa == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digitsFrom() == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  double value = 0;
  if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) {
    return std::nullopt;
  }
  // Below the normal range counts as out of range too, as it does for strtod.
  if (value != 0 && std::fabs(value) < std::numeric_limits<double>::min()) return std::nullopt;
  return value;
}

float ToSingle(double value) {
  if (std::isnan(value)) Fail(Failure::Kind::InvalidValue, "not a number");
  const auto single = static_cast<float>(value);
  if (std::isinf(single) && !std::isinf(value)) Fail(Failure::Kind::Overflow, "overflow");
  if (std::isinf(value)) Fail(Failure::Kind::Overflow, "overflow");
  return single;
}

std::string SingleToText(float value) {
  // Whole numbers as plain digits, -0 as 0. The conversion and back needs no
  // maths library.
  if (std::fabs(value) < 1e15F) {
    const auto whole = static_cast<long long>(value);
    if (static_cast<float>(whole) == value) return std::to_string(whole);
  }
  // The shortest text that reads back as the float: plain or with an
  // exponent, whichever is shorter, plain when both are as long (1e-05,
  // 0.001, 96.4, 1e+20); "nan", "-inf" and the like as they are.
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, value);
  return {text, written.ptr};
}

std::int32_t ToInt32(double value) {
  const double rounded = RoundHalfEven(value);
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) {
    Fail(Failure::Kind::Overflow, "overflow converting to a 32-bit integer");
  }
  return static_cast<std::int32_t>(rounded);
}

std::int32_t AddChecked(std::int32_t a, std::int32_t b) {
  std::int32_t result = 0;
  if (__builtin_add_overflow(a, b, &result)) Fail(Failure::Kind::Overflow, "integer overflow");
  return result;
}

std::int32_t SubChecked(std::int32_t a, std::int32_t b) {
  std::int32_t result = 0;
  if (__builtin_sub_overflow(a, b, &result)) Fail(Failure::Kind::Overflow, "integer overflow");
  return result;
}

double CheckedFloat(double value) {
  if (std::isnan(value)) Fail(Failure::Kind::InvalidValue, "invalid floating-point result");
  if (std::isinf(value)) Fail(Failure::Kind::Overflow, "floating-point overflow");
  return value;
}

}  // namespace platform

namespace platform {

std::string UCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string LCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::int16_t ToInt16(std::int64_t value) {
  if (value < -32768 || value > 32767) Fail(Failure::Kind::Overflow, "overflow");
  return static_cast<std::int16_t>(value);
}

}  // namespace platform
