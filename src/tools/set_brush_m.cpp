#include "tools/set_brush_m.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/blit.h"
#include "platform/numbers.h"

namespace zorvek {

namespace {

// Clears `s` in the tint (its picture, if any, shows again over it) and makes the tint
// its pen, as setting the back and then the fore colour does.
void clear_in_tint(Surface& s, Colour tint) {
  s.set_back_colour(tint);
  s.cls();
  s.pen.fore_colour = tint;
}

// The solid box from (0, 0) to the outer corner, in the surface's mix mode.
void box_over_all(Surface& s, Colour tint) {
  const QSize outer = s.outer_size();
  s.box_fill(QPointF(0, 0), QPointF(outer.width(), outer.height()), tint);
}

int outline_side(double v) { return round_to_int(std::fabs(v), 0, kMaxBrushOutline); }

}  // namespace

Colour brush_tint(int red, int green, int blue) {
  return Colour(red) + 256u * Colour(green) + 65536u * Colour(blue);
}

void build_tinted_brush(Surface& tinted, Colour tint) {
  clear_in_tint(tinted, tint);
  box_over_all(tinted, tint);
}

void paint_brush_preview(Surface& preview, const QImage& picture, QSize holder_outer) {
  const QSize outer = preview.outer_size();
  preview.paint_picture(picture, 1, 1, outer.width(), outer.height(), 0, 0,
                        holder_outer.width(), holder_outer.height());
}

void build_brush_preview(Surface& preview, const QImage& picture, QSize holder_outer,
                         Colour tint) {
  clear_in_tint(preview, tint);
  paint_brush_preview(preview, picture, holder_outer);
  box_over_all(preview, tint);
}

WideRect brush_stamp_rect(LayerPoint p, const QString& width_text, const QString& height_text) {
  const double w = std::min(std::fabs(leading_number(width_text)), kMaxStampSide);
  const double h = std::min(std::fabs(leading_number(height_text)), kMaxStampSide);
  const double left = round_half_even(double(p.x) - w / 2);
  const double top = round_half_even(double(p.y) - h / 2);
  // A point beyond 2^52 lies so far from every bitmap that even the largest stamp
  // misses them all; so do a NaN and an infinity.
  constexpr double kFar = 4503599627370496.0;  // 2^52
  if (!(std::fabs(left) <= kFar && std::fabs(top) <= kFar)) return WideRect{};
  return WideRect{std::int64_t(left), std::int64_t(top), std::int64_t(round_half_even(w)),
                  std::int64_t(round_half_even(h))};
}

void stamp_brush(LayerPoint p, Surface& bitmap, const Surface& tinted,
                 const QString& width_text, const QString& height_text) {
  const WideRect d = brush_stamp_rect(p, width_text, height_text);
  if (d.width <= 0 || d.height <= 0) return;
  transparent_blt(bitmap, d, tinted, QRect(QPoint(0, 0), tinted.area()), 0);
}

std::optional<QSize> brush_outline_size(const QString& width_text, const QString& height_text,
                                        std::optional<DisplayScale> scale) {
  if (!scale) return std::nullopt;
  return QSize(outline_side(leading_number(width_text) / double(scale->sx)),
               outline_side(leading_number(height_text) / double(scale->sy)));
}

}  // namespace zorvek
