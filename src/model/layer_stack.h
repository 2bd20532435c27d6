#pragma once
// The picture being edited: the canvas, one background picture and five fixed layer
// slots. The canvas holds no drawing of its own; compose_canvas rebuilds it.
#include <QImage>
#include <array>

#include "platform/colour.h"
#include "platform/surface.h"

namespace zorvek {

// A layer frame on the canvas, in canvas pixels, single precision.
struct Frame {
  float left = 0;
  float top = 0;
  float width = 0;
  float height = 0;
  bool operator==(const Frame&) const = default;
};

// Top left corner of a frame's resize handle, in canvas pixels, single precision. It is
// kept apart from the frame: a move seats it 10 pixels in from the frame's right edge, a
// resize leaves it 9 in.
struct Handle {
  float left = 0;
  float top = 0;
  bool operator==(const Handle&) const = default;
};

struct LayerSlot {
  Surface bitmap;      // what the tools draw into (sunken border); plain until drawn on
  QImage source;       // picture last opened into the layer; null when none
  Frame frame;         // where and how large the bitmap is shown
  Handle handle;       // the frame's resize handle
  int preview = 0;     // 1: drawn by the compositor
  int transparent = 0; // not 0: keyed by `key`, otherwise blended at `opacity`
  Colour key = kCaptionText;
  int opacity = 255;   // 0..255
};

// What a layer holds beside its pixels and pictures: what the history and the recovery
// record keep of each layer.
struct SlotSettings {
  Frame frame;
  Handle handle;
  int preview = 0;
  int transparent = 0;
  Colour key = 0;
  int opacity = 0;
  Colour back_colour = 0;  // the bitmap's
  bool operator==(const SlotSettings&) const = default;
};

SlotSettings settings_of(const LayerSlot& slot);
void apply_settings(LayerSlot& slot, const SlotSettings& s);

struct LayerStack {
  static constexpr int kSlots = 5;

  LayerStack();

  // The canvas (flat border, back colour system window background).
  Surface canvas;
  // Background picture; null while none was opened. Its holder's outer size is its
  // size + 2 in each direction.
  QImage background;
  std::array<LayerSlot, kSlots> layer_slots;  // not "slots": that is a Qt keyword

  // k = 1..5; any other k throws std::out_of_range instead of reaching past the slots.
  LayerSlot& slot(int k) { return layer_slots.at(std::size_t(k) - 1); }
  const LayerSlot& slot(int k) const { return layer_slots.at(std::size_t(k) - 1); }
};

}  // namespace zorvek
