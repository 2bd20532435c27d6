#pragma once
// The drag rules of every frame the user moves or resizes on the canvas (layer frames,
// the text box, the copy frame, the effects window's source frame). A frame and its
// handle are single-precision positions; the pointer is relative to the label that was
// grabbed, as it was before the call, and the grab point is the pointer's position in
// that label at the press. All arithmetic is single precision, step by step.
#include <QSize>

#include "model/layer_stack.h"

namespace zorvek {

// Where a press landed inside the pressed label.
struct GrabPoint {
  float x = 0;
  float y = 0;
  bool operator==(const GrabPoint&) const = default;
};

// Moves `frame` so the grab point stays under the pointer, keeping its size, and seats
// `handle` 10 pixels in from the frame's right and bottom edges. With pointer and grab
// point all 0 it only seats the handle.
void move_frame(float x, float y, float gx, float gy, Frame& frame, Handle& handle);

// Moves `handle` so the grab point stays under the pointer and makes `frame` reach to it
// (9 pixels beyond the handle's left, 10 below its top), never narrower or lower than
// 20: a handle within 12 pixels of the frame's left (top) edge, or past it, leaves the
// frame 20 wide (high) with the handle re-seated. The frame's left and top never move.
void resize_frame(float x, float y, float gx, float gy, Frame& frame, Handle& handle);

// The side of a frame's square resize handle.
constexpr int kHandleSide = 9;

// Brings back a frame the user can no longer reach. A frame whose placed rectangle
// (rounded as its label is placed) shares at least one pixel with the canvas's drawing
// area `area` is reachable and left as it is, its handle too. Any other frame is moved
// by the least whole number of pixels along each axis that puts its handle, seated 10
// pixels in from the frame's corner as a move seats it, wholly inside the area (on an
// area narrower or lower than the handle: against its right or bottom edge, so the frame
// still reaches into it). Its size and its fractions are kept. A frame so large that
// no place of its handle brings its label in (single precision steps its edges by more
// than a pixel, or it reaches beyond the 2^30 pixels a label is placed within) moves the
// least that brings its label one pixel in. True when it moved.
bool bring_back_frame(QSize area, Frame& frame, Handle& handle);

}  // namespace zorvek
