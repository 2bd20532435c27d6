/*
 * Checks the full text in one left-to-right scan and leaves the conversion to leading_number once
 * the shape is accepted.
 */
#include "text/text_number.h"

#include "platform/numbers.h"

namespace zorvek {

namespace {

bool is_blank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }
bool is_digit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

}  // namespace

std::optional<double> whole_number(const QString& text) {
  const int n = int(text.size());
  int i = 0;
  while (i < n && is_blank(text[i])) ++i;
  if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) ++i;
  // Counts digits on both sides of the point, so "5." and ".5" pass while "." and "+" fail.
  int digits = 0;
  while (i < n && is_digit(text[i])) ++i, ++digits;
  if (i < n && text[i] == QLatin1Char('.')) {
    ++i;
    while (i < n && is_digit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  while (i < n && is_blank(text[i])) ++i;
  if (i != n) return std::nullopt;
  return leading_number(text);
}

}  // namespace zorvek
