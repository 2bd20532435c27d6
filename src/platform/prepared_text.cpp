#include "platform/prepared_text.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPathStroker>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/draw_mode.h"
#include "platform/geometry.h"
#include "platform/numbers.h"

namespace zorvek {

namespace {

// A mask that has to grow is rendered with this much room around what is asked for, so
// copies that step across a text larger than the surface seldom render it again.
constexpr int kMaskGrowth = 256;

// Whole pixels that can hold `r`, kept within the coordinate limit.
QRect aligned(const QRectF& r) {
  if (r.isEmpty()) return QRect();
  const double lim = kPixelCoordLimit;
  const QRectF held(QPointF(std::clamp(r.left(), -lim, lim), std::clamp(r.top(), -lim, lim)),
                    QPointF(std::clamp(r.right(), -lim, lim), std::clamp(r.bottom(), -lim, lim)));
  return held.toAlignedRect();
}

// The part of `reach` (line coordinates) that lands inside `r` (surface coordinates)
// for a line whose top left is at (ox, oy).
QRect line_part(const QRect& r, const QRect& reach, std::int64_t ox, std::int64_t oy) {
  if (r.isEmpty() || reach.isEmpty()) return QRect();
  const std::int64_t l = std::max<std::int64_t>(r.left() - ox, reach.left());
  const std::int64_t t = std::max<std::int64_t>(r.top() - oy, reach.top());
  const std::int64_t rt = std::min<std::int64_t>(r.right() - ox, reach.right());
  const std::int64_t b = std::min<std::int64_t>(r.bottom() - oy, reach.bottom());
  if (l > rt || t > b) return QRect();
  return QRect(QPoint(int(l), int(t)), QPoint(int(rt), int(b)));
}

QRect grown(const QRect& want, const QRect& reach) {
  return want.adjusted(-kMaskGrowth, -kMaskGrowth, kMaskGrowth, kMaskGrowth) & reach;
}

}  // namespace

// A rasterised part of a line as runs of set pixels: copies write only those, never the
// blanks between glyphs.
struct PreparedText::Mask {
  QRect area;  // line coordinates
  QRect ink;   // the set pixels' bounds
  struct Run {
    int x0;  // line coordinates, x1 excluded
    int x1;
  };
  std::vector<Run> runs;
  std::vector<std::size_t> row_runs;  // runs of row y: [row_runs[y - top], row_runs[y - top + 1])

  // Calls f(x0, x1) for the runs of row y clipped to [left, right].
  template <class F>
  void for_runs(int y, int left, int right, F f) const {
    const std::size_t r = std::size_t(y - area.top());
    for (std::size_t i = row_runs[r]; i < row_runs[r + 1]; ++i) {
      const int x0 = std::max(runs[i].x0, left);
      const int x1 = std::min(runs[i].x1, right + 1);
      if (x0 < x1) f(x0, x1);
    }
  }
};

// The pixels colour glyphs cover, each in its own colour, over the same area as the
// line's glyph mask.
struct PreparedText::ColourMask {
  struct Run {
    int x0;  // line coordinates, x1 excluded
    int x1;
    std::size_t first;  // colour of x0 in `pixels`
  };
  int top = 0;
  std::vector<Run> runs;
  std::vector<std::size_t> row_runs;
  std::vector<QRgb> pixels;

