#include "text/draw_text_model.h"

#include <cmath>

#include "platform/geometry.h"
#include "platform/numbers.h"
#include "platform/prepared_text.h"

namespace zorvek {

namespace {

constexpr int kExtrusionSteps = 50;

// One routine's drawing: the text is laid out once and every copy is placed by its own
// rectangle, exactly as drawing it afresh would place it.
class TextCopies {
 public:
  TextCopies(Surface& s, const Frame& frame, const TextJob& job)
      : s_(s), frame_(frame), job_(job), text_(job.text, s.pen.font, s.plain() ? s.plain_sample() : s.image()) {}

  // Solid glyphs at the offset in colour c, which becomes the fore colour. Colour glyphs
  // keep their own colours on the face and are shapes in c everywhere else.
  void glyphs(double ox, double oy, Colour c, bool face) {
    s_.pen.fore_colour = c;
    if (const std::optional<QRect> r = text_copy_rect(job_, frame_, ox, oy))
      text_.draw(s_, *r, job_.format, c, face ? GlyphColours::own : GlyphColours::shape);
  }
  // Glyph outlines at the offset, stroked with the surface's pen in colour c.
  void outline(double ox, double oy, Colour c) {
    s_.pen.fore_colour = c;
    if (const std::optional<QRect> r = text_copy_rect(job_, frame_, ox, oy))
      text_.stroke(s_, *r, job_.format);
  }
  Colour fore() const { return s_.pen.fore_colour; }

 private:
  Surface& s_;
  const Frame& frame_;
  const TextJob& job_;
  PreparedText text_;
};

// For an offset of 5, i = 1 gives 0.5 and i = 50 gives 25, five times the offset entered.
double step(double d, int i) { return d * i / 10; }

}  // namespace

std::optional<QRect> text_copy_rect(const TextJob& job, const Frame& frame, double ox, double oy) {
  const float sx = float(job.canvas.width()) / frame.width;
  const float sy = float(job.canvas.height()) / frame.height;
  const float x0 = sx * (job.box.left - frame.left);
  const float y0 = sy * (job.box.top - frame.top);
  const float right = sx * (job.box.left + job.box.width - frame.left);
  const float bottom = sy * (job.box.top + job.box.height - frame.top);
  const double edges[4] = {round_half_even(double(x0) + ox), round_half_even(double(y0) + oy),
                           round_half_even(double(right)), round_half_even(double(bottom))};
  for (double e : edges)
    if (!std::isfinite(e) || std::fabs(e) > double(kPixelCoordLimit)) return std::nullopt;
  // The edges are those of the platform's rectangle record: right and bottom exclusive.
  return QRect(QPoint(int(edges[0]), int(edges[1])), QPoint(int(edges[2]) - 1, int(edges[3]) - 1));
}

void draw_text_2d(Surface& s, const Frame& frame, const TextJob& job) {
  if (!job.text_tool) return;
  TextCopies t(s, frame, job);
  t.glyphs(0, 0, t.fore(), true);
}

void draw_text_shadow(Surface& s, const Frame& frame, const TextJob& job) {
  if (!job.text_tool) return;
  TextCopies t(s, frame, job);
  t.glyphs(0, 0, job.back, false);
  t.glyphs(job.dx + 1, job.dy + 1, job.fore, true);
}

void draw_text_3d(Surface& s, const Frame& frame, const TextJob& job) {
  if (!job.text_tool) return;
  TextCopies t(s, frame, job);
  for (int i = 1; i <= kExtrusionSteps; ++i) {
    const double ox = step(job.dx, i), oy = step(job.dy, i);
    t.glyphs(ox, oy, job.back, false);
    if (i == kExtrusionSteps) t.glyphs(ox, oy, job.fore, true);
  }
}

void draw_text_2d_hollow(Surface& s, const Frame& frame, const TextJob& job) {
  if (!job.text_tool) return;
  TextCopies t(s, frame, job);
  t.outline(0, 0, t.fore());
  if (job.fill) t.glyphs(0, 0, job.fill_colour, true);
}

void draw_text_shadow_hollow(Surface& s, const Frame& frame, const TextJob& job) {
  if (!job.text_tool) return;
  TextCopies t(s, frame, job);
  t.outline(0, 0, job.back);
  if (job.fill) t.glyphs(0, 0, job.fill_colour, false);
  t.outline(job.dx + 1, job.dy + 1, job.fore);
  if (job.fill) t.glyphs(job.dx + 1, job.dy + 1, job.fill_colour, true);
}

void draw_text_3d_hollow(Surface& s, const Frame& frame, const TextJob& job) {
  if (!job.text_tool) return;
  TextCopies t(s, frame, job);
  for (int i = 1; i <= kExtrusionSteps; ++i) {
    const double ox = step(job.dx, i), oy = step(job.dy, i);
    t.outline(ox, oy, job.back);
    if (i == kExtrusionSteps) {
      t.outline(ox, oy, job.fore);
      if (job.fill) t.glyphs(ox, oy, job.fill_colour, true);
    }
  }
}

void draw_text_model(Surface& s, const Frame& frame, const TextJob& job,
                     const TextModelChoice& choice) {
  // Separate tests, not a chain: a choice with two options set draws both, the later over the
  // earlier.
  if (choice.text_3d) (choice.hollow ? draw_text_3d_hollow : draw_text_3d)(s, frame, job);
  if (choice.text_2d) (choice.hollow ? draw_text_2d_hollow : draw_text_2d)(s, frame, job);
  if (choice.shadow) (choice.hollow ? draw_text_shadow_hollow : draw_text_shadow)(s, frame, job);
}

}  // namespace zorvek
