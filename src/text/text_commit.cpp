#include "text/text_commit.h"

#include "platform/numbers.h"
#include "text/text_settings.h"
#include "tools/tool_palette.h"
#include "shell/canvas_window.h"
#include "shell/workspace.h"

namespace zorvek {

TextJob text_job(Workspace& ws) {
  TextJob job;
  ws.text_settings().get()->fill_job(job);
  CanvasWindow* canvas = ws.canvas().get();
  job.format = round_to_int(leading_number(canvas->align_code()->text()));
  job.fore = ws.fore_colour();
  job.back = ws.back_colour();
  job.text_tool = ws.tools().get()->selected(Tool::text);
  job.box = canvas->text_box();
  job.canvas = ws.stack().canvas.outer_size();
  return job;
}

void commit_text(Workspace& ws) {
  if (const int k = ws.target_slot()) {
    LayerSlot& slot = ws.stack().slot(k);
    draw_text_model(slot.bitmap, slot.frame, text_job(ws), ws.text_settings().get()->model_choice());
  }
  ws.compose();
}

}  // namespace zorvek
