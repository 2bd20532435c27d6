// Text output and path recording on surfaces.
#include <QFontMetrics>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QPainterPathStroker>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/draw_mode.h"
#include "platform/numbers.h"
#include "platform/program_font.h"
#include "platform/surface.h"
#include "platform/text_rules.h"

namespace zorvek {

namespace text_rules {

// Goes through the text once, closing a line at each break and once more at the end, so the result
// holds at least one line: empty text gives one empty line, and "a\n" gives "a" and an empty line.
// Underline ranges index the finished text without its markers: "S&ave" becomes "Save" with the
// range {1, 1}.
QList<TextLine> split_text(const QString& text) {
  QList<TextLine> lines;
  TextLine current;
  const int n = int(text.size());
  for (int i = 0; i < n; ++i) {
    const QChar ch = text[i];
    if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
      // Skipping the LF here makes CR LF one break; otherwise it would add an empty line between
      // the two.
      if (ch == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) ++i;
      lines.append(current);
      current = TextLine();
    } else if (ch == QLatin1Char('&')) {
      // A lone "&" at the very end is dropped. Leaving the loop still reaches the final append, so
      // the line before it is kept.
      if (i + 1 >= n) break;
      const QChar next = text[i + 1];
      if (next == QLatin1Char('&')) {
        current.text += next;
        ++i;
      } else if (next != QLatin1Char('\r') && next != QLatin1Char('\n')) {
        // A character outside the basic plane takes two UTF-16 units, and both must be copied and
        // underlined together. The i + 2 < n test keeps a high surrogate at the end of the text
        // from reaching past it.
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

// Lays the text out as one unwrapped left-to-right line at (0, 0). decoration_bars and draw_text
// read that line through lineAt(0), so this must run on a layout before either uses it. Alignment
// is left here because draw_text shifts the origin itself.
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

namespace {

// Whether `raw` draws its glyphs as colour pictures. A font draws all its glyphs alike:
// the first of `glyphs` with a picture tells, and the answer is kept for the font file.
bool colour_font(const QRawFont& raw, const QList<quint32>& glyphs) {
  // Kept for the life of the process without a lock, so calls must not overlap on several threads.
  // The key leaves out the size, so one answer serves every size of a family and style.
  static QHash<QString, bool> known;
  const QString key = raw.familyName() + QLatin1Char('\n') + raw.styleName();
  if (const auto it = known.constFind(key); it != known.constEnd()) return *it;
  // Glyphs such as spaces may have no picture, so up to eight are tried before giving up.
  for (qsizetype k = 0; k < glyphs.size() && k < 8; ++k) {
    const QImage picture = raw.alphaMapForGlyph(glyphs[k], QRawFont::PixelAntialiasing);
    if (picture.isNull()) continue;
    const bool colour = picture.format() == QImage::Format_ARGB32_Premultiplied ||
                        picture.format() == QImage::Format_ARGB32;
    known.insert(key, colour);
    return colour;
  }
  // This answer is not stored: a run of spaces alone must not settle the font as plain, and a
  // later run with visible glyphs can still decide.
  return false;  // nothing drawn yet to tell by
}

}  // namespace

QList<GlyphRun> glyph_runs(const QTextLayout& layout) {
  QList<GlyphRun> out;
  // Each run is taken by value because its line flags are cleared. decoration_bars supplies
  // underlines and strike-outs separately, and leaving the flags on would draw them twice.
  for (QGlyphRun run : layout.glyphRuns()) {
    run.setUnderline(false);
    run.setOverline(false);
    run.setStrikeOut(false);
    GlyphRun g{run, false, 0};
    const QRawFont raw = run.rawFont();
    const QList<quint32> glyphs = run.glyphIndexes();
    g.colour = colour_font(raw, glyphs);
    std::vector<QPointF> advances(std::size_t(glyphs.size()));
    // The largest advance in the run serves as a common bound for all its glyphs in reaches; it
    // stays 0 when the advances cannot be read.
    if (!glyphs.isEmpty() &&
        raw.advancesForGlyphIndexes(glyphs.constData(), advances.data(), int(glyphs.size())))
      for (const QPointF& a : advances) g.widest = std::max(g.widest, std::fabs(a.x()));
    out.append(g);
  }
  return out;
}

bool has_colour(const QList<GlyphRun>& runs) {
  return std::any_of(runs.begin(), runs.end(), [](const GlyphRun& r) { return r.colour; });
}

namespace {

// Whether a glyph of `run` at `x` has its advance within reach of [x0, x1].
bool reaches(const GlyphRun& run, double x, double x0, double x1) {
  // x is in line coordinates, before the origin is added. Using the run's widest advance may keep
  // a glyph just outside but does not lose one inside: with widest 10 and x0 100, a glyph at 95 is
  // kept even if its own advance is 3.
  return x <= x1 && x + run.widest >= x0;
}

// The glyphs of `run` whose advances reach [x0, x1], as a run of their own.
QGlyphRun glyphs_within(const GlyphRun& r, double x0, double x1) {
  const QGlyphRun& run = r.run;
  const QList<quint32> glyphs = run.glyphIndexes();
  const QList<QPointF> positions = run.positions();
  QList<quint32> g;
  QList<QPointF> p;
  for (qsizetype k = 0; k < glyphs.size() && k < positions.size(); ++k) {
    if (!reaches(r, positions[k].x(), x0, x1)) continue;
    g.append(glyphs[k]);
    p.append(positions[k]);
  }
  QGlyphRun out;
  // With nothing in reach the result has no glyphs, which callers test before drawing. Otherwise
  // the positions stay as they were, so the part draws at the same origin as the whole run.
  if (g.isEmpty()) return out;
  out.setRawFont(run.rawFont());
  out.setGlyphIndexes(g);
  out.setPositions(p);
  return out;
}

// The underlines and strike-out of a laid-out line, in line coordinates.
QList<QRectF> decoration_bars(const QTextLayout& layout, const TextLine& line,
                              const QFont& font) {
  QList<QRectF> bars;
  const QTextLine tl = layout.lineAt(0);
  const QFontMetricsF fm(font);
  // The line sits at y 0, so its ascent is also the y of its baseline. Underlines are measured
  // down from there and the strike-out up.
  const double baseline = tl.ascent();
  const double thickness = std::max(1.0, fm.lineWidth());
  auto bar = [&](double b0, double b1, double y) { bars.append(QRectF(b0, y, b1 - b0, thickness)); };
  for (const auto& [start, len] : line.underlined)
    bar(tl.cursorToX(start), tl.cursorToX(start + len), baseline + fm.underlinePos());
  if (font.underline()) bar(0, tl.naturalTextWidth(), baseline + fm.underlinePos());
  if (font.strikeOut()) bar(0, tl.naturalTextWidth(), baseline - fm.strikeOutPos());
  return bars;
}

// Colour glyphs painted with `paint`'s origin at the image's top left, then made either
// fully transparent or opaque.
template <class Paint>
QImage colour_pixels(const QRect& area, const QRgb* shape_colour, Paint paint) {
  // A negative size is raised to 0, and an empty or failed image comes back null before anything
  // paints on it.
  QImage image(area.size().expandedTo(QSize(0, 0)), QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return image;
  image.fill(0);
  {
    // The inner scope ends the painter before the loop below edits the same pixels directly.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.translate(-area.topLeft());
    paint(p);
  }
  for (int y = 0; y < image.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = row[x];
      // Below the threshold a pixel vanishes; otherwise it becomes opaque. The colour is
      // unpremultiplied first, or soft edges would turn dark: half-transparent red stored as
      // 0x80800000 becomes 0xFFFF0000 if it passes.
      if (qAlpha(c) < kColourGlyphOpacity)
        row[x] = 0;
      else
        row[x] = shape_colour ? (*shape_colour | 0xFF000000u) : (qUnpremultiply(c) | 0xFF000000u);
    }
  }
  return image;
}

// The outline of the pixels a colour glyph covers at `position`.
QPainterPath colour_glyph_outline(const QRawFont& raw, quint32 glyph, QPointF position) {
  // Room for any glyph picture: a few ems around the pen position.
  const double em = raw.pixelSize() + 2;
  // The area reaches two ems left, three right, and two above and below the pen position. At pixel
  // size 16, em is 18 and the area about 90 by 72 pixels.
  const QRect area =
      QRectF(position.x() - 2 * em, position.y() - 2 * em, 5 * em, 4 * em).toAlignedRect();
  QGlyphRun one;
  one.setRawFont(raw);
  one.setGlyphIndexes({glyph});
  one.setPositions({position});
  const QImage pixels =
      colour_pixels(area, nullptr, [&](QPainter& p) { p.drawGlyphRun(QPointF(0, 0), one); });
  QRegion covered;
  for (int y = 0; y < pixels.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
    // The inner loops move x, each pass skipping a gap and then taking one covered stretch. A row
    // "..##.#" adds a rectangle at 2 of width 2 and one at 5 of width 1.
    for (int x = 0; x < pixels.width();) {
      while (x < pixels.width() && !qAlpha(row[x])) ++x;
      const int x0 = x;
      while (x < pixels.width() && qAlpha(row[x])) ++x;
      if (x > x0) covered += QRect(area.left() + x0, area.top() + y, x - x0, 1);
    }
  }
  QPainterPath path;
  if (covered.isEmpty()) return path;
  path.addRegion(covered);
  // Simplifying merges the one-pixel-high rectangles, so a stroke follows the shape's edge and not
  // the seams between rows.
  return path.simplified();
}

}  // namespace

// Paints only the colour runs, the counterpart of draw_plain_glyphs. origin and area share one
// coordinate system, while x0 and x1 are measured along the line.
QImage colour_glyph_pixels(const QList<GlyphRun>& runs, QPointF origin, const QRect& area,
                           double x0, double x1, const QRgb* shape_colour) {
  return colour_pixels(area, shape_colour, [&](QPainter& p) {
    for (const GlyphRun& r : runs) {
      if (!r.colour) continue;
      const QGlyphRun within = glyphs_within(r, x0, x1);
      if (!within.glyphIndexes().isEmpty()) p.drawGlyphRun(origin, within);
    }
  });
}

// Adds every glyph in reach, plain or colour, as a shape moved to origin. The decoration bars are
// added for the whole line whatever x0 and x1 are.
void add_outlines(QPainterPath& path, const QTextLayout& layout, const TextLine& line,
                  const QList<GlyphRun>& runs, const QFont& font, QPointF origin, double x0,
                  double x1) {
  for (const GlyphRun& r : runs) {
    const QRawFont raw = r.run.rawFont();
    const QList<quint32> glyphs = r.run.glyphIndexes();
    const QList<QPointF> positions = r.run.positions();
    for (qsizetype k = 0; k < glyphs.size() && k < positions.size(); ++k) {
      if (!reaches(r, positions[k].x(), x0, x1)) continue;
      if (r.colour)
        path.addPath(colour_glyph_outline(raw, glyphs[k], origin + positions[k]));
      else
        path.addPath(raw.pathForGlyph(glyphs[k]).translated(origin + positions[k]));
    }
  }
  for (const QRectF& bar : decoration_bars(layout, line, font))
    path.addRect(bar.translated(origin));
}

void draw_plain_glyphs(QPainter& painter, const TextLine& line, const QTextLayout& layout,
                       const QList<GlyphRun>& runs, const QFont& font, QPointF origin,
                       double x0, double x1) {
  for (const GlyphRun& r : runs) {
    if (r.colour) continue;
    const QGlyphRun within = glyphs_within(r, x0, x1);
    if (!within.glyphIndexes().isEmpty()) painter.drawGlyphRun(origin, within);
  }
  // Bars take the pen's brush so that they match the glyphs. They cover the whole line, including
  // stretches under colour glyphs, which the caller paints afterwards.
  const QBrush ink = painter.pen().brush();
  for (const QRectF& bar : decoration_bars(layout, line, font))
    painter.fillRect(bar.translated(origin), ink);
}

}  // namespace text_rules

using namespace text_rules;

QFont drawing_font(const FontSpec& spec) {
  QFont font;
  set_font_family(font, spec.name);
  // A pixel size keeps the result independent of the screen's resolution: 8.25 points gives 8.25 x
  // 96 / 72 = 11 pixels.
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

void draw_text(Surface& s, const QString& text, const QRect& rect, int format,
               GlyphColours colours) {
  s.touch(QRect());
  if (text.isEmpty() || rect.isEmpty()) return;
  const bool recording = s.path_open();
  // The clip is not tested while recording, since it applies when stroke_path draws the outlines.
  if (!recording && (rect & s.clip_rect()).isEmpty()) return;

  // Text is laid out for the surface's image (a null image has no metrics to offer).
  const QImage& pixels = s.plain() ? s.plain_sample() : s.image();
  const QPaintDevice* device = pixels.isNull() ? nullptr : &pixels;
  const QFont font = drawing_font(s.pen.font);
  const int pitch = QFontMetrics(font, device).height();

  QPainter painter;
  if (!recording) {
    // Only the drawing case asks for the image, as recording must write no pixel. The rectangle is
    // not empty here, thanks to the test above.
    painter.begin(&s.image_for_write(rect & s.clip_rect()));
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    // The painter is held to the same rectangle just announced; glyphs that overhang it would
    // otherwise change pixels the observer had no chance to keep.
    painter.setClipRect(rect & s.clip_rect());
    painter.setPen(QColor::fromRgb(resolve(s.pen.fore_colour)));
  } else {
    s.add_path_clip(rect);
  }

  const QList<TextLine> lines = split_text(text);
  for (int i = 0; i < int(lines.size()); ++i) {
    // Computed in 64 bits, since a text with very many lines could overflow an int. As top comes
    // from the index, empty lines still take up their height when skipped.
    const std::int64_t top = std::int64_t(rect.top()) + std::int64_t(i) * pitch;
    if (top > rect.bottom()) break;
    const TextLine& line = lines[i];
    if (line.text.isEmpty()) continue;
    QTextLayout layout(line.text, font, device);
    lay_out(layout, line);
    const double width = layout.lineAt(0).naturalTextWidth();
    double x = rect.left();
    // Bit 1 is tested first, so 3 centres as well. In a rectangle 100 wide, text 41 wide shifts by
    // 29.5, rounded to 30, and text 43 wide by 28.5, rounded to 28. Text wider than the rectangle
    // gets a negative shift.
    if (format & 1)
      x += round_half_even((rect.width() - width) / 2);
    else if (format & 2)
      x += round_half_even(rect.width() - width);
    const QPointF origin(x, double(top));
    const QList<GlyphRun> runs = glyph_runs(layout);
    if (recording) {
      add_outlines(s.recording_path(), layout, line, runs, font, origin);
      continue;
    }
    draw_plain_glyphs(painter, line, layout, runs, font, origin);
    if (!has_colour(runs)) continue;
    // Colour glyphs over the line's band of the rectangle, in their own colours or, as
    // shapes, in the fore colour.
    const std::int64_t em = font.pixelSize() + 2;
    const QRect area = rect & s.clip_rect();
    // The band allows two ems above and below the line for tall glyphs, yet keeps the temporary
    // image smaller than a large rectangle would need. At 11 pixels, em is 13 and the band starts
    // 26 above top, unless the clip cuts it.
    const std::int64_t band_top = std::max<std::int64_t>(area.top(), top - 2 * em);
    const std::int64_t band_bottom = std::min<std::int64_t>(area.bottom(), top + pitch + 2 * em);
    if (band_top > band_bottom) continue;
    const QRect band(QPoint(area.left(), int(band_top)), QPoint(area.right(), int(band_bottom)));
    const QRgb shape = resolve(s.pen.fore_colour);
    painter.drawImage(band.topLeft(),
                      colour_glyph_pixels(runs, origin, band, -std::numeric_limits<double>::infinity(),
                                          std::numeric_limits<double>::infinity(),
                                          colours == GlyphColours::own ? nullptr : &shape));
  }
}

// Discards earlier outlines and their clip before opening, so that only text drawn from now on is
// stroked.
void begin_path(Surface& s) {
  s.clear_path();
  s.set_path_open(true);
}

// The outlines stay recorded until stroke_path uses them or begin_path drops them.
void end_path(Surface& s) { s.set_path_open(false); }

// Also closes a path that is still open, and clears it on both ways out, so recorded outlines are
// stroked at most once.
void stroke_path(Surface& s) {
  s.set_path_open(false);
  s.touch(QRect());
  const QPainterPath& path = s.recording_path();
  const int w = clamp_draw_width(s.pen.draw_width);
  if (path.isEmpty()) {
    s.clear_path();
    return;
  }
  // The margin of w + 1 exceeds the half width the pen reaches beyond the outline, leaving room
  // for rounding: a pen of 3 widens the box by 4 on each side.
  const QRect reach = path.boundingRect().adjusted(-w - 1, -w - 1, w + 1, w + 1).toAlignedRect();
  const bool limited = !s.path_clip().isEmpty();
  // Without a text limit, reach is intersected with itself, which changes nothing.
  Coverage c(reach & s.clip_rect() & (limited ? s.path_clip().boundingRect() : reach));
  if (!c.empty()) {
    QPainter p(&c.mask());
    p.setRenderHint(QPainter::Antialiasing, false);
    p.translate(-c.area().topLeft());
    // Set after the translation, so the region is read in surface coordinates like the path.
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
    // The painter must finish with the mask before apply_coverage reads it. Going through a mask
    // lets overlapping outlines meet the draw mode once per pixel, which matters for modes such as
    // invert.
    p.end();
    apply_coverage(s.image_for_write(c.area()), c, resolve(s.pen.fore_colour), 0, s.pen.draw_mode);
  }
  s.clear_path();
}

}  // namespace zorvek
