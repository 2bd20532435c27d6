/*
 * Pins the conversions between text, doubles, floats and ints. Tables give exact results for
 * reading a number off the front of a text, rounding, clamping to an int range and writing the
 * shortest decimal. The last two tests join both directions: what number_text() or
 * number_text_single() writes must come back through leading_number() as the same value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/numbers.h"

namespace zorvek {
namespace {

TEST(Numbers, LeadingNumber) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"", 0},          {"abc", 0},       {" -5x", -5},      {"1.5.2", 1.5},  {".5", 0.5},
      {"-", 0},         {"+", 0},         {".", 0},          {"-.25", -0.25}, {"5.", 5},
      {"1e5", 1},       {"  +7", 7},      {"\t3", 3},        {"12abc", 12},   {"- 5", 0},
      {"007", 7},       {"3,5", 3},       {"0.1", 0.1},      {"120 px", 120}, {"1 2", 1},
      {"-0.000", 0},    {"255", 255},
  };
  // Reading stops at the first character that can't continue a plain decimal, so "1e5" gives 1 and
  // "1.5.2" gives 1.5. A sign must touch its digits: "- 5" gives 0.
  for (const auto& c : cases)
    EXPECT_EQ(leading_number(QString::fromLatin1(c.text)), c.value) << c.text;
  // -0.0 == 0.0 holds, so the sign of zero needs signbit(); the "-0.000" row above can't show it.
  EXPECT_TRUE(std::signbit(leading_number(QStringLiteral("-0"))));
  // Far more digits than a double holds still reads the nearest value.
  EXPECT_EQ(leading_number(QStringLiteral("0.1000000000000000000000000000001")), 0.1);
}

TEST(Numbers, RoundHalfEven) {
  const struct {
    double in, out;
  } cases[] = {{2.5, 2},  {3.5, 4},   {-2.5, -2}, {-1.5, -2}, {0.5, 0},
               {1.5, 2},  {10.5, 10}, {11.5, 12}, {2.4999, 2}, {2.5001, 3},
               {0.49999999999999994, 0}, {-7.0, -7}};
  // 0.49999999999999994 catches rounding done as floor(x + 0.5): that sum rounds up to 1.0 and
  // would give 1 instead of 0.
  for (const auto& c : cases) EXPECT_EQ(round_half_even(c.in), c.out) << c.in;
  EXPECT_TRUE(std::signbit(round_half_even(-0.5)));
}

TEST(Numbers, RoundToIntClampsAndMapsNanToLow) {
  EXPECT_EQ(round_to_int(5.5), 6);
  EXPECT_EQ(round_to_int(-5.5), -6);
  // The lowest int is written as a subtraction because 2147483648 doesn't fit an int before the
  // minus is applied.
  EXPECT_EQ(round_to_int(std::nan("")), -2147483647 - 1);
  EXPECT_EQ(round_to_int(std::nan(""), 3, 9), 3);
  EXPECT_EQ(round_to_int(1e300), 2147483647);
  EXPECT_EQ(round_to_int(-1e300), -2147483647 - 1);
  EXPECT_EQ(round_to_int(std::numeric_limits<double>::infinity(), 0, 10), 10);
  EXPECT_EQ(round_to_int(12.5, 0, 10), 10);
  EXPECT_EQ(round_to_int(-0.5, 0, 10), 0);
  // A tie just under the top of the range goes to the even 2147483646 and needs no clamping.
  EXPECT_EQ(round_to_int(2147483646.5), 2147483646);
}

TEST(Numbers, NumberTextIsShortestPlainDecimal) {
  const struct {
    double v;
    const char* text;
  } cases[] = {{255, "255"},      {2.5, "2.5"},     {-0.125, "-0.125"},
               {-0.0, "0"},       {0, "0"},         {0.1, "0.1"},
               {120, "120"},      {1e14, "100000000000000"},
               {1.0 / 3, "0.3333333333333333"},     {0.00125, "0.00125"},
               {1.1f, "1.100000023841858"},         {-45, "-45"}};
  // 1.1f is widened to double before the call, so its text shows the float's error in full;
  // number_text_single() gives "1.1" for the same float.
  for (const auto& c : cases) EXPECT_EQ(number_text(c.v), QString::fromLatin1(c.text)) << c.v;
}

TEST(Numbers, NumberTextSingleIsShortestForTheFloat) {
  const struct {
    float v;
    const char* text;
  } cases[] = {{872.33333f, "872.3333"}, {872, "872"},       {590, "590"},
               {2.5f, "2.5"},            {1.1f, "1.1"},       {0.1f, "0.1"},
               {-0.0f, "0"},             {-45, "-45"},        {1.0f / 3, "0.33333334"},
               {0.00125f, "0.00125"},    {1e-5f, "0.00001"},  {1e14f, "100000000000000"},
               {1e-6f, "1e-06"},         {3.4028235e38f, "3.4028235e+38"}};
  for (const auto& c : cases)
    EXPECT_EQ(number_text_single(c.v), QString::fromLatin1(c.text)) << c.text;
  // leading_number() ignores exponents, so these values are ones whose text stays in plain decimal
  // form. The cast narrows the double it returns back to the float being compared.
  for (float v : {872.33333f, 0.1f + 0.2f, 123456.79f, -9.8765e-3f, 16777215.0f})
    EXPECT_EQ(float(leading_number(number_text_single(v))), v)
        << qPrintable(number_text_single(v));
}

TEST(Numbers, NumberTextReadsBackTheSameDouble) {
  // 1e-5 reads back correctly only if it is written as 0.00001; in exponent form leading_number()
  // would stop at the "e" and return 1.
  for (double v : {0.1 + 0.2, 1.0 / 3, 123456.789, -9.87654321e-3, 864.0 / 432, 2.0 / 3 * 1000,
                   12345678901234.5, 1e-5})
    EXPECT_EQ(leading_number(number_text(v)), v) << qPrintable(number_text(v));
}

}  // namespace
}  // namespace zorvek