  void clear() { *this = ColourMask(); }
  bool empty() const { return runs.empty(); }
  // Calls f(x0, x1, colours of x0 … x1 - 1) for the runs of row y clipped to [left, right].
  template <class F>
  void for_runs(int y, int left, int right, F f) const {
    const std::size_t r = std::size_t(y - top);
    for (std::size_t i = row_runs[r]; i < row_runs[r + 1]; ++i) {
      const int x0 = std::max(runs[i].x0, left);
      const int x1 = std::min(runs[i].x1, right + 1);
      if (x0 < x1) f(x0, x1, pixels.data() + runs[i].first + std::size_t(x0 - runs[i].x0));
    }
  }
};

struct PreparedText::Line {
  text_rules::TextLine rules;
  bool laid_out = false;
  std::unique_ptr<QTextLayout> layout;  // none for an empty line
  QList<text_rules::GlyphRun> runs;
  bool colour = false;  // it has colour glyphs
  double width = 0;
  QRect glyph_reach;  // where its glyph pixels can land
  Mask glyphs;
  ColourMask colours;  // within glyphs.area
  int stroke_width = 0;  // 0: no stroke made yet
  QRect stroke_reach;
  Mask stroke;
};

PreparedText::PreparedText(const QString& text, const FontSpec& spec, const QImage& device)
    : font_(drawing_font(spec)), pixel_size_(spec.pixel_size()) {
  // Only the device's metrics matter; a small image of the same resolution lends them
  // without holding on to the device's pixels.
  if (!device.isNull()) {
    device_ = QImage(1, 1, QImage::Format_RGB32);
    device_.setDotsPerMeterX(device.dotsPerMeterX());
    device_.setDotsPerMeterY(device.dotsPerMeterY());
  }
  pitch_ = QFontMetrics(font_, device_.isNull() ? nullptr : &device_).height();
  if (text.isEmpty()) return;
  rules_ = text_rules::split_text(text);
  lines_.resize(std::size_t(rules_.size()));
}

PreparedText::~PreparedText() = default;

PreparedText::Line& PreparedText::line(int i) {
  std::unique_ptr<Line>& l = lines_[std::size_t(i)];
  if (!l) {
    l = std::make_unique<Line>();
    l->rules = rules_[i];
  }
  return *l;
}

double PreparedText::reach_margin(int pen_width) const {
  return double(kGlyphReachEms) * pixel_size_ + 2 + pen_width + 1;
}

std::int64_t PreparedText::line_top(int i, const QRect& rect) const {
  return std::int64_t(rect.top()) + std::int64_t(i) * pitch_;
}

bool PreparedText::reaches(int i, const QRect& rect, const QRect& limit, int extra) {
  const double m = reach_margin(extra);
  const std::int64_t top = line_top(i, rect);
  if (double(top) + pitch_ + m < limit.top() || double(top) - m > limit.bottom()) return false;
  Line& l = line(i);
  if (!l.laid_out) {
    l.laid_out = true;
    ++laid_out_;
    if (!l.rules.text.isEmpty()) {
      l.layout = std::make_unique<QTextLayout>(l.rules.text, font_,
                                               device_.isNull() ? nullptr : &device_);
      text_rules::lay_out(*l.layout, l.rules);
      l.width = l.layout->lineAt(0).naturalTextWidth();
      l.runs = text_rules::glyph_runs(*l.layout);
      l.colour = text_rules::has_colour(l.runs);
      const double g = reach_margin(0);
      l.glyph_reach = aligned(QRectF(0, 0, l.width, pitch_).adjusted(-g, -g, g, g));
    }
  }
  return l.layout != nullptr;
}

PreparedText::Origin PreparedText::origin(const Line& line, int i, const QRect& rect,
                                          int format) const {
  const std::int64_t width = std::int64_t(rect.right()) - rect.left() + 1;
  double x = rect.left();
  if (format & 1)
    x += round_half_even((double(width) - line.width) / 2);
  else if (format & 2)
    x += round_half_even(double(width) - line.width);
  return {std::int64_t(x), line_top(i, rect)};
}

namespace {

// The first set byte of row[x … w), or w. Most of a mask is blank: it is passed over
// eight bytes at a time.
int next_set(const uchar* row, int x, int w) {
  while (x < w && (x & 7)) {
    if (row[x]) return x;
    ++x;
  }
  while (x + 8 <= w) {
    std::uint64_t word;
    std::memcpy(&word, row + x, 8);
    if (word) break;
    x += 8;
  }
  while (x < w && !row[x]) ++x;
  return x;
}

// Turns the set pixels of `image` (and the covered pixels of `colour`, when given) into
// the runs of `mask` over `area` (line coordinates).
void mask_runs(PreparedText::Mask& mask, const QRect& area, const QImage& image,
               const QImage* colour) {
  mask.area = area;
  mask.row_runs.reserve(std::size_t(area.height()) + 1);
  const int w = image.width();
  std::vector<uchar> set(std::size_t(std::max(w, 0)));
  for (int y = 0; y < image.height(); ++y) {
    mask.row_runs.push_back(mask.runs.size());
    const uchar* row = image.constScanLine(y);
    if (colour) {
      const QRgb* c = reinterpret_cast<const QRgb*>(colour->constScanLine(y));
      for (int x = 0; x < w; ++x) set[std::size_t(x)] = row[x] || qAlpha(c[x]);
      row = set.data();
    }
    for (int x = 0; x < w;) {
      x = next_set(row, x, w);
      const int x0 = x;
      while (x < w && row[x]) ++x;
      if (x > x0) {
        mask.runs.push_back({x0 + area.left(), x + area.left()});
        mask.ink |= QRect(x0 + area.left(), y + area.top(), x - x0, 1);
      }
    }
  }
  mask.row_runs.push_back(mask.runs.size());
}

void colour_runs(PreparedText::ColourMask& mask, const QRect& area, const QImage& colour) {
  mask.clear();
  mask.top = area.top();
  bool any = false;
  for (int y = 0; y < colour.height(); ++y) {
    mask.row_runs.push_back(mask.runs.size());
    const QRgb* row = reinterpret_cast<const QRgb*>(colour.constScanLine(y));
    const int w = colour.width();
    for (int x = 0; x < w;) {
      while (x < w && !qAlpha(row[x])) ++x;
      const int x0 = x;
      while (x < w && qAlpha(row[x])) ++x;
      if (x == x0) continue;
      mask.runs.push_back({x0 + area.left(), x + area.left(), mask.pixels.size()});
      mask.pixels.insert(mask.pixels.end(), row + x0, row + x);
      any = true;
    }
  }
  mask.row_runs.push_back(mask.runs.size());
  if (!any) mask.clear();
}

// Renders `paint` into a fresh image of `area` (line coordinates), the painter's origin
// at the line's top left; a null image when the area cannot be had.
template <class Paint>
QImage render(const QRect& area, Paint paint) {
  QImage image(area.size(), QImage::Format_Alpha8);
  if (image.isNull()) return image;
  image.fill(0);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, false);
  paint(p, QPoint(-area.left(), -area.top()));
  return image;
}

}  // namespace

