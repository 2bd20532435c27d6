#pragma once
#include <QRect>

#include "model/layer_stack.h"

namespace zorvek {

// Rebuilds the canvas image: back colour, the background stretched from (1, 1) by
// Wc / (wp + 2) and Hc / (hp + 2) (blended over the back colour where it has alpha),
// then each slot 1..5 whose preview flag is 1 into its frame (pixel_rect: rounded half
// to even, saturated; NaN or infinite gives nothing), keyed when transparent, otherwise
// blended at its opacity. All of it is one pass of the stretch kernels over the rows; a
// large compose is shared out in bands of rows to every core unless `threads` says one.
enum class ComposeThreads { all, one };
void compose_canvas(LayerStack& stack, ComposeThreads threads = ComposeThreads::all);

// The same, limited to `clip` (canvas drawing-area pixels): pixels inside it come out
// exactly as a full compose would make them; pixels outside it are left alone.
void compose_canvas(LayerStack& stack, const QRect& clip,
                    ComposeThreads threads = ComposeThreads::all);

}  // namespace zorvek
