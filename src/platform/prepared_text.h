#pragma once
// Text laid out once in one font and drawn, or outlined, at any number of rectangles by
// the rules of draw_text. Each line's glyphs, and its outline stroked at a pen width, are
// rasterised once into masks that every copy stamps, so fifty copies cost one layout and
// one rasterisation; each copy gives the pixels that draw_text (or begin_path, draw_text,
// end_path, stroke_path) gives at that rectangle.
//
// The work follows what the copies show, not the length of the text: a line is laid out
// only once a copy's rectangle reaches it, and only the glyphs near the visible part of a
// line are rasterised and outlined. A line's glyphs are taken to stay within a few ems of
// the line's own box (kGlyphReachEms); ink beyond that is not drawn.
#include <QFont>
#include <QImage>
#include <QList>
#include <QRect>
#include <QRgb>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/colour.h"
#include "platform/surface.h"
#include "platform/text_rules.h"

namespace zorvek {

class PreparedText {
 public:
  // How far, in ems, a line's glyphs may reach beyond its box (its advance width by the
  // line pitch): the room that accents, swashes and overhangs of real fonts need.
  static constexpr int kGlyphReachEms = 2;

  // `device` lends its metrics to the layout, as a surface's image does for draw_text;
  // a null image lends none.
  PreparedText(const QString& text, const FontSpec& font, const QImage& device);
  ~PreparedText();
  PreparedText(const PreparedText&) = delete;
  PreparedText& operator=(const PreparedText&) = delete;

  // What draw_text(s, text, rect, format, colours) draws when s's font is the prepared
  // one, in `colour`; like all solid text it ignores the draw mode.
  void draw(Surface& s, const QRect& rect, int format, Colour colour,
            GlyphColours colours = GlyphColours::own);
  // The same into any 32-bit image, limited to `clip`: glyph pixels become `colour`.
  void draw(QImage& image, const QRect& clip, const QRect& rect, int format, QRgb colour,
            GlyphColours colours = GlyphColours::own);
  // What begin_path, draw_text(s, text, rect, format), end_path and stroke_path draw: the
  // glyph outlines stroked with s's pen (width, fore colour, draw mode) inside `rect`.
  // The copy is one primitive: where the outlines of two lines meet, a pixel is
  // combined once.
  void stroke(Surface& s, const QRect& rect, int format);

  int pitch() const { return pitch_; }
  int line_count() const { return int(rules_.size()); }
  // How many lines have been laid out so far.
  int lines_laid_out() const { return laid_out_; }

 private:
  struct Line;

 public:
  struct Mask;
  struct ColourMask;

 private:
  // Top left of line `i` drawn in `rect`, as draw_text places it; 64 bits, since a line
  // aligned in a far-off rectangle may start beyond int. The line must be laid out.
  struct Origin {
    std::int64_t x = 0;
    std::int64_t y = 0;
  };
  Origin origin(const Line& line, int i, const QRect& rect, int format) const;
  std::int64_t line_top(int i, const QRect& rect) const;
  // Whether line `i` can reach `limit` at all (`extra` pixels of pen around its glyphs);
  // lays it out when it can.
  bool reaches(int i, const QRect& rect, const QRect& limit, int extra);
  // The first line that can reach `limit`.
  int first_line(const QRect& rect, const QRect& limit, int extra) const;
  // The mask holds at least `want` (line coordinates).
  void ensure_glyphs(Line& line, const QRect& want);
  void ensure_stroke(Line& line, const QRect& want);
  // Sets the pixels of `image` where line (at dx, dy) has glyphs inside `want`.
  void stamp_glyphs(QImage& image, Line& line, const QRect& want, int dx, int dy, QRgb colour,
                    GlyphColours colours);
  void set_stroke_width(Line& line, int width) const;
  // Glyphs whose pen positions lie this far outside an area can still reach into it.
  double reach_margin(int pen_width) const;

  Line& line(int i);

  QList<text_rules::TextLine> rules_;
  std::vector<std::unique_ptr<Line>> lines_;  // made as copies reach them
  QFont font_;
  QImage device_;  // the metrics of the device the text is laid out for
  int pitch_ = 0;
  int pixel_size_ = 1;
  int laid_out_ = 0;
};

}  // namespace zorvek