void PreparedText::ensure_glyphs(Line& line, const QRect& want) {
  if (!line.glyphs.area.isEmpty() && line.glyphs.area.contains(want)) return;
  line.glyphs = Mask();
  line.colours.clear();
  const QRect area = grown(want, line.glyph_reach);
  // The glyphs whose pictures can reach the area.
  const double m = reach_margin(0);
  const QImage image = render(area, [&](QPainter& p, QPoint shift) {
    p.setPen(Qt::black);
    text_rules::draw_plain_glyphs(p, line.rules, *line.layout, line.runs, font_, QPointF(shift),
                                  area.left() - m, area.right() + m);
  });
  if (image.isNull()) return;
  if (!line.colour) {
    mask_runs(line.glyphs, area, image, nullptr);
    return;
  }
  const QImage colour = text_rules::colour_glyph_pixels(line.runs, QPointF(0, 0), area,
                                                        area.left() - m, area.right() + m);
  if (colour.isNull()) {
    mask_runs(line.glyphs, area, image, nullptr);
    return;
  }
  mask_runs(line.glyphs, area, image, &colour);
  colour_runs(line.colours, area, colour);
}

void PreparedText::set_stroke_width(Line& line, int width) const {
  if (line.stroke_width == width) return;
  line.stroke_width = width;
  line.stroke = Mask();
  line.stroke_reach = line.glyph_reach.adjusted(-width - 1, -width - 1, width + 1, width + 1);
}

