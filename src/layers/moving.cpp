/*
 * Updates a frame and its handle in place for one pointer step, so each call starts from the
 * positions the previous one left.
 */
#include "layers/moving.h"

namespace zorvek {

// Each assignment rounds to single precision, as the frame's numbers are stored.
void move_frame(float x, float y, float gx, float gy, Frame& frame, Handle& handle) {
  frame.left = frame.left + x - gx;
  frame.top = frame.top + y - gy;
  handle.left = frame.left + frame.width - 10.0f;
  handle.top = frame.top + frame.height - 10.0f;
}

void resize_frame(float x, float y, float gx, float gy, Frame& frame, Handle& handle) {
  handle.left = handle.left + x - gx;
  handle.top = handle.top + y - gy;
  const float a = frame.left + 12.0f;
  // With frame.left 100, a handle at 150 gives width 59; one at 105 fails 112 < 105, so the width
  // becomes 20 and the handle returns to 111.
  if (a < handle.left) {
    frame.width = handle.left - frame.left + 9.0f;
  } else {
    frame.width = 20.0f;
    handle.left = frame.left + frame.width - 9.0f;
  }
  const float b = frame.top + 12.0f;
  if (b < handle.top) {
    frame.height = handle.top - frame.top + 10.0f;
  } else {
    frame.height = 20.0f;
    handle.top = frame.top + frame.height - 10.0f;
  }
}

}  // namespace zorvek
