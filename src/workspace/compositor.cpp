#include "workspace/compositor.h"

#include <array>

#include "platform/blit.h"
#include "platform/blit_kernels.h"
#include "platform/colour.h"
#include "platform/numbers.h"

namespace zorvek {

void compose_canvas(LayerStack& stack) {
  Surface& canvas = stack.canvas;
  const QRect clip = canvas.clip_rect();
  if (clip.isEmpty()) return;

  // Without a background the back colour is filled row by row together with the slots;
  // with one, the canvas is cleared and the background painted first.
  const bool has_background = !stack.background.isNull();
  const bool cleared_first = has_background || canvas.has_picture();
  if (cleared_first) {
    canvas.cls();
    if (has_background) {
      const QSize outer = canvas.outer_size();
      canvas.paint_picture(stack.background, 1, 1, outer.width(), outer.height(), 0, 0,
                           stack.background.width() + 2, stack.background.height() + 2);
    }
  }

  std::array<blit::Stretch, LayerStack::kSlots> stretches;
  std::array<QImage, LayerStack::kSlots> held;  // only for a bitmap not in 32-bit pixels
  int count = 0;
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    const LayerSlot& slot = stack.slot(k);
    if (slot.preview != 1) continue;
    const QRect d(round_to_int(slot.frame.left), round_to_int(slot.frame.top),
                  round_to_int(slot.frame.width), round_to_int(slot.frame.height));
    const QRect s(0, 0, slot.bitmap.scale_width(), slot.bitmap.scale_height());
    const QImage& pixels = blit::pixels_of(slot.bitmap.image(), held[std::size_t(count)]);
    blit::Stretch& st = stretches[std::size_t(count)];
    const bool drawn =
        slot.transparent != 0
            ? blit::key_stretch(pixels, d, s, slot.key, st)
            : blit::alpha_stretch(pixels, d, s, blend_word_alpha(blend_word(slot.opacity)), st);
    if (drawn) ++count;
  }
  if (cleared_first && count == 0) return;

  blit::Job job = blit::job_for(canvas.image_for_write(), clip);
  job.fill = !cleared_first;
  job.fill_pixel = resolve(canvas.back_colour());
  job.stretches = stretches.data();
  job.stretch_count = count;
  blit::run(job);
}

void compose_canvas(LayerStack& stack, const QRect& clip) {
  Surface& canvas = stack.canvas;
  // A clip covering the whole image behaves as no clip, so either is restored as none.
  const QRect previous = canvas.clip_rect();
  const bool had_clip = previous != canvas.image().rect();
  canvas.set_clip(clip);
  compose_canvas(stack);
  if (had_clip) {
    canvas.set_clip(previous);
  } else {
    canvas.clear_clip();
  }
}

}  // namespace zorvek
