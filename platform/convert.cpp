#include "platform/convert.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/failure.h"

namespace platform {

namespace {

bool IsPassedOver(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The C library reads numbers in the program's locale: its decimal point in
// place of '.'. (The C++ library's own readers and writers would do without
// it, but they bring in the maths library for their rounding modes.)
std::string WithLocalePoint(std::string number) {
  // Read only; nothing here changes the locale while it is read.
  const char point = *std::localeconv()->decimal_point;  // NOLINT(concurrency-mt-unsafe)
  for (char& c : number) {
    if (c == '.') c = point;
  }
  return number;
}

// A float's shortest decimal digits that read back as the float, and the
// exponent of the first: 177.39174 -> "17739174", 2. The nearest decimal with
// ever more digits (printf's %e rounds correctly) until one reads back.
void ShortestDigits(float value, std::string& digits, int& exponent) {
  for (int precision = 0;; ++precision) {
    char text[48];
    (void)std::snprintf(text, sizeof text, "%.*e", precision, static_cast<double>(value));
    digits.clear();
    const char* c = text;
    for (; *c != 'e' && *c != '\0'; ++c) {
      if (IsDigit(*c)) digits += *c;
    }
    exponent = *c == 'e' ? static_cast<int>(std::strtol(c + 1, nullptr, 10)) : 0;
    // Nine digits always read back as the float they came from.
    const std::string candidate =
        WithLocalePoint("0." + digits + "e" + std::to_string(exponent + 1));
    if (precision >= 8 || std::strtof(candidate.c_str(), nullptr) == std::fabs(value)) return;
  }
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
  errno = 0;
  const double result = std::strtod(WithLocalePoint(number).c_str(), nullptr);
  // Out of range: too large fails; too small is what strtod made of it (0, or
  // a number below the normal range).
  if (errno == ERANGE && std::isinf(result))
    Fail(Failure::Kind::Overflow, "overflow reading a number");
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
  errno = 0;
  const double value = std::strtod(WithLocalePoint(std::string(text)).c_str(), nullptr);
  if (errno == ERANGE) return std::nullopt;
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
  if (std::isfinite(value) && RoundHalfEven(value) == value && std::fabs(value) < 1e15F) {
    return std::to_string(static_cast<long long>(value));
  }
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return std::signbit(value) ? "-inf" : "inf";
  // Plain or with an exponent, whichever is shorter; plain when both are as
  // long (1e-05, 0.001, 96.4, 1e+20).
  std::string digits;
  int exponent = 0;
  ShortestDigits(value, digits, exponent);
  const std::string sign = std::signbit(value) ? "-" : "";
  const std::string exponentText = std::to_string(std::abs(exponent));
  const std::string scientific =
      sign + digits.substr(0, 1) + (digits.size() > 1 ? "." + digits.substr(1) : "") +
      (exponent < 0 ? "e-" : "e+") + (exponentText.size() < 2 ? "0" : "") + exponentText;
  std::string plain;
  const auto whole = static_cast<std::size_t>(exponent) + 1;  // used where exponent >= 0
  if (exponent < 0) {
    plain = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else if (digits.size() <= whole) {
    plain = digits + std::string(whole - digits.size(), '0');
  } else {
    plain = digits.substr(0, whole) + "." + digits.substr(whole);
  }
  plain = sign + plain;
  return plain.size() <= scientific.size() ? plain : scientific;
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