void PreparedText::ensure_stroke(Line& line, const QRect& want) {
  if (!line.stroke.area.isEmpty() && line.stroke.area.contains(want)) return;
  line.stroke = Mask();
  const QRect area = grown(want, line.stroke_reach);
  // The outlines of the glyphs whose stroke can reach the area.
  const double m = reach_margin(line.stroke_width);
  QPainterPath outline;
  text_rules::add_outlines(outline, *line.layout, line.rules, line.runs, font_, QPointF(0, 0),
                           area.left() - m, area.right() + m);
  if (outline.isEmpty()) return;
  const int width = line.stroke_width;
  const QImage image = render(area, [&](QPainter& p, QPoint shift) {
    p.translate(shift);
    if (width == 1) {
      QPen pen(Qt::black);
      pen.setWidth(1);
      pen.setCosmetic(true);
      p.setPen(pen);
      p.setBrush(Qt::NoBrush);
      p.drawPath(outline);
    } else {
      QPainterPathStroker stroker;
      stroker.setWidth(width);
      stroker.setCapStyle(Qt::RoundCap);
      stroker.setJoinStyle(Qt::RoundJoin);
      p.fillPath(stroker.createStroke(outline), Qt::black);
    }
  });
  if (!image.isNull()) mask_runs(line.stroke, area, image, nullptr);
}

void PreparedText::draw(Surface& s, const QRect& rect, int format, Colour colour,
                        GlyphColours colours) {
  const QRect limit = rect & s.clip_rect();
  if (limit.isEmpty()) return;
  const QRgb c = resolve(colour);
  const double m = reach_margin(0);
  for (int i = first_line(rect, limit, 0); i < line_count(); ++i) {
    if (line_top(i, rect) > rect.bottom() || double(line_top(i, rect)) - m > limit.bottom()) break;
    if (!reaches(i, rect, limit, 0)) continue;
    Line& l = line(i);
    const Origin o = origin(l, i, rect, format);
    const QRect want = line_part(limit, l.glyph_reach, o.x, o.y);
    if (want.isEmpty()) continue;
    ensure_glyphs(l, want);
    // Reported as written where the line's glyphs land, within the limit.
    const QRect ink = want & l.glyphs.ink;
    if (ink.isEmpty()) continue;
    stamp_glyphs(s.image_for_write(ink.translated(int(o.x), int(o.y))), l, ink, int(o.x),
                 int(o.y), c, colours);
  }
}

void PreparedText::draw(QImage& image, const QRect& clip, const QRect& rect, int format,
                        QRgb colour, GlyphColours colours) {
  const QRect limit = rect & clip & image.rect();
  if (limit.isEmpty()) return;
  const double m = reach_margin(0);
  for (int i = first_line(rect, limit, 0); i < line_count(); ++i) {
    if (line_top(i, rect) > rect.bottom() || double(line_top(i, rect)) - m > limit.bottom()) break;
    if (!reaches(i, rect, limit, 0)) continue;
    Line& l = line(i);
    const Origin o = origin(l, i, rect, format);
    const QRect want = line_part(limit, l.glyph_reach, o.x, o.y);
    if (!want.isEmpty()) stamp_glyphs(image, l, want, int(o.x), int(o.y), colour, colours);
  }
}

