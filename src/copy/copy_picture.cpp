/*
 * Copies a framed rectangle of a surface into a fixed-size holder, and stretches the holder's
 * picture back onto a surface or into a preview bitmap. Both copy and paste run one transfer that
 * remakes the picture from the holder's image, and painting reads the picture, not the image. The
 * drag functions hand over to the layer frame rules unchanged.
 */
#include "copy/copy_picture.h"

#include "layers/moving.h"
#include "layers/picture_commands.h"
#include "platform/blit.h"
#include "platform/geometry.h"

namespace zorvek {

namespace {

// The scratch transfer from the holder to itself.
void transfer(CopyHolder& holder) {
  holder.picture = transfer_picture(holder.image.image());
  holder.picture_generation = holder.image.generation();
}

}  // namespace

void move_copy_frame(float x, float y, float gx, float gy, Frame& frame, Handle& handle) {
  move_frame(x, y, gx, gy, frame, handle);
}

void resize_copy_frame(float x, float y, float gx, float gy, Frame& frame, Handle& handle) {
  resize_frame(x, y, gx, gy, frame, handle);
}

bool copy_region(const Surface& surface, const Frame& frame, CopyHolder& holder) {
  const QRect source = pixel_rect(frame.left, frame.top, frame.width, frame.height);
  const bool copied = alpha_blend(holder.image, holder.image.image().rect(), surface, source,
                                  blend_word(255));
  // Only ever set, not cleared: after a failed copy the pixels of an earlier one are still there
  // to paste.
  if (copied) holder.holds_copy = true;
  transfer(holder);
  return copied;
}

bool paste_region(Surface& surface, const Frame& frame, CopyHolder& holder) {
  // Without this the first paste would fill the frame's rectangle with the blank holder.
  if (!holder.holds_copy) return false;
  transfer(holder);
  surface.paint_picture(holder.picture, frame.left, frame.top, frame.width, frame.height, 0, 0,
                        holder.image.scale_width(), holder.image.scale_height());
  return true;
}

void paint_copy_preview(const CopyHolder& holder, Surface& frame_bitmap, QSize frame_area) {
  // Tests the picture, not holds_copy: a failed first copy still runs the transfer, so a preview
  // can appear while paste_region still refuses.
  if (holder.picture.isNull()) return;
  const QSize outer = holder.image.outer_size();
  frame_bitmap.paint_picture(holder.picture, 1.0 / 15, 1.0 / 15, frame_area.width() + 4.0 / 3,
                             frame_area.height() + 4.0 / 3, 0, 0, outer.width(), outer.height());
}

}  // namespace zorvek
