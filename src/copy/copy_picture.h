#pragma once
// The copy region: a frame on the canvas whose rectangle, taken directly as layer pixels,
// is copied into a holder at its own size and pasted back stretched to the frame's size
// at that moment. A picture from the system clipboard can be held instead. The frame and
// its handle follow the same drag rules as the layer frames.
#include <QImage>
#include <QRect>
#include <QSize>
#include <cstdint>

#include "platform/surface.h"
#include "model/copy_holder.h"
#include "model/layer_stack.h"

namespace zorvek {

// The drag rules of the layer frames, applied to the copy frame and its handle.
void move_copy_frame(float x, float y, float gx, float gy, Frame& frame, Handle& handle);
void resize_copy_frame(float x, float y, float gx, float gy, Frame& frame, Handle& handle);

// Copies the rectangle of `frame` (rounded to whole pixels) of `surface` into the holder,
// whose image takes the rectangle's size, then makes the holder's picture from the
// image. A rectangle not wholly inside the surface copies nothing: the holder keeps its
// earlier content (which is transferred all the same). True when pixels were copied.
bool copy_region(const Surface& surface, const Frame& frame, CopyHolder& holder);

// The holder takes `picture` at its own size (transparent parts flattened over white),
// then makes its picture from it. A null picture, one larger than 16384 pixels a side or
// one whose image cannot be had changes nothing and gives false.
bool hold_picture(CopyHolder& holder, QImage picture);

// The pixels of `surface` under the rectangle of `frame` (rounded to whole pixels), at
// their own size: the part of it that lies on the surface, null when none does.
QImage frame_region(const Surface& surface, const Frame& frame);

// The copy frame for a held picture of size `picture`: that size at the frame `place`'s
// rounded position, within the rectangle (0, 0, `bounds`): a size beyond the bounds is
// cut to them, and a frame that would reach past their right or bottom edge moves left
// or up just enough (and one left or above them moves in).
Frame frame_for_picture(const Frame& place, QSize picture, QSize bounds);

// Makes the holder's picture from its image, then stretches the whole picture into the
// rectangle of `frame` of `surface`. Before any copy has succeeded the holder has nothing
// to give: nothing is transferred and `surface` is left alone. True when it drew.
bool paste_region(Surface& surface, const Frame& frame, CopyHolder& holder);

// The preview of the held picture in the copy frame's bitmap `frame_bitmap`, whose
// drawing area is `frame_area` (the bitmap may hold only the top left part of it): the
// whole picture stretched from (1/15, 1/15) over the drawing area plus 4/3 pixel. Nothing
// is drawn while the holder has no picture.
void paint_copy_preview(const CopyHolder& holder, Surface& frame_bitmap, QSize frame_area);

}  // namespace zorvek
