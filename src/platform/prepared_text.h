#pragma once
// Text laid out once in one font and drawn, or outlined, at any number of rectangles by
// the rules of draw_text. Each line's glyphs, and its outline stroked at a pen width, are
// rasterised once into masks that every copy stamps, so fifty copies cost one layout and
// one rasterisation; each copy gives the pixels that draw_text (or begin_path, draw_text,
// end_path, stroke_path) gives at that rectangle.
#include <QImage>
#include <QRect>
#include <QRgb>
#include <QString>
#include <memory>
#include <vector>

#include "platform/colour.h"
#include "platform/surface.h"

namespace zorvek {

class PreparedText {
 public:
  // `device` lends its metrics to the layout, as a surface's image does for draw_text;
  // a null image lends none.
  PreparedText(const QString& text, const FontSpec& font, const QImage& device);
  ~PreparedText();
  PreparedText(const PreparedText&) = delete;
  PreparedText& operator=(const PreparedText&) = delete;

  // What draw_text(s, text, rect, format) draws when s's font is the prepared one, in
  // `colour`; like all solid text it ignores the draw mode.
  void draw(Surface& s, const QRect& rect, int format, Colour colour);
  // The same into any 32-bit image, limited to `clip`: glyph pixels become `colour`.
  void draw(QImage& image, const QRect& clip, const QRect& rect, int format, QRgb colour);
  // What begin_path, draw_text(s, text, rect, format), end_path and stroke_path draw: the
  // glyph outlines stroked with s's pen (width, fore colour, draw mode) inside `rect`.
  // The copy is one primitive: where the outlines of two lines meet, a pixel is
  // combined once.
  void stroke(Surface& s, const QRect& rect, int format);

  int pitch() const { return pitch_; }
  int line_count() const { return int(lines_.size()); }

 private:
  struct Line;

 public:
  struct Mask;

 private:
  // Top left of line `i` drawn in `rect`, as draw_text places it; 64 bits, since a line
  // aligned in a far-off rectangle may start beyond int.
  struct Origin {
    std::int64_t x = 0;
    std::int64_t y = 0;
  };
  Origin origin(const Line& line, int i, const QRect& rect, int format) const;
  // The mask holds at least `want` (line coordinates).
  static void ensure_glyphs(Line& line, const QRect& want);
  static void ensure_stroke(Line& line, const QRect& want);
  // Sets the pixels of `image` where line (at dx, dy) has glyphs inside `want`.
  static void stamp_glyphs(QImage& image, Line& line, const QRect& want, int dx, int dy,
                           QRgb colour);
  void set_stroke_width(Line& line, int width) const;

  std::vector<std::unique_ptr<Line>> lines_;
  int pitch_ = 0;
  int pixel_size_ = 1;
};

}  // namespace zorvek
