#include "platform/prepared_text.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPathStroker>
#include <QTextLayout>
#include <algorithm>
#include <cstdint>

#include "platform/draw_mode.h"
#include "platform/geometry.h"
#include "platform/numbers.h"
#include "platform/text_rules.h"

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

}  // namespace

// A rasterised line as runs of set pixels: copies write only those, never the blanks
// between glyphs.
struct PreparedText::Mask {
  QRect area;  // line coordinates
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

struct PreparedText::Line {
  text_rules::TextLine rules;
  std::unique_ptr<QTextLayout> layout;  // none for an empty line
  double width = 0;
  QPainterPath outline;  // glyph outlines with the line's top left at (0, 0)
  QRect glyph_reach;     // where its glyph pixels can land
  Mask glyphs;
  int stroke_width = 0;       // 0: no stroke made yet
  QPainterPath stroke_shape;  // the outline's stroke, for widths above 1
  QRect stroke_reach;
  Mask stroke;
};

PreparedText::PreparedText(const QString& text, const FontSpec& spec, const QImage& device)
    : pixel_size_(spec.pixel_size()) {
  const QFont font = drawing_font(spec);
  const QPaintDevice* dev = device.isNull() ? nullptr : &device;
  pitch_ = QFontMetrics(font, dev).height();
  if (text.isEmpty()) return;
  // Glyphs may reach past the outline's bounds by what hinting and synthetic styles add.
  const double margin = 2 + pixel_size_ / 8.0;
  for (const text_rules::TextLine& rules : text_rules::split_text(text)) {
    auto line = std::make_unique<Line>();
    line->rules = rules;
    if (!rules.text.isEmpty()) {
      line->layout = std::make_unique<QTextLayout>(rules.text, font, dev);
      text_rules::lay_out(*line->layout, line->rules);
      line->width = line->layout->lineAt(0).naturalTextWidth();
      text_rules::add_outlines(line->outline, *line->layout, line->rules, font, QPointF(0, 0));
      QRectF bounds = QRectF(0, 0, line->width, pitch_);
      if (!line->outline.isEmpty()) bounds |= line->outline.boundingRect();
      for (const QGlyphRun& run : line->layout->glyphRuns()) bounds |= run.boundingRect();
      line->glyph_reach = aligned(bounds.adjusted(-margin, -margin, margin, margin));
    }
    lines_.push_back(std::move(line));
  }
}

PreparedText::~PreparedText() = default;

PreparedText::Origin PreparedText::origin(const Line& line, int i, const QRect& rect,
                                          int format) const {
  const std::int64_t width = std::int64_t(rect.right()) - rect.left() + 1;
  double x = rect.left();
  if (format & 1)
    x += round_half_even((double(width) - line.width) / 2);
  else if (format & 2)
    x += round_half_even(double(width) - line.width);
  return {std::int64_t(x), std::int64_t(rect.top()) + std::int64_t(i) * pitch_};
}

namespace {

// Renders `paint` into a fresh mask of `area` (line coordinates), the painter's origin at
// the line's top left; an area that cannot be had leaves the mask empty.
template <class Paint>
void render(PreparedText::Mask& mask, const QRect& area, Paint paint) {
  mask = PreparedText::Mask();
  QImage image(area.size(), QImage::Format_Alpha8);
  if (image.isNull()) return;
  image.fill(0);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, false);
  paint(p, QPoint(-area.left(), -area.top()));
  p.end();
  mask.area = area;
  mask.row_runs.reserve(std::size_t(area.height()) + 1);
  for (int y = 0; y < image.height(); ++y) {
    mask.row_runs.push_back(mask.runs.size());
    const uchar* row = image.constScanLine(y);
    const int w = image.width();
    for (int x = 0; x < w;) {
      while (x < w && !row[x]) ++x;
      const int x0 = x;
      while (x < w && row[x]) ++x;
      if (x > x0) mask.runs.push_back({x0 + area.left(), x + area.left()});
    }
  }
  mask.row_runs.push_back(mask.runs.size());
}

QRect grown(const QRect& want, const QRect& reach) {
  return want.adjusted(-kMaskGrowth, -kMaskGrowth, kMaskGrowth, kMaskGrowth) & reach;
}

}  // namespace

void PreparedText::ensure_glyphs(Line& line, const QRect& want) {
  if (!line.glyphs.area.isEmpty() && line.glyphs.area.contains(want)) return;
  const QTextLayout& layout = *line.layout;
  render(line.glyphs, grown(want, line.glyph_reach), [&](QPainter& p, QPoint shift) {
    p.setPen(Qt::black);
    layout.draw(&p, QPointF(shift));
  });
}

void PreparedText::set_stroke_width(Line& line, int width) const {
  if (line.stroke_width == width) return;
  line.stroke_width = width;
  line.stroke = Mask();
  line.stroke_shape = QPainterPath();
  if (line.outline.isEmpty()) {
    line.stroke_reach = QRect();
    return;
  }
  line.stroke_reach =
      aligned(line.outline.boundingRect().adjusted(-width - 1, -width - 1, width + 1, width + 1));
  if (width > 1) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    line.stroke_shape = stroker.createStroke(line.outline);
  }
}

