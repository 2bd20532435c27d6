#pragma once
// The program's number rules: text fields are read by their leading number, every
// fractional value becomes an integer by rounding half to even, numbers print shortest.
#include <QString>

namespace zorvek {

// Leading blanks skipped, optional sign, digits with at most one decimal point;
// 0 when the text does not start with a number ("abc" -> 0, " -5x" -> -5, "1.5.2" -> 1.5).
double leading_number(const QString& text);

// Nearest integer, halves to even (2.5 -> 2, 3.5 -> 4, -0.5 -> -0).
double round_half_even(double v);

// round_half_even, then clamped into [lo, hi]; NaN gives lo.
int round_to_int(double v, int lo = -2147483647 - 1, int hi = 2147483647);

// Shortest decimal text that reads back as the same double: "255", "2.5", "-0.125".
QString number_text(double v);

// The same for a single-precision value: the shortest text that reads back as the same
// float, so 872.33333f gives "872.3333" (number_text would show the double it widens to,
// "872.3333129882812").
QString number_text_single(float v);

}  // namespace zorvek
