#pragma once
// The held copy of the copy region and where its frame starts.
#include <QImage>
#include <cstdint>

#include "model/layer_stack.h"
#include "platform/surface.h"

namespace zorvek {

// The copy holder `copy_save`: a persistent image of fixed size (window background until
// the first copy) and the picture made from it by the scratch transfer after every copy
// and paste. Copy stretches the frame's region into the whole image; paste stretches the
// whole picture into the frame.
struct CopyHolder {
  static constexpr int kWidth = 1028;  // drawing area; the outer size is 1032 x 737
  static constexpr int kHeight = 733;

  Surface image{QSize(kWidth, kHeight), BorderKind::sunken, kWindowBackground};
  // Null until the first copy.
  QImage picture;
  // The image's generation when the picture was made from it.
  std::uint64_t picture_generation = 0;
  // Whether some copy has put layer pixels into the image.
  bool holds_copy = false;
};

// Frame `coy_picture` and handle `copy_resize` at start, in canvas pixels.
constexpr Frame kCopyFrameStart{128, 104, 257, 225};
constexpr Handle kCopyHandleStart{376, 320};

}  // namespace zorvek
