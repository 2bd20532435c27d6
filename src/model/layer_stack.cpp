/*
 * Sets up a layer stack that holds no picture yet, and copies a slot's settings out and back as
 * one value without touching its pixels or source picture.
 */
#include "model/layer_stack.h"

namespace zorvek {

SlotSettings settings_of(const LayerSlot& slot) {
  // The initialiser is positional, so its values must stay in the order in which SlotSettings
  // declares its members.
  return {slot.frame,    slot.handle,  slot.preview,           slot.transparent,
          slot.key,      slot.opacity, slot.bitmap.back_colour()};
}

void apply_settings(LayerSlot& slot, const SlotSettings& s) {
  slot.frame = s.frame;
  slot.handle = s.handle;
  slot.preview = s.preview;
  slot.transparent = s.transparent;
  slot.key = s.key;
  slot.opacity = s.opacity;
  slot.bitmap.set_back_colour(s.back_colour);
}

LayerStack::LayerStack() : canvas(QSize(), BorderKind::flat, kWindowBackground) {
  canvas.pen.fill_style = 0;
  for (int k = 1; k <= kSlots; ++k) {
    LayerSlot& s = slot(k);
    s.bitmap = Surface(QSize(), BorderKind::sunken, k == 1 ? Colour(0x00FFFFFF) : kCaptionText);
    s.bitmap.pen.font.size_points = 10;
    // A layer holds no pixels until it is first drawn on.
    s.bitmap.make_plain();
    s.preview = k == 1 ? 1 : 0;
  }
}

}  // namespace zorvek
