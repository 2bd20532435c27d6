// Text output and path recording on surfaces.
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPathStroker>
#include <QRawFont>
#include <QTextLayout>
#include <limits>

#include "platform/draw_mode.h"
#include "platform/numbers.h"
#include "platform/program_font.h"
#include "platform/surface.h"
#include "platform/text_rules.h"

namespace zorvek {

namespace text_rules {

QList<TextLine> split_text(const QString& text) {
  QList<TextLine> lines;
  TextLine current;
  const int n = int(text.size());
  for (int i = 0; i < n; ++i) {
    const QChar ch = text[i];
    if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
      if (ch == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) ++i;
      lines.append(current);
      current = TextLine();
    } else if (ch == QLatin1Char('&')) {
      if (i + 1 >= n) break;
      const QChar next = text[i + 1];
      if (next == QLatin1Char('&')) {
        current.text += next;
        ++i;
      } else if (next != QLatin1Char('\r') && next != QLatin1Char('\n')) {
        const int len = next.isHighSurrogate() && i + 2 < n ? 2 : 1;
        current.underlined.append({int(current.text.size()), len});
        current.text += text.mid(i + 1, len);
        i += len;
      }
    } else if (ch == QLatin1Char('\t')) {
      current.text += QLatin1Char(' ');
    } else {
      current.text += ch;
    }
  }
  lines.append(current);
  return lines;
}

void lay_out(QTextLayout& layout, const TextLine& line) {
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setAlignment(Qt::AlignLeft);
  option.setTextDirection(Qt::LeftToRight);
  layout.setTextOption(option);
  QList<QTextLayout::FormatRange> formats;
  for (const auto& [start, len] : line.underlined) {
    QTextLayout::FormatRange f;
    f.start = start;
    f.length = len;
    f.format.setFontUnderline(true);
    formats.append(f);
  }
  layout.setFormats(formats);
  layout.beginLayout();
  QTextLine tl = layout.createLine();
  if (tl.isValid()) {
    tl.setLineWidth(double(std::numeric_limits<int>::max() / 4));
    tl.setPosition(QPointF(0, 0));
  }
  layout.endLayout();
}

// Glyph outlines of a laid-out line at `origin`, with its underlines and strike-out.
void add_outlines(QPainterPath& path, const QTextLayout& layout, const TextLine& line,
                  const QFont& font, QPointF origin) {
  for (const QGlyphRun& run : layout.glyphRuns()) {
    const QRawFont raw = run.rawFont();
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    for (qsizetype k = 0; k < glyphs.size() && k < positions.size(); ++k)
      path.addPath(raw.pathForGlyph(glyphs[k]).translated(origin + positions[k]));
  }
  const QTextLine tl = layout.lineAt(0);
  const QFontMetricsF fm(font);
  const double baseline = origin.y() + tl.ascent();
  const double thickness = std::max(1.0, fm.lineWidth());
  auto bar = [&](double x0, double x1, double y) {
    path.addRect(QRectF(origin.x() + x0, y, x1 - x0, thickness));
  };
  for (const auto& [start, len] : line.underlined)
    bar(tl.cursorToX(start), tl.cursorToX(start + len), baseline + fm.underlinePos());
  if (font.underline()) bar(0, tl.naturalTextWidth(), baseline + fm.underlinePos());
  if (font.strikeOut()) bar(0, tl.naturalTextWidth(), baseline - fm.strikeOutPos());
}

}  // namespace text_rules

using namespace text_rules;

QFont drawing_font(const FontSpec& spec) {
  QFont font;
  set_font_family(font, spec.name);
  font.setPixelSize(spec.pixel_size());
  font.setBold(spec.bold);
  font.setItalic(spec.italic);
  font.setUnderline(spec.underline);
  font.setStrikeOut(spec.strikeout);
  // Aliased glyphs keep text pixel-exact and colour keys clean; a fixed hinting choice
  // keeps the desktop's font settings out of the result.
  font.setStyleStrategy(QFont::NoAntialias);
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

void draw_text(Surface& s, const QString& text, const QRect& rect, int format) {
  s.touch(QRect());
  if (text.isEmpty() || rect.isEmpty()) return;
  const bool recording = s.path_open();
  if (!recording && (rect & s.clip_rect()).isEmpty()) return;

  // Text is laid out for the surface's image (a null image has no metrics to offer).
  const QPaintDevice* device = s.image().isNull() ? nullptr : &s.image();
  const QFont font = drawing_font(s.pen.font);
  const int pitch = QFontMetrics(font, device).height();

  QPainter painter;
  if (!recording) {
    painter.begin(&s.image_for_write(rect & s.clip_rect()));
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setClipRect(rect & s.clip_rect());
    painter.setPen(QColor::fromRgb(resolve(s.pen.fore_colour)));
  } else {
    s.add_path_clip(rect);
  }

  const QList<TextLine> lines = split_text(text);
  for (int i = 0; i < int(lines.size()); ++i) {
    const std::int64_t top = std::int64_t(rect.top()) + std::int64_t(i) * pitch;
    if (top > rect.bottom()) break;
    const TextLine& line = lines[i];
    if (line.text.isEmpty()) continue;
    QTextLayout layout(line.text, font, device);
    lay_out(layout, line);
    const double width = layout.lineAt(0).naturalTextWidth();
    double x = rect.left();
    if (format & 1)
      x += round_half_even((rect.width() - width) / 2);
    else if (format & 2)
      x += round_half_even(rect.width() - width);
    const QPointF origin(x, double(top));
    if (recording)
      add_outlines(s.recording_path(), layout, line, font, origin);
    else
      layout.draw(&painter, origin);
  }
}

void begin_path(Surface& s) {
  s.clear_path();
  s.set_path_open(true);
}

void end_path(Surface& s) { s.set_path_open(false); }

void stroke_path(Surface& s) {
  s.set_path_open(false);
  s.touch(QRect());
  const QPainterPath& path = s.recording_path();
  const int w = clamp_draw_width(s.pen.draw_width);
  if (path.isEmpty()) {
    s.clear_path();
    return;
  }
  const QRect reach = path.boundingRect().adjusted(-w - 1, -w - 1, w + 1, w + 1).toAlignedRect();
  const bool limited = !s.path_clip().isEmpty();
  Coverage c(reach & s.clip_rect() & (limited ? s.path_clip().boundingRect() : reach));
  if (!c.empty()) {
    QPainter p(&c.mask());
    p.setRenderHint(QPainter::Antialiasing, false);
    p.translate(-c.area().topLeft());
    if (limited) p.setClipRegion(s.path_clip());
    if (w == 1) {
      QPen pen(Qt::black);
      pen.setWidth(1);
      pen.setCosmetic(true);
      p.setPen(pen);
      p.setBrush(Qt::NoBrush);
      p.drawPath(path);
    } else {
      QPainterPathStroker stroker;
      stroker.setWidth(w);
      stroker.setCapStyle(Qt::RoundCap);
      stroker.setJoinStyle(Qt::RoundJoin);
      p.fillPath(stroker.createStroke(path), Qt::black);
    }
    p.end();
    apply_coverage(s.image_for_write(c.area()), c, resolve(s.pen.fore_colour), 0, s.pen.draw_mode);
  }
  s.clear_path();
}

}  // namespace zorvek
