#pragma once
// Numbers that must make up a whole text field, where the leading-number rule would take
// any text (the layer font sizes are read this way).
#include <QString>
#include <optional>

namespace zorvek {

// The number that the whole of `text` spells: blanks around it allowed, then an optional
// sign and digits with at most one decimal point, as the leading-number rule reads them.
// Nothing when anything else is there: "", "abc", "20pt", "2 0" and "-" all fail.
std::optional<double> whole_number(const QString& text);

}  // namespace zorvek
