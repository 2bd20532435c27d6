#include "platform/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace zorvek {

double leading_number(const QString& text) {
  int i = 0;
  const int n = int(text.size());
  while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
  bool negative = false;
  if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
    negative = text[i] == QLatin1Char('-');
    ++i;
  }
  std::string whole;
  std::string fraction;
  while (i < n && text[i].isDigit() && text[i].unicode() < 128) whole += char(text[i++].unicode());
  if (i < n && text[i] == QLatin1Char('.')) {
    ++i;
    while (i < n && text[i].isDigit() && text[i].unicode() < 128)
      fraction += char(text[i++].unicode());
  }
  if (whole.empty() && fraction.empty()) return 0.0;

  // Plain digits only: no exponent is ever read, so "1e5" is 1.
  const std::string digits = (whole.empty() ? std::string("0") : whole) +
                             (fraction.empty() ? std::string() : "." + fraction);
  double value = 0.0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                         std::chars_format::fixed);
  (void)end;
  if (ec == std::errc::result_out_of_range) {
    // Too many digits for a double: huge when the whole part has a non-zero digit.
    const bool huge = whole.find_first_not_of('0') != std::string::npos;
    value = huge ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (ec != std::errc()) {
    value = 0.0;
  }
  return negative ? -value : value;
}

double round_half_even(double v) {
  // nearbyint rounds to nearest, halves to even, in the default rounding mode.
  return std::nearbyint(v);
}

int round_to_int(double v, int lo, int hi) {
  if (std::isnan(v)) return lo;
  const double r = round_half_even(v);
  if (r <= double(lo)) return lo;
  if (r >= double(hi)) return hi;
  return int(r);
}

QString number_text(double v) {
  if (v == 0.0) return QStringLiteral("0");  // also -0
  char buf[400];
  const double mag = std::fabs(v);
  // Fixed notation for ordinary magnitudes, the shortest form otherwise (which may use an
  // exponent for very large or very small numbers).
  const bool ordinary = mag >= 1e-5 && mag < 1e15;
  const auto result = ordinary ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed)
                               : std::to_chars(buf, buf + sizeof buf, v);
  if (result.ec != std::errc()) return QString();
  return QString::fromLatin1(buf, int(result.ptr - buf));
}

QString number_text_single(float v) {
  if (!std::isfinite(v)) return number_text(double(v));
  // The float's shortest significant digits, read as the nearest double and written by the
  // double's rules: that double writes back as the same few digits. (Fixed notation on the
  // float itself would spell out 1e14f as 100000000376832.)
  char buf[64];
  const auto shortest = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  double d = 0.0;
  std::from_chars(buf, shortest.ptr, d, std::chars_format::scientific);
  return number_text(d);
}

}  // namespace zorvek
