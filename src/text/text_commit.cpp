/*
 * Collects the current text settings into a TextJob and draws it into the target layer. The job is
 * filled at the moment of the commit, so the offsets, still stored as typed, become numbers only
 * here.
 */
#include "text/text_commit.h"

#include "platform/numbers.h"

namespace zorvek {

TextJob text_job(const ToolState& state, const LayerStack& stack) {
  const TextOptions& options = state.text();
  TextJob job;
  job.text = options.text;
  job.format = options.format;
  job.dx = leading_number(options.dx_text);
  job.dy = leading_number(options.dy_text);
  job.fill = options.fill;
  job.fill_colour = options.fill_colour;
  job.fore = state.fore();
  job.back = state.back();
  job.text_tool = state.selected(Tool::text);
  job.box = state.text_box();
  job.canvas = stack.canvas.outer_size();
  return job;
}

void commit_text(Commands& commands) {
  const ToolState& state = commands.tool_state();
  if (const int k = state.target_slot(); k != 0 && commands.hold_layer(k)) {
    LayerSlot& slot = commands.stack().slot(k);
    StepScope step(commands.document(), QStringLiteral("text"));
    draw_text_model(slot.bitmap, slot.frame, text_job(state, commands.stack()), state.text().model);
  }
  // Runs even when no target layer was drawn into, so the canvas is recomposed either way.
  commands.compose();
}

}  // namespace zorvek
