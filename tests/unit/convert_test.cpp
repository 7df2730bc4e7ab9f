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

#include "platform/base/failure.h"
#include "platform/text/convert.h"

namespace tobbelin::test {
namespace {

using platform::Failure;

// Val skips spaces, tabs and newlines anywhere, so "1 2\t3\n4" reads 1234. It stops where the
// number cannot continue: "1234,5" gives 1234, "1.2.3" gives 1.2, and "12e-" gives 12 because an
// exponent without digits is dropped. A text with no leading number, such as "nan", "inf" or
// "0x10", reads 0.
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
  // EXPECT_DOUBLE_EQ allows four units in the last place and ignores a zero's sign; the edge cases
  // below compare exactly.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(platform::Val(c.text), c.value) << c.text;
}

// Past the largest double, Val throws Failure instead of returning infinity. "-1e39" is beyond a
// float but within a double, so it reads normally.
TEST(Val, ANumberBeyondA64BitFloatFails) {
  EXPECT_THROW(platform::Val("1e999"), Failure);
  EXPECT_THROW(platform::Val("-1e400"), Failure);
  EXPECT_DOUBLE_EQ(platform::Val("-1e39"), -1e39);  // fine as a 64-bit float
}

// The edges of a 64-bit float's range, read exactly as before: the nearest
// float to the last bit and the sign of a zero; a number too small reads as
// zero, one too large fails, whichever way its digits and exponent put it.
// In WholeNumber, anything below the normal range is out of range.
TEST(Val, TheEdgesOfTheRange) {
  // NaN marks cases where Val must throw; no real expected value is NaN, and the loop detects it
  // with isnan.
  constexpr double kFails = std::numeric_limits<double>::quiet_NaN();
  const double largest = std::numeric_limits<double>::max();
  // denorm_min is about 4.94e-324 and half of it about 2.47e-324, so "2.5e-324" reads as
  // denorm_min and "2.4e-324" as zero.
  const double smallest = std::numeric_limits<double>::denorm_min();
  const struct {
    const char* text;
    double val;  // kFails: Val fails
    std::optional<double> whole;
  } cases[] = {
      {"1.7976931348623158e308", largest, largest},
      {"1.7976931348623159e308", kFails, std::nullopt},
      {"-1.7976931348623159e308", kFails, std::nullopt},
      {"123456e305", kFails, std::nullopt},
      {"1e99999999999999999999", kFails, std::nullopt},
      {"0.0001e310", 1e306, 1e306},
      {"0.00001e309", 1e304, 1e304},
      {"1e-310", 1e-310, std::nullopt},
      {"-4.9e-324", -smallest, std::nullopt},
      {"2.5e-324", smallest, std::nullopt},
      {"2.4e-324", 0.0, std::nullopt},
      {"1e-999", 0.0, std::nullopt},
      {"-1e-999", -0.0, std::nullopt},
      {"1000e-327", 0.0, std::nullopt},
      {"0.001e-321", 0.0, std::nullopt},
      {"1e-99999999999999999999", 0.0, std::nullopt},
      {"0e99999999999999999999", 0.0, 0.0},
      {"-0", -0.0, -0.0},
      {"-0.0e5", -0.0, -0.0},
      {"9007199254740993", 9007199254740992.0, 9007199254740992.0},  // a tie: to the even
      {"123456789012345678901234567890", 1.2345678901234568e29, 1.2345678901234568e29},
      {"1e23", 1e23, 1e23},
      {"+1e+2", 100, std::nullopt},
      {"  -  1 . 5 e - 1 x", -0.15, std::nullopt},
  };
  for (const auto& c : cases) {
    if (std::isnan(c.val)) {
      EXPECT_THROW(platform::Val(c.text), Failure) << c.text;
    } else {
      const double value = platform::Val(c.text);
      // EXPECT_EQ holds -0.0 equal to 0.0, so the next line compares signs to catch "-0", "-0.0e5"
      // and "-1e-999" losing their minus.
      EXPECT_EQ(value, c.val) << c.text;
      EXPECT_EQ(std::signbit(value), std::signbit(c.val)) << c.text;
    }
    // WholeNumber refuses "+1e+2" (plus sign) and the spaced text, and it gives nothing for
    // subnormals such as "1e-310".
    const std::optional<double> whole = platform::WholeNumber(c.text);
    EXPECT_EQ(whole, c.whole) << c.text;
    if (whole && c.whole) {
      EXPECT_EQ(std::signbit(*whole), std::signbit(*c.whole)) << c.text;
    }
  }
  // Digits and exponent pulling apart: the digits decide.
  const std::string zeros(400, '0');
  // "1" with 400 zeros is 1e400, past the range; with e-50 it is still 1e350, so it fails too.
  EXPECT_THROW(platform::Val("1" + zeros), Failure);
  EXPECT_THROW(platform::Val("1" + zeros + "e-50"), Failure);
  // 1e400 times 1e-399 is 10, so digits and exponent are combined before the range is judged.
  EXPECT_EQ(platform::Val("1" + zeros + "e-399"), 10);
  // "0." with 400 zeros and a 1 is 1e-401; times 1e50 that is 1e-351, below the smallest
  // subnormal, so it reads as zero.
  EXPECT_EQ(platform::Val("0." + zeros + "1e50"), 0.0);
  // -1e-401 underflows to zero but keeps its minus sign.
  EXPECT_TRUE(std::signbit(platform::Val("-0." + zeros + "1")));
  // 1e-401 times 1e400 is exactly the text 0.1, read as the double nearest to it.
  EXPECT_EQ(platform::Val("0." + zeros + "1e400"), 0.1);
}

// Unlike Val, WholeNumber takes only text that is a number from its first character to its last.
// It refuses a plus sign, any space, an exponent without digits, a lone point or minus, and values
// past the range. Digits on one side of the point only, as in ".5" or "7.", are accepted.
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

// 0.1 becomes the float nearest to it. -1e39 lies beyond the float range (about 3.4e38) and fails,
// as do NaN and infinity.
TEST(ToSingle, NearestFloatOrFailure) {
  EXPECT_EQ(platform::ToSingle(1234.5), 1234.5F);
  EXPECT_EQ(platform::ToSingle(0.1), 0.1F);
  EXPECT_THROW(platform::ToSingle(-1e39), Failure);
  EXPECT_THROW(platform::ToSingle(std::numeric_limits<double>::quiet_NaN()), Failure);
  EXPECT_THROW(platform::ToSingle(std::numeric_limits<double>::infinity()), Failure);
}

// Ties go to the even neighbour: 4155.5 to 4156, 4154.5 to 4154, -0.5 to zero. The minimum is
// written -2147483647 - 1 because the literal 2147483648 does not fit an int.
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
  // 2147483647.5 ties to the even 2147483648, one past the int32 maximum, so it fails;
  // -2147483648.6 rounds to -2147483649, one below the minimum.
  for (double bad : {2147483647.5, -2147483648.6, 1e20, std::nan("")}) {
    EXPECT_THROW(platform::ToInt32(bad), Failure) << bad;
  }
}

