#pragma once
// For the font tests: fonts made from the plain sans-serif's own file (a symbol font in
// the manner of the dingbats fonts, whose character map claims every printable ASCII
// character and draws a picture for each, '0' a pencil and '3' a check mark; and a font
// that has the digits and nothing else), and which faces draw a text.
#include <QByteArray>
#include <QFont>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace zorvek::testing {

inline const QString kPicturesFamily = QStringLiteral("Zorvek Pictures");
inline const QString kDigitsFamily = QStringLiteral("Zorvek Digits");

// The plain sans-serif's TrueType file as its Debian package installs it (empty when
// it cannot be read).
QByteArray plain_font_file();

// A TrueType font made from `source` that calls itself `family` and has, for each pair,
// the first character drawn with the glyph that `source` has for the second; every other
// character is missing. Empty when `source` is not a TrueType font with a Unicode map.
QByteArray derived_font(const QByteArray& source, const QString& family,
                        const QList<QPair<char32_t, char32_t>>& characters);

QByteArray pictures_font();  // kPicturesFamily
QByteArray digits_font();    // kDigitsFamily

// The families of the faces that draw `text` in `font`, glyph run by glyph run, each
// once; a run with a missing glyph counts as "".
QStringList drawing_faces(const QFont& font, const QString& text);

}  // namespace zorvek::testing
