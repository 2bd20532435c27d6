#pragma once
// The fourteen tools of the tool palette, in the palette's order (tools/tool_table.h says
// what each is). Exactly one is normally selected; leaving frame-edit mode by its check
// box leaves none selected.

namespace zorvek {

enum class Tool {
  pencil,            // line_1: freehand pen
  joined_lines,      // line_2: straight segments joined at the anchor point
  line_then_pencil,  // line_3: straight segment to the press point, then freehand
  circle,
  box,
  ellipse,
  spray,
  colour_pick,
  fill,     // the whole target layer
  text,
  brush,    // custom brush
  effects,  // opens the picture effects window
  move,     // frame-edit mode
  copy,     // copy and paste region
};

constexpr int kToolCount = 14;

}  // namespace zorvek