// -0.0F is written "0" without its sign, and the whole number 1e10F as all its digits.
TEST(SingleToText, WholeNumbersAsDigitsOthersReadBackExactly) {
  const struct {
    float in;
    const char* text;
  } cases[] = {{2280, "2280"},   {-150, "-150"},      {0, "0"},        {-0.0F, "0"},
               {12330, "12330"}, {1234.5F, "1234.5"}, {96.4F, "96.4"}, {1e10F, "10000000000"}};
  for (const auto& c : cases) EXPECT_EQ(platform::SingleToText(c.in), c.text) << c.in;
  for (float f : {0.1F, 177.39174F, -3.4e38F, 1e-30F}) {
    // Non-whole floats, from 1e-30 up to -3.4e38, must read back through Val and ToSingle to
    // exactly the same float.
    EXPECT_EQ(platform::ToSingle(platform::Val(platform::SingleToText(f))), f) << f;
  }
}

// Texts as settings files hold them: whole numbers as digits up to 1e15,
// beyond it with an exponent; plain and exponent forms where they change
// places (plain when both are as long); the smallest and largest floats.
TEST(SingleToText, TheSameTextsAsSettingsFilesHold) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  // When both forms are equally long the plain one is kept: "0.001" and "1e-03" both have five
  // characters. 1e-4 takes "1e-04" because "0.0001" is one longer, and the exponent keeps at least
  // two digits.
  const struct {
    float in;
    const char* text;
  } cases[] = {
      {0.001F, "0.001"},
      {1e-4F, "1e-04"},
      {1e-05F, "1e-05"},
      {1e-7F, "1e-07"},
      {0.5F, "0.5"},
      {0.3F, "0.3"},
      {-1.5e-10F, "-1.5e-10"},
      {1.0000001F, "1.0000001"},
      {999999.94F, "999999.94"},
      {1234567.9F, "1234567.9"},
      {16777216.F, "16777216"},
      {849999999008768.F, "849999999008768"},
      {100000000376832.F, "100000000376832"},
      {1e15F, "1e+15"},
      {1.5e15F, "1.5e+15"},
      {1e20F, "1e+20"},
      {1e21F, "1e+21"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
      {std::numeric_limits<float>::min(), "1.1754944e-38"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
      {-0.0F, "0"},
      {kInf, "inf"},
      {-kInf, "-inf"},
      {kNan, "nan"},
      {-kNan, "-nan"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::SingleToText(c.in), c.text) << c.text;
}

// Every float that is not a whole number below 1e15 in the C++ library's
// shortest form, the rest as digits: random bit patterns, and each power of
// ten's neighbours, where plain and exponent forms change places.
TEST(SingleToText, SameTextAsTheShortestStandardForm) {
  // std::to_chars with no format writes the shortest text that reads back to the same float; it is
  // the reference here.
  const auto standard = [](float f) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, f);
    return std::string(buffer, result.ptr);
  };
  // A fixed seed draws the same 200000 patterns on every run, so a failing pattern printed by the
  // assertion can be repeated.
  std::mt19937 bits(20261212);
  for (int i = 0; i < 200000; ++i) {
    const std::uint32_t pattern = bits();
    float f = 0;
    // memcpy reads the 32 bits as a float without the undefined behaviour a pointer cast would
    // bring.
    std::memcpy(&f, &pattern, sizeof f);
    // Infinities and NaNs are skipped, and so are whole numbers below 1e15, which SingleToText
    // writes as plain digits rather than in the shortest form.
    if (!std::isfinite(f) || (std::nearbyint(f) == f && std::fabs(f) < 1e15F)) continue;
    ASSERT_EQ(platform::SingleToText(f), standard(f)) << pattern;
  }
  // Exponents -45 to 38 span the float range down to its subnormals. Each power is computed in
  // double and then rounded to float.
  for (int e = -45; e <= 38; ++e) {
    const auto p = static_cast<float>(std::pow(10.0, e));
    for (float f : {p, std::nextafter(p, 0.0F),
                    std::nextafter(p, std::numeric_limits<float>::max()), 1.5F * p, -p}) {
      // Zero, reached as the neighbour towards 0 of the smallest power, is not skipped, so it must
      // match to_chars's "0" as well.
      if (f != 0 && std::nearbyint(f) == f && std::fabs(f) < 1e15F) continue;
      EXPECT_EQ(platform::SingleToText(f), standard(f)) << e;
    }
  }
  EXPECT_EQ(platform::SingleToText(std::numeric_limits<float>::infinity()), "inf");
}