void PreparedText::ensure_stroke(Line& line, const QRect& want) {
  if (!line.stroke.area.isEmpty() && line.stroke.area.contains(want)) return;
  render(line.stroke, grown(want, line.stroke_reach), [&](QPainter& p, QPoint shift) {
    p.translate(shift);
    if (line.stroke_width == 1) {
      QPen pen(Qt::black);
      pen.setWidth(1);
      pen.setCosmetic(true);
      p.setPen(pen);
      p.setBrush(Qt::NoBrush);
      p.drawPath(line.outline);
    } else {
      p.fillPath(line.stroke_shape, Qt::black);
    }
  });
}

void PreparedText::draw(Surface& s, const QRect& rect, int format, Colour colour) {
  const QRect limit = rect & s.clip_rect();
  if (limit.isEmpty()) return;
  const QRgb c = resolve(colour);
  for (int i = 0; i < int(lines_.size()); ++i) {
    Line& line = *lines_[std::size_t(i)];
    const Origin o = origin(line, i, rect, format);
    if (o.y > rect.bottom()) break;
    if (!line.layout) continue;
    const QRect want = line_part(limit, line.glyph_reach, o.x, o.y);
    if (want.isEmpty()) continue;
    // Reported as written where the line lands, within the limit.
    stamp_glyphs(s.image_for_write(want.translated(int(o.x), int(o.y))), line, want, int(o.x),
                 int(o.y), c);
  }
}

void PreparedText::draw(QImage& image, const QRect& clip, const QRect& rect, int format,
                        QRgb colour) {
  const QRect limit = rect & clip & image.rect();
  if (limit.isEmpty()) return;
  for (int i = 0; i < int(lines_.size()); ++i) {
    Line& line = *lines_[std::size_t(i)];
    const Origin o = origin(line, i, rect, format);
    if (o.y > rect.bottom()) break;
    if (!line.layout) continue;
    const QRect want = line_part(limit, line.glyph_reach, o.x, o.y);
    if (!want.isEmpty()) stamp_glyphs(image, line, want, int(o.x), int(o.y), colour);
  }
}

void PreparedText::stamp_glyphs(QImage& image, Line& line, const QRect& want, int dx, int dy,
                                QRgb colour) {
  ensure_glyphs(line, want);
  const Mask& m = line.glyphs;
  if (m.area.isEmpty()) return;
  for (int y = want.top(); y <= want.bottom(); ++y) {
    QRgb* dst = reinterpret_cast<QRgb*>(image.scanLine(y + dy)) + dx;
    m.for_runs(y, want.left(), want.right(),
               [&](int x0, int x1) { std::fill(dst + x0, dst + x1, colour); });
  }
}

void PreparedText::stroke(Surface& s, const QRect& rect, int format) {
  const QRect limit = rect & s.clip_rect();
  if (limit.isEmpty()) return;
  const int width = clamp_draw_width(s.pen.draw_width);
  struct Part {
    Line* line;
    QRect want;
    int dx;
    int dy;
  };
  std::vector<Part> parts;
  QRect area;
  for (int i = 0; i < int(lines_.size()); ++i) {
    Line& line = *lines_[std::size_t(i)];
    const Origin o = origin(line, i, rect, format);
    if (o.y > rect.bottom()) break;
    if (!line.layout) continue;
    set_stroke_width(line, width);
    const QRect want = line_part(limit, line.stroke_reach, o.x, o.y);
    if (want.isEmpty()) continue;
    parts.push_back({&line, want, int(o.x), int(o.y)});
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
      ensure_stroke(*part.line, part.want);
      const Mask& m = part.line->stroke;
      if (m.area.isEmpty()) continue;
      for (int y = part.want.top(); y <= part.want.bottom(); ++y) {
        QRgb* dst = reinterpret_cast<QRgb*>(image.scanLine(y + part.dy)) + part.dx;
        m.for_runs(y, part.want.left(), part.want.right(),
                   [&](int x0, int x1) { std::fill(dst + x0, dst + x1, pen); });
      }
    }
    return;
  }
  // Every other mode combines each pixel of the copy once, through one coverage.
  Coverage c(area);
  for (const Part& part : parts) {
    ensure_stroke(*part.line, part.want);
    const Mask& m = part.line->stroke;
    if (m.area.isEmpty()) continue;
    for (int y = part.want.top(); y <= part.want.bottom(); ++y) {
      std::uint8_t* dst = c.row(y + part.dy) + (part.dx - area.left());
      m.for_runs(y, part.want.left(), part.want.right(),
                 [&](int x0, int x1) { std::fill(dst + x0, dst + x1, Coverage::kPen); });
    }
  }
  apply_coverage(s.image_for_write(area), c, resolve(s.pen.fore_colour), 0, s.pen.draw_mode);
}

}  // namespace zorvek
