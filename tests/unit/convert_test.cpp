// Conversions between texts and numbers, and checked arithmetic.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include "platform/convert.h"
#include "platform/failure.h"

namespace {

using platform::Failure;

TEST(Val, ReadsTheLongestLeadingNumber) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"1234.5", 1234.5}, {"1234,5", 1234},    {"-150", -150}, {"abc", 0},    {"", 0},
      {"  12abc", 12},    {"1 2\t3\n4", 1234}, {"+7", 7},      {".5", 0.5},   {"-.5e1", -5},
      {"1e3", 1000},      {"2E-2", 0.02},      {"12e", 12},    {"12e-", 12},  {"12e+x", 12},
      {"1.2.3", 1.2},     {"--5", 0},          {"-", 0},       {"e5", 0},     {"1e-999", 0},
      {"nan", 0},         {"inf", 0},          {"0x10", 0},    {"00042", 42},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(platform::Val(c.text), c.value) << c.text;
}

TEST(Val, ANumberBeyondA64BitFloatFails) {
  EXPECT_THROW(platform::Val("1e999"), Failure);
  EXPECT_THROW(platform::Val("-1e400"), Failure);
  EXPECT_DOUBLE_EQ(platform::Val("-1e39"), -1e39);  // fine as a 64-bit float
}

TEST(WholeNumber, TheWholeTextOrNothing) {
  const struct {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"96", 96},
      {"-1.5", -1.5},
      {"2e1", 20},
      {"1.E-1", 0.1},
      {".5", 0.5},
      {"7.", 7},
      {"", std::nullopt},
      {"+2", std::nullopt},
      {" 2", std::nullopt},
      {"2 ", std::nullopt},
      {"2x", std::nullopt},
      {"1e", std::nullopt},
      {".", std::nullopt},
      {"-", std::nullopt},
      {"nan", std::nullopt},
      {"1e999", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::WholeNumber(c.text), c.value) << c.text;
}

TEST(ToSingle, NearestFloatOrFailure) {
  EXPECT_EQ(platform::ToSingle(1234.5), 1234.5F);
  EXPECT_EQ(platform::ToSingle(0.1), 0.1F);
  EXPECT_THROW(platform::ToSingle(-1e39), Failure);
  EXPECT_THROW(platform::ToSingle(std::numeric_limits<double>::quiet_NaN()), Failure);
  EXPECT_THROW(platform::ToSingle(std::numeric_limits<double>::infinity()), Failure);
}

TEST(ToInt32, NearestWithTiesToEven) {
  const struct {
    double in;
    std::int32_t out;
  } cases[] = {// The widths the start-up halves: the window's, 4155 twips, and ties
               // near it; the screen's, 28800 twips (1920 pixels).
               {4155.0, 4155},
               {4155.5, 4156},
               {4154.5, 4154},
               {2.5, 2},
               {3.5, 4},
               {-2.5, -2},
               {-3.5, -4},
               {0.49, 0},
               {-0.5, 0},
               {28800, 28800},
               {2147483647.4, 2147483647},
               {-2147483648.4, -2147483647 - 1}};
  for (const auto& c : cases) EXPECT_EQ(platform::ToInt32(c.in), c.out) << c.in;
  for (double bad : {2147483647.5, -2147483648.6, 1e20, std::nan("")}) {
    EXPECT_THROW(platform::ToInt32(bad), Failure) << bad;
  }
}

TEST(SingleToText, WholeNumbersAsDigitsOthersReadBackExactly) {
  const struct {
    float in;
    const char* text;
  } cases[] = {{2280, "2280"},   {-150, "-150"},      {0, "0"},        {-0.0F, "0"},
               {12330, "12330"}, {1234.5F, "1234.5"}, {96.4F, "96.4"}, {1e10F, "10000000000"}};
  for (const auto& c : cases) EXPECT_EQ(platform::SingleToText(c.in), c.text) << c.in;
  for (float f : {0.1F, 177.39174F, -3.4e38F, 1e-30F}) {
    EXPECT_EQ(platform::ToSingle(platform::Val(platform::SingleToText(f))), f) << f;
  }
}

// The program writes numbers without the C++ library's formatter (which
// would bring in the maths library), in exactly its shortest form: settings
// files written before read the same. Every kind of float: random bit
// patterns, and each power of ten's neighbours, where plain and exponent
// forms change places.
TEST(SingleToText, SameTextAsTheShortestStandardForm) {
  const auto standard = [](float f) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, f);
    return std::string(buffer, result.ptr);
  };
  std::mt19937 bits(20261212);
  for (int i = 0; i < 200000; ++i) {
    const std::uint32_t pattern = bits();
    float f = 0;
    std::memcpy(&f, &pattern, sizeof f);
    if (!std::isfinite(f) || (std::nearbyint(f) == f && std::fabs(f) < 1e15F)) continue;
    ASSERT_EQ(platform::SingleToText(f), standard(f)) << pattern;
  }
  for (int e = -45; e <= 38; ++e) {
    const auto p = static_cast<float>(std::pow(10.0, e));
    for (float f : {p, std::nextafter(p, 0.0F),
                    std::nextafter(p, std::numeric_limits<float>::max()), 1.5F * p, -p}) {
      if (f != 0 && std::nearbyint(f) == f && std::fabs(f) < 1e15F) continue;
      EXPECT_EQ(platform::SingleToText(f), standard(f)) << e;
    }
  }
  EXPECT_EQ(platform::SingleToText(std::numeric_limits<float>::infinity()), "inf");
}

TEST(RoundHalfEven, AsNearbyintRoundsInTheDefaultMode) {
  const double cases[] = {0.5,
                          1.5,
                          2.5,
                          -0.5,
                          -2.5,
                          -0.4,
                          0.49999999999999994,
                          4503599627370495.5,
                          4503599627370497.0,
                          9007199254740993.0,
                          -1e300,
                          123456.5000001,
                          0.0,
                          -0.0};
  for (double x : cases) {
    const double r = platform::RoundHalfEven(x);
    EXPECT_EQ(r, std::nearbyint(x)) << x;
    EXPECT_EQ(std::signbit(r), std::signbit(std::nearbyint(x))) << x;
  }
  EXPECT_TRUE(std::isnan(platform::RoundHalfEven(std::nan(""))));
  EXPECT_EQ(platform::RoundHalfEven(-std::numeric_limits<double>::infinity()),
            -std::numeric_limits<double>::infinity());
}

TEST(CheckedArithmetic, OverflowFails) {
  EXPECT_EQ(platform::AddChecked(2147483600, 47), 2147483647);
  EXPECT_THROW(platform::AddChecked(2147483600, 48), Failure);
  EXPECT_EQ(platform::SubChecked(-2147483647, 1), -2147483647 - 1);
  EXPECT_THROW(platform::SubChecked(-2147483647, 2), Failure);
  EXPECT_THROW(platform::SubChecked(5, -2147483647 - 1), Failure);
  EXPECT_THROW(platform::CheckedFloat(std::pow(1e200, 2.0)), Failure);
  EXPECT_EQ(platform::ToInt16(2047), 2047);
  EXPECT_THROW(platform::ToInt16(32768), Failure);
}

TEST(Case, OnlyAsciiLettersChange) {
  EXPECT_EQ(platform::UCase("Ferrowind Tobbelin 2 \xC3\xA4"), "FERROWIND TOBBELIN 2 \xC3\xA4");
  EXPECT_EQ(platform::LCase("TOP-Left"), "top-left");
}

}  // namespace