TEST(RoundHalfEven, AsNearbyintRoundsInTheDefaultMode) {
  // 0.49999999999999994 is the largest double below 0.5; adding 0.5 and flooring would give 1,
  // since that sum rounds to 1.0. The literal 9007199254740993.0 is already read as
  // 9007199254740992.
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
    // -0.5 and -0.4 round to -0.0; signs are compared because EXPECT_EQ treats that as 0.
    EXPECT_EQ(std::signbit(r), std::signbit(std::nearbyint(x))) << x;
  }
  // NaN and negative infinity pass through unchanged.
  EXPECT_TRUE(std::isnan(platform::RoundHalfEven(std::nan(""))));
  EXPECT_EQ(platform::RoundHalfEven(-std::numeric_limits<double>::infinity()),
            -std::numeric_limits<double>::infinity());
}

// 2147483600 + 47 is exactly the int32 maximum and 48 one past it. 5 minus the minimum would be
// 2147483653. pow(1e200, 2) is infinity in double, which CheckedFloat refuses. 32768 is one past
// the int16 maximum.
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
  // The two bytes above 0x7F at the end stay as they are, while the ASCII letters change.
  EXPECT_EQ(platform::UCase("Ferrowind Tobbelin 2 \xC3\xA4"), "FERROWIND TOBBELIN 2 \xC3\xA4");
  EXPECT_EQ(platform::LCase("TOP-Left"), "top-left");
}

}  // namespace
}  // namespace tobbelin::test
