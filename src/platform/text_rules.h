#pragma once
// The rules by which text is laid out on surfaces, shared by draw_text and by text laid
// out once and drawn many times (PreparedText), so both place every glyph alike.
#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPair>
#include <QPointF>
#include <QString>
#include <QTextLayout>
#include <limits>

class QPainter;

namespace zorvek::text_rules {

struct TextLine {
  QString text;
  QList<QPair<int, int>> underlined;  // start, length in `text`
};

// Lines break at CR LF, a lone CR or a lone LF. "&" underlines the next character, "&&"
// is one ampersand, an "&" at the end of a line draws nothing. Tabs are not expanded: a
// tab takes the room of one blank.
QList<TextLine> split_text(const QString& text);

// One unwrapped, left-to-right line at (0, 0), its marked characters underlined.
void lay_out(QTextLayout& layout, const TextLine& line);

// One font's glyphs of a laid-out line. Colour glyphs (colour emoji) are pictures that
// the font draws in their own colours: painting them with the aliased text font draws
// nothing, and asking their font for outlines spoils its advances for every later
// layout, so they are drawn and outlined apart from the others.
struct GlyphRun {
  QGlyphRun run;  // its underlines are drawn apart, once for the whole line
  bool colour = false;
  double widest = 0;  // the widest advance of its glyphs
};
QList<GlyphRun> glyph_runs(const QTextLayout& layout);
bool has_colour(const QList<GlyphRun>& runs);

// Below, the glyphs within [x0, x1] (line coordinates) are those whose advances reach
// into that range; a caller who wants every glyph that can paint in a range widens it by
// what glyphs may reach beyond their advances.

// Paints the plain (not colour) glyphs of a laid-out line within [x0, x1], and the
// line's underlines and strike-out, at `origin` with the painter's pen.
void draw_plain_glyphs(QPainter& painter, const TextLine& line, const QTextLayout& layout,
                       const QList<GlyphRun>& runs, const QFont& font, QPointF origin,
                       double x0 = -std::numeric_limits<double>::infinity(),
                       double x1 = std::numeric_limits<double>::infinity());

// A colour glyph covers the pixels it paints at least this opaque, in that pixel's own
// colour made opaque: text stays aliased, so colour keys stay clean.
constexpr int kColourGlyphOpacity = 128;

// The pixels of the colour glyphs within [x0, x1], drawn at `origin` into an image
// covering `area`: each pixel either fully transparent or an opaque colour. With
// `shape_colour` set every covered pixel takes that colour instead of its own.
QImage colour_glyph_pixels(const QList<GlyphRun>& runs, QPointF origin, const QRect& area,
                           double x0, double x1, const QRgb* shape_colour = nullptr);

// Glyph outlines of a laid-out line at `origin`, with its underlines and strike-out: of
// the glyphs within [x0, x1], every glyph when the range is left open. A colour glyph
// gives the outline of the pixels it covers.
void add_outlines(QPainterPath& path, const QTextLayout& layout, const TextLine& line,
                  const QList<GlyphRun>& runs, const QFont& font, QPointF origin,
                  double x0 = -std::numeric_limits<double>::infinity(),
                  double x1 = std::numeric_limits<double>::infinity());

}  // namespace zorvek::text_rules
