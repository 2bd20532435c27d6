#pragma once
// The commit of the canvas text box (its double-click): the text drawn into the target
// layer by the renderer the settings choose, then the canvas recomposed.
#include "model/commands.h"
#include "model/tool_state.h"
#include "text/draw_text_model.h"

namespace zorvek {

// What a commit reads now: the text settings, the palette's colours and tool, the text
// box and the canvas size.
TextJob text_job(const ToolState& state, const LayerStack& stack);

// Draws into the target layer (nothing when there is none), then recomposes.
void commit_text(Commands& commands);

}  // namespace zorvek
