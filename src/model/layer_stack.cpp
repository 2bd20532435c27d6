#include "model/layer_stack.h"

namespace zorvek {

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
