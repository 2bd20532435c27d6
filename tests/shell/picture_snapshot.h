#pragma once
// What undo and redo must give back, copied out of a running workspace: the whole picture
// (every layer bitmap and source picture, the background, every slot's frame, handle and
// settings, the canvas size and back colour) and what the controls show of it (the layers
// panel's check boxes, sliders and key buttons; the canvas window's size, its status row
// and the frame labels). The canvas's own pixels are not the picture: they are checked
// against a full compose instead.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <array>
#include <cstring>
#include <gtest/gtest.h>

#include "layers/layers_panel.h"
#include "model/compositor.h"
#include "model/layer_stack.h"
#include "platform/blit.h"
#include "shell/canvas_window.h"
#include "shell/workspace.h"
#include "support/same_image.h"

namespace zorvek::testing {

struct SlotPicture {
  QImage bitmap, source, picture;
  Colour back = 0;
  Frame frame;
  Handle handle;
  int preview = 0, transparent = 0, opacity = 0;
  Colour key = 0;
};

struct SlotControls {
  bool preview = false, transparent = false;
  int opacity = 0;
  Colour key = 0;
  QRect frame_label;
  QPoint handle_label;
  bool operator==(const SlotControls&) const = default;
};

struct PictureSnapshot {
  QSize canvas;
  Colour canvas_back = 0;
  QImage background;
  std::array<SlotPicture, LayerStack::kSlots> layers;
  // The controls.
  std::array<SlotControls, LayerStack::kSlots> controls;
  QSize canvas_window;  // outer size
  QSize paint_bord;
  QPoint x_y, layer_c, resize;
};

inline PictureSnapshot take_snapshot(Workspace& ws) {
  PictureSnapshot s;
  const LayerStack& stack = ws.stack();
  s.canvas = stack.canvas.area();
  s.canvas_back = stack.canvas.back_colour();
  s.background = stack.background.copy();
  LayersPanel& panel = *ws.layers().get();
  CanvasWindow& canvas = *ws.canvas().get();
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    const LayerSlot& slot = stack.slot(k);
    SlotPicture& o = s.layers[std::size_t(k - 1)];
    o.bitmap = slot.bitmap.pixels().copy();
    o.source = slot.source.copy();
    o.picture = slot.bitmap.picture().copy();
    o.back = slot.bitmap.back_colour();
    o.frame = slot.frame;
    o.handle = slot.handle;
    o.preview = slot.preview;
    o.transparent = slot.transparent;
    o.opacity = slot.opacity;
    o.key = slot.key;
    SlotControls& c = s.controls[std::size_t(k - 1)];
    c.preview = panel.preview(k)->isChecked();
    c.transparent = panel.transparent(k)->isChecked();
    c.opacity = panel.opacity(k)->value();
    c.key = panel.key_button(k)->face_colour();
    c.frame_label = canvas.frame_label(k)->geometry();
    c.handle_label = canvas.handle_label(k)->pos();
  }
  s.canvas_window = QSize(canvas.outer_width(), canvas.outer_height());
  s.paint_bord = canvas.paint_bord()->size();
  s.x_y = canvas.x_y()->pos();
  s.layer_c = canvas.layer_c()->pos();
  s.resize = canvas.resize_box()->pos();
  return s;
}

// The first difference between two snapshots, by name.
inline ::testing::AssertionResult same_snapshot(const PictureSnapshot& a, const PictureSnapshot& b) {
  auto fail = [](const char* what, int k = 0) {
    auto r = ::testing::AssertionFailure() << what;
    if (k) r << " of layer " << k;
    return r;
  };
  if (a.canvas != b.canvas) return fail("canvas size");
  if (a.canvas_back != b.canvas_back) return fail("canvas back colour");
  if (!same_image(a.background, b.background)) return fail("background");
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    const std::size_t i = std::size_t(k - 1);
    const SlotPicture &x = a.layers[i], &y = b.layers[i];
    if (!same_image(x.bitmap, y.bitmap)) return fail("bitmap", k);
    if (!same_image(x.source, y.source)) return fail("source picture", k);
    if (!same_image(x.picture, y.picture)) return fail("bitmap picture", k);
    if (x.back != y.back) return fail("bitmap back colour", k);
    if (!(x.frame == y.frame)) return fail("frame", k);
    if (!(x.handle == y.handle)) return fail("handle", k);
    if (x.preview != y.preview) return fail("preview", k);
    if (x.transparent != y.transparent) return fail("transparent", k);
    if (x.opacity != y.opacity) return fail("opacity", k);
    if (x.key != y.key) return fail("key colour", k);
    const SlotControls &p = a.controls[i], &q = b.controls[i];
    if (p.preview != q.preview) return fail("\"preview\" check box", k);
    if (p.transparent != q.transparent) return fail("\"Transparent\" check box", k);
    if (p.opacity != q.opacity) return fail("opacity slider", k);
    if (p.key != q.key) return fail("key colour button", k);
    if (p.frame_label != q.frame_label) return fail("frame label", k);
    if (p.handle_label != q.handle_label) return fail("handle label", k);
  }
  if (a.canvas_window != b.canvas_window) return fail("canvas window size");
  if (a.paint_bord != b.paint_bord) return fail("canvas widget size");
  if (a.x_y != b.x_y || a.layer_c != b.layer_c || a.resize != b.resize)
    return fail("status row");
  return ::testing::AssertionSuccess();
}

// The controls show the picture as it is: each slot's settings, and the frames placed
// from the model.
inline ::testing::AssertionResult controls_show_the_picture(const PictureSnapshot& s) {
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    const std::size_t i = std::size_t(k - 1);
    const SlotPicture& m = s.layers[i];
    const SlotControls& c = s.controls[i];
    if (c.preview != (m.preview != 0) || c.transparent != (m.transparent != 0) ||
        c.opacity != m.opacity || c.key != m.key)
      return ::testing::AssertionFailure() << "the panel's row " << k << " shows other settings";
  }
  return ::testing::AssertionSuccess();
}

// The canvas as the handlers left it against a full compose of a copy of the stack.
inline ::testing::AssertionResult canvas_is_full_compose(Workspace& ws) {
  LayerStack copy = ws.stack();
  compose_canvas(copy);
  if (!same_image(ws.stack().canvas.image(), copy.canvas.image()))
    return ::testing::AssertionFailure() << "the canvas differs from a full compose";
  return ::testing::AssertionSuccess();
}

// After the thumbnail timer's tick every thumbnail shows its layer bitmap as it is.
inline ::testing::AssertionResult thumbnails_follow(Workspace& ws) {
  LayersPanel& panel = *ws.layers().get();
  panel.tick1();
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    Surface expected = panel.thumbnail_surface(k);
    const Surface& bitmap = ws.stack().slot(k).bitmap;
    alpha_blend(expected, QRect(0, 0, expected.scale_width(), expected.scale_height()), bitmap,
                QRect(0, 0, bitmap.scale_width(), bitmap.scale_height()), blend_word(255));
    if (!same_image(expected.image(), panel.thumbnail_surface(k).image()))
      return ::testing::AssertionFailure() << "thumbnail " << k << " is stale";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace zorvek::testing
