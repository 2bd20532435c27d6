#include "tools/stamp.h"

#include <QPoint>
#include <QPointF>
#include <QSize>

#include "platform/numbers.h"
#include "platform/surface.h"

namespace zorvek {

double SeededRandom::next() {
  constexpr double kScale = 1.0 / double(1u << 24);
  // The shift keeps the top 24 of 32 bits: 0x80000000 becomes 8388608, giving 0.5.
  return double(engine_() >> 8) * kScale;
}

std::optional<Colour> stamp_shape(LayerPoint p, Surface& bitmap, const StampInputs& in) {
  if (!in.tool) return std::nullopt;
  // Huge or infinite sizes are safe: the surface saturates coordinates and limits its
  // work to the pixels inside its clip.
  const double x = p.x, y = p.y;
  const Colour c = in.colour;
  switch (*in.tool) {
    case Tool::circle:
      bitmap.circle(QPointF(x, y), leading_number(in.radius), c);
      break;
    case Tool::box: {
      const double w = leading_number(in.width_c), h = leading_number(in.height_c);
      const QPointF a(x - w, y - h), b(x + w, y + h);
      if (in.fill)
        bitmap.box_fill(a, b, c);
      else
        bitmap.box(a, b, c);
      break;
    }
    case Tool::ellipse: {
      const double w = leading_number(in.width_c), h = leading_number(in.height_c);
      bitmap.pen.fore_colour = c;
      bitmap.pen.fill_colour = c;
      bitmap.pen.fill_style = in.fill ? 0 : 1;
      ellipse(bitmap, round_to_int(x - w), round_to_int(y - h), round_to_int(x + w),
              round_to_int(y + h));
      break;
    }
    case Tool::spray:
      bitmap.pen.fore_colour = c;
      if (!in.random) break;
      for (int i = 0; i < kSprayDots; ++i) {
        const double r1 = in.random->next();
        const double r2 = in.random->next();
        bitmap.pset(QPointF(x + kSprayReach * r1, y + kSprayReach * r2));
      }
      break;
    case Tool::colour_pick:
      return bitmap.pixel(QPoint(round_to_int(x), round_to_int(y)));
    case Tool::fill: {
      // A mode that does not read the layer rewrites every pixel: a new image takes the
      // old one's place, so a history keeps the old one whole instead of tile by tile.
      // A plain layer is written over in place: the history keeps its blank tiles,
      // compressed, instead of a blank image.
      const int mode = bitmap.pen.draw_mode;
      if (!bitmap.plain() && (mode == kDrawModeBlack || mode == kDrawModeNotCopyPen || mode == kDrawModeCopy ||
          mode == kDrawModeWhite)) {
        QImage next(bitmap.area(), QImage::Format_RGB32);
        if (!next.isNull()) {
          next.fill(0u);
          bitmap.replace_image(std::move(next));
        }
      }
      const QSize outer = bitmap.outer_size();
      bitmap.box_fill(QPointF(0, 0),
                      QPointF(outer.width() * kLayoutUnitsPerPixel,
                              outer.height() * kLayoutUnitsPerPixel),
                      c);
      break;
    }
    default:
      break;
  }
  return std::nullopt;
}

StampInputs stamp_inputs(const ToolState& state) {
  StampInputs in;
  in.tool = state.tool();
  in.colour = state.fore();
  in.radius = state.pen().radius;
  in.width_c = state.pen().width;
  in.height_c = state.pen().height;
  in.fill = state.pen().fill;
  return in;
}

}  // namespace zorvek
