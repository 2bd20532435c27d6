#pragma once
// A picture with something in every part of it (strokes in all five layers, frames with
// fractions, shown layers, opacity, a key colour, a background, a source picture and a
// bitmap's picture, the canvas's colour, the target), made as the commands make it: each
// change a step of the document. The recovery tests draw it in one program and look for
// it in the next; the program killed by a test draws it too.
#include <QImage>
#include <QPointF>

#include "model/document.h"
#include "shell/canvas_window.h"
#include "shell/workspace.h"
#include "text/text_settings.h"
#include "tools/set_brush.h"
#include "tools/tool_palette.h"

namespace zorvek::testing {

inline QImage recovery_test_image(QSize size, bool alpha, unsigned seed) {
  QImage image(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) {
      const unsigned v = (unsigned(x) * 2654435761u) ^ (unsigned(y) * 40503u) ^ seed;
      image.setPixel(x, y, alpha ? QRgb(v) : (QRgb(v) | 0xFF000000u));
    }
  return image;
}

// Starts `ws` as the window tests start theirs: started, then each timer ticked once (which
// loads the side windows).
inline void start_workspace(Workspace& ws) {
  ws.start();
  ws.tools().get()->tick();
  ws.canvas().get()->tick();
  if (TextWindow* t = ws.text_settings().peek()) t->tick();
  if (BrushWindow* b = ws.set_brush().peek()) {
    b->tick1();
    b->tick2();
  }
}

inline void draw_recovery_picture(Workspace& ws) {
  Document& d = ws.document();
  LayerStack& s = ws.stack();
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    StepScope step(d, QStringLiteral("draw"));
    Surface& b = s.slot(k).bitmap;
    b.pen.draw_width = 3 + k;
    b.line(QPointF(10 * k, 5), QPointF(200, 40 * k), Colour(0x00203040u * unsigned(k)));
    b.box_fill(QPointF(30 * k, 60), QPointF(30 * k + 50, 95), Colour(0x00FF0000u >> k));
  }
  d.set_shown(2, true);
  d.set_shown(4, true);
  d.set_opacity(2, 150);
  d.set_transparent(4, true);
  d.set_key(4, 0x00203040u * 4);
  {
    StepScope step(d, QStringLiteral("frame"));
    s.slot(2).frame = {12.5f, 20.25f, 300.75f, 180.5f};
    s.slot(2).handle = {303.25f, 191.75f};
  }
  {
    StepScope step(d, QStringLiteral("pictures"));
    s.background = recovery_test_image(QSize(130, 77), true, 1);
    s.slot(3).source = recovery_test_image(QSize(65, 40), false, 2);
    s.slot(3).bitmap.set_picture(recovery_test_image(QSize(21, 90), true, 3));
    s.canvas.set_back_colour(0x00808000);
  }
  ws.set_target_index(3);
  // Every window shows the picture afresh, as after an undo.
  emit d.restored();
}

}  // namespace zorvek::testing
