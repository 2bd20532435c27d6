/*
 * Compares the layer stack with a snapshot from the last compose and redraws one rectangle of the
 * canvas. compose() gathers the changes of all slots into that rectangle, has compose_canvas()
 * draw it, and then stores the new snapshot. The rectangle is a bounding box, so two small changes
 * far apart also redraw what lies between them.
 */
#include "model/canvas_composer.h"

#include <algorithm>

#include "platform/geometry.h"
#include "model/compositor.h"

namespace zorvek {

namespace {

// C++ division truncates towards zero: -3 / 8 gives 0, and the correction makes it -1.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {  // b > 0
  std::int64_t q = a / b;
  if (a % b != 0 && a < 0) --q;
  return q;
}

// Destination indices i in [0, dlen) whose centre-rule sample floor((2i+1) slen / 2dlen)
// lies in [first, last]: i from ceil((2 first dlen - slen) / 2 slen) to
// floor((2 (last+1) dlen - slen - 1) / 2 slen), widened by one on each side.
void span(std::int64_t first, std::int64_t last, std::int64_t slen, std::int64_t dlen,
          std::int64_t& lo, std::int64_t& hi) {
  // Example: slen 4, dlen 8, changed pixel 1. lo = floor(12 / 8) - 1 = 0 and hi = floor(27 / 8) +
  // 1 = 4, around the exact range 2 to 3.
  lo = floor_div(2 * first * dlen - slen, 2 * slen) - 1;
  hi = floor_div(2 * (last + 1) * dlen - slen - 1, 2 * slen) + 1;
  lo = std::max<std::int64_t>(lo, 0);
  hi = std::min<std::int64_t>(hi, dlen - 1);
}

}  // namespace

QRect CanvasComposer::canvas_rect_of(const QRect& changed, QSize bitmap, const QRect& frame) {
  const QRect c = changed & QRect(QPoint(0, 0), bitmap);
  if (c.isEmpty() || frame.isEmpty()) return QRect();
  std::int64_t x0, x1, y0, y1;
  span(c.left(), c.right(), bitmap.width(), frame.width(), x0, x1);
  span(c.top(), c.bottom(), bitmap.height(), frame.height(), y0, y1);
  if (x0 > x1 || y0 > y1) return QRect();
  return QRect(QPoint(int(frame.left() + x0), int(frame.top() + y0)),
               QPoint(int(frame.left() + x1), int(frame.top() + y1)));
}

// The frame is stored in pixels, so a move that rounds to the same rectangle counts as no change.
CanvasComposer::SlotState CanvasComposer::state_of(const LayerSlot& slot) {
  SlotState s;
  s.frame = pixel_rect(slot.frame.left, slot.frame.top, slot.frame.width, slot.frame.height);
  s.bitmap = slot.bitmap.area();
  s.preview = slot.preview;
  s.transparent = slot.transparent;
  s.key = slot.key;
  s.opacity = slot.opacity;
  return s;
}

QRect CanvasComposer::drawn_rect(const SlotState& s) {
  if (s.preview != 1 || s.bitmap.isEmpty()) return QRect();
  return s.frame;
}

QRect CanvasComposer::compose(LayerStack& stack) {
  Surface& canvas = stack.canvas;
  const qint64 background_key = stack.background.isNull() ? 0 : stack.background.cacheKey();
  // A canvas with a picture of its own is composed in full every time; the comparison with
  // canvas_picture_ also catches the first compose after that picture went away.
  const bool whole = !valid_ || canvas.area() != canvas_size_ ||
                     canvas.back_colour() != back_colour_ ||
                     canvas.generation() != canvas_generation_ ||
                     background_key != background_key_ ||
                     canvas.has_picture() != canvas_picture_ || canvas.has_picture();

  QRect redraw;
  std::array<SlotState, LayerStack::kSlots> now;
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    LayerSlot& slot = stack.slot(k);
    const std::size_t i = std::size_t(k - 1);
    now[i] = state_of(slot);
    // Taken from every slot, shown or not, so nothing stale is left for later.
    const QRect changed = slot.bitmap.take_changed();
    if (whole) continue;
    if (!(now[i] == slots_[i])) {
      // The old place must be redrawn too, to uncover what lay beneath the slot.
      redraw |= drawn_rect(slots_[i]);
      redraw |= drawn_rect(now[i]);
    } else if (now[i].preview == 1) {
      redraw |= canvas_rect_of(changed, now[i].bitmap, now[i].frame);
    }
  }

  QRect done;
  if (whole) {
    compose_canvas(stack);
    done = canvas.image().rect();
  } else {
    done = redraw & canvas.image().rect();
    if (!done.isEmpty()) compose_canvas(stack, done);
  }
  canvas.take_changed();
  valid_ = true;
  canvas_size_ = canvas.area();
  back_colour_ = canvas.back_colour();
  // Taken after the drawing, so the composer's own write does not look like a foreign one next
  // time.
  canvas_generation_ = canvas.generation();
  background_key_ = background_key;
  canvas_picture_ = canvas.has_picture();
  slots_ = now;
  return done;
}

}  // namespace zorvek