void PreparedText::stamp_glyphs(QImage& image, Line& line, const QRect& want, int dx, int dy,
                                QRgb colour, GlyphColours colours) {
  ensure_glyphs(line, want);
  const Mask& m = line.glyphs;
  if (m.area.isEmpty()) return;
  for (int y = want.top(); y <= want.bottom(); ++y) {
    QRgb* dst = reinterpret_cast<QRgb*>(image.scanLine(y + dy)) + dx;
    m.for_runs(y, want.left(), want.right(),
               [&](int x0, int x1) { std::fill(dst + x0, dst + x1, colour); });
  }
  if (colours != GlyphColours::own || line.colours.empty()) return;
  for (int y = want.top(); y <= want.bottom(); ++y) {
    QRgb* dst = reinterpret_cast<QRgb*>(image.scanLine(y + dy)) + dx;
    line.colours.for_runs(y, want.left(), want.right(), [&](int x0, int x1, const QRgb* own) {
      std::copy(own, own + (x1 - x0), dst + x0);
    });
  }
}

int PreparedText::first_line(const QRect& rect, const QRect& limit, int extra) const {
  // Lines wholly above the limit, their glyphs' reach included, are passed over unseen.
  const double above = double(limit.top()) - rect.top() - pitch_ - reach_margin(extra);
  if (above <= 0 || pitch_ <= 0) return 0;
  return int(std::min<double>(std::floor(above / pitch_), double(line_count())));
}

void PreparedText::stroke(Surface& s, const QRect& rect, int format) {
  const QRect limit = rect & s.clip_rect();
  if (limit.isEmpty()) return;
  const int width = clamp_draw_width(s.pen.draw_width);
  const double m = reach_margin(width);
  struct Part {
    Line* line;
    QRect want;
    int dx;
    int dy;
  };
  std::vector<Part> parts;
  QRect area;
  for (int i = first_line(rect, limit, width); i < line_count(); ++i) {
    if (line_top(i, rect) > rect.bottom() || double(line_top(i, rect)) - m > limit.bottom()) break;
    if (!reaches(i, rect, limit, width)) continue;
    Line& l = line(i);
    const Origin o = origin(l, i, rect, format);
    set_stroke_width(l, width);
    QRect want = line_part(limit, l.stroke_reach, o.x, o.y);
    if (want.isEmpty()) continue;
    ensure_stroke(l, want);
    want &= l.stroke.ink;
    if (want.isEmpty()) continue;
    parts.push_back({&l, want, int(o.x), int(o.y)});
    area |= want.translated(int(o.x), int(o.y));
  }
  if (area.isEmpty()) return;
  const int mode = clamp_draw_mode(s.pen.draw_mode);
  if (mode == kDrawModeCopy || mode == kDrawModeBlack || mode == kDrawModeWhite) {
    // Modes that give the same pixel however often they are applied: the runs are
    // written straight away, where two lines' outlines meet as well.
    const QRgb pen = mode == kDrawModeCopy    ? resolve(s.pen.fore_colour)
                     : mode == kDrawModeBlack ? 0xFF000000u
                                              : 0xFFFFFFFFu;
    QImage& image = s.image_for_write(area);
    for (const Part& part : parts) {
      const Mask& mk = part.line->stroke;
      for (int y = part.want.top(); y <= part.want.bottom(); ++y) {
        QRgb* dst = reinterpret_cast<QRgb*>(image.scanLine(y + part.dy)) + part.dx;
        mk.for_runs(y, part.want.left(), part.want.right(),
                    [&](int x0, int x1) { std::fill(dst + x0, dst + x1, pen); });
      }
    }
    return;
  }
  // Every other mode combines each pixel of the copy once, through one coverage.
  Coverage c(area);
  for (const Part& part : parts) {
    const Mask& mk = part.line->stroke;
    for (int y = part.want.top(); y <= part.want.bottom(); ++y) {
      std::uint8_t* dst = c.row(y + part.dy) + (part.dx - area.left());
      mk.for_runs(y, part.want.left(), part.want.right(),
                  [&](int x0, int x1) { std::fill(dst + x0, dst + x1, Coverage::kPen); });
    }
  }
  apply_coverage(s.image_for_write(area), c, resolve(s.pen.fore_colour), 0, s.pen.draw_mode);
}

}  // namespace zorvek
