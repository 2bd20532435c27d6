#pragma once
// Keeps the canvas equal to a full compose of the layer stack while redrawing only what
// changed. It remembers what the canvas was last composed from; on the next compose it
// redraws the canvas pixels that sample changed bitmap pixels (each drawing operation
// reports the rectangle it wrote) and, for a slot whose frame, flags, opacity or key
// changed, its old and new frame rectangles. Anything that touches the whole canvas
// (its size or back colour, the background, a write to the canvas itself) composes in
// full.
#include <QImage>
#include <QRect>
#include <QSize>
#include <array>
#include <cstdint>

#include "model/layer_stack.h"

namespace zorvek {

class CanvasComposer {
 public:
  // Brings the canvas up to date; returns the canvas rectangle (drawing-area pixels)
  // that was redrawn, empty when nothing had changed.
  QRect compose(LayerStack& stack);
  // The next compose redraws the whole canvas.
  void invalidate() { valid_ = false; }

  // Canvas pixels whose samples come from bitmap rectangle `changed` of a slot drawn
  // into `frame` (a little generous at the edges; clipped to the frame).
  static QRect canvas_rect_of(const QRect& changed, QSize bitmap, const QRect& frame);

 private:
  struct SlotState {
    QRect frame;  // in pixels, as the compositor draws it
    QSize bitmap;
    int preview = 0;
    int transparent = 0;
    Colour key = 0;
    int opacity = 0;
    bool operator==(const SlotState&) const = default;
  };
  static SlotState state_of(const LayerSlot& slot);
  // Where slot `s` draws, or nothing when it is not drawn.
  static QRect drawn_rect(const SlotState& s);

  bool valid_ = false;
  QSize canvas_size_;
  Colour back_colour_ = 0;
  std::uint64_t canvas_generation_ = 0;
  qint64 background_key_ = 0;
  bool canvas_picture_ = false;
  std::array<SlotState, LayerStack::kSlots> slots_{};
};

}  // namespace zorvek
