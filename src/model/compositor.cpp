#include "model/compositor.h"

#include <array>

#include "platform/blit.h"
#include "platform/blit_kernels.h"
#include "platform/colour.h"
#include "platform/geometry.h"

namespace zorvek {

void compose_canvas(LayerStack& stack, ComposeThreads threads) {
  Surface& canvas = stack.canvas;
  const QRect clip = canvas.clip_rect();
  if (clip.isEmpty()) return;

  // One job: the back colour filled row by row together with the background and the
  // slots. A picture of the canvas's own lies under the background, so then the canvas
  // is cleared (which draws it) first.
  const bool cleared_first = canvas.has_picture();
  if (cleared_first) canvas.cls();

  std::array<blit::Stretch, 1 + LayerStack::kSlots> stretches;
  int count = 0;
  // Held while the job reads them: the background in 32-bit pixels (itself unless it
  // needs converting) and any bitmap not in 32-bit pixels.
  const QImage background = blit::picture_pixels(stack.background);
  std::array<QImage, LayerStack::kSlots> held;
  if (!background.isNull()) {
    // From (1, 1), scaled by the canvas's outer size over the holder's (picture + 2);
    // only the picture's own pixels are drawn, so column 0, row 0 and the far strips
    // keep the back colour.
    const QSize outer = canvas.outer_size();
    if (blit::picture_stretch(background, 1, 1, outer.width(), outer.height(), 0, 0,
                              background.width() + 2, background.height() + 2,
                              stretches[std::size_t(count)]))
      ++count;
  }
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    const LayerSlot& slot = stack.slot(k);
    if (slot.preview != 1) continue;
    const QRect d = pixel_rect(slot.frame.left, slot.frame.top, slot.frame.width,
                               slot.frame.height);
    // A bitmap never drawn on is one colour: one pixel of it stretched over the frame
    // reads as the whole bitmap would.
    const bool plain = slot.bitmap.plain() && !slot.bitmap.area().isEmpty();
    const QRect s = plain ? QRect(0, 0, 1, 1)
                          : QRect(0, 0, slot.bitmap.scale_width(), slot.bitmap.scale_height());
    const QImage& pixels = plain ? slot.bitmap.plain_sample()
                                 : blit::pixels_of(slot.bitmap.image(), held[std::size_t(k - 1)]);
    blit::Stretch& st = stretches[std::size_t(count)];
    const bool drawn =
        slot.transparent != 0
            ? blit::key_stretch(pixels, d, s, slot.key, st)
            : blit::alpha_stretch(pixels, d, s, blend_word_alpha(blend_word(slot.opacity)), st);
    if (drawn) ++count;
  }
  if (cleared_first && count == 0) return;

  // The one announcement of the write, from this thread, before any band is drawn.
  blit::Job job = blit::job_for(canvas.image_for_write(), clip);
  job.fill = !cleared_first;
  job.fill_pixel = resolve(canvas.back_colour());
  job.stretches = stretches.data();
  job.stretch_count = count;
  if (threads == ComposeThreads::one) {
    blit::run_on_this_thread(job);
  } else {
    blit::run(job);
  }
}

void compose_canvas(LayerStack& stack, const QRect& clip, ComposeThreads threads) {
  Surface& canvas = stack.canvas;
  // A clip covering the whole image behaves as no clip, so either is restored as none.
  const QRect previous = canvas.clip_rect();
  const bool had_clip = previous != canvas.image().rect();
  canvas.set_clip(clip);
  compose_canvas(stack, threads);
  if (had_clip) {
    canvas.set_clip(previous);
  } else {
    canvas.clear_clip();
  }
}

}  // namespace zorvek
