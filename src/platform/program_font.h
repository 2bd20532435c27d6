#pragma once
// The program's fonts, pinned so that window layouts and text look the same on every
// machine (set at start-up by the program and by the test mains alike), and the one way
// the program turns a family name into a font.
#include <QFont>
#include <QString>

namespace zorvek {

// The application's default font: DejaVu Sans, 10 pixels. Text drawn into pictures names
// its own font, but a QPainter on an image fills whatever that font leaves unset from this
// one, so it carries nothing beyond family and size.
QFont program_font();

// The font of the windows' controls: the program font drawn narrower, because the window
// layouts give their captions little room (a 57-pixel check box holds "preview").
QFont control_font();

// The plain sans-serif that draws what a named family cannot: the program font's family.
QString plain_family();

// Whether `family` is one of the families the font list offers (any case, with or without
// its foundry in brackets).
bool family_installed(const QString& family);

// Gives `font` the family `family`. An installed family is kept as it is, with the plain
// sans-serif first in line for any glyph it lacks; a generic name of the list ("Serif")
// keeps the system's choice for it. A family the system lacks is never left to the
// system's matching, which answers any name with some font, possibly a symbol font whose
// digits and letters are pictures (and whose character map claims them as digits and
// letters, so no glyph check can tell): the plain sans-serif draws instead.
void set_font_family(QFont& font, const QString& family);

// Whether the face `font` resolves to has a glyph of its own for every character of
// `text`; line breaks and other control characters need none.
bool face_has_glyphs(const QFont& font, const QString& text);

// For a caption the program draws itself: set_font_family, then the plain sans-serif for
// the whole caption also when the family's face lacks one of its glyphs.
void set_caption_family(QFont& font, const QString& family, const QString& caption);

}  // namespace zorvek
