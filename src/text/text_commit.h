#pragma once
// The commit of the canvas text box (its double-click): the text drawn into the target
// layer by the renderer the settings choose, then the canvas recomposed.
#include "text/draw_text_model.h"

namespace zorvek {

class Workspace;

// What a commit reads now: the text settings, the alignment code, the palette's colours
// and tool, the text box and the canvas size.
TextJob text_job(Workspace& ws);

// Draws into the target layer (nothing when there is none), then recomposes.
void commit_text(Workspace& ws);

}  // namespace zorvek
