#pragma once
// The held copy of the copy region and where its frame starts.
#include <QImage>
#include <cstdint>

#include "model/layer_stack.h"
#include "platform/surface.h"

namespace zorvek {

// The copy holder `copy_save`: a persistent image (window background until the first
// copy) and the picture made from it by the scratch transfer after every copy and paste.
// The image takes the size of what it holds: a copy takes the frame's region at its own
// size, a paste from the clipboard the clipboard's picture at its own; before either it
// has its start size. Paste stretches the whole picture into the frame.
struct CopyHolder {
  static constexpr int kWidth = 1028;  // drawing area at start; the outer size is 1032 x 737
  static constexpr int kHeight = 733;

  Surface image{QSize(kWidth, kHeight), BorderKind::sunken, kWindowBackground};
  // Null until the first copy.
  QImage picture;
  // The image's generation when the picture was made from it.
  std::uint64_t picture_generation = 0;
  // Whether some copy or paste has put pixels into the image.
  bool holds_copy = false;
};

// Frame `coy_picture` and handle `copy_resize` at start, in canvas pixels.
constexpr Frame kCopyFrameStart{128, 104, 257, 225};
constexpr Handle kCopyHandleStart{376, 320};

}  // namespace zorvek
