#pragma once
// The tools of the tool palette, one entry each in the palette's order: its control name
// (also its icon's), its place in the "Tools :" frame, the property fields it shows, whether
// choosing it ends frame-edit mode, what it does on the canvas and its button's tool tip.
// Adding a tool is an entry here, a value of Tool and, where it draws, a ToolAction.
#include <QString>
#include <array>
#include <optional>

#include "model/tool_id.h"
#include "tools/tool_actions.h"

namespace zorvek {

// The property fields a tool shows on the palette.
enum class ToolFields {
  none,
  radius,      // "Radius :"
  half_sizes,  // "Width :", "Height :" and "Fill mode"
  spray,       // "size :" (the pen size is disabled)
  pick,        // "click to select color :" and the picked colour
};

struct ToolEntry {
  Tool tool;
  QString name;  // control name and icon `:/icons/<name>.xpm`
  int x;         // left in the "Tools :" frame; every tool sits at y 16
  int width;
  ToolFields fields;
  bool ends_frame_edit;  // choosing it turns "resize layers" off
  const ToolAction* action;  // null: does nothing on the canvas
  // What a press-to-release on the canvas is called as a step of the history ("Undo
  // stroke"); empty for tools that change no picture.
  QString step;
  // The button's tool tip: what the tool does, in plain words.
  QString tip;
};

const std::array<ToolEntry, kToolCount>& tool_table();
inline const ToolEntry& tool_entry(Tool t) { return tool_table()[std::size_t(t)]; }
inline QString tool_name(Tool t) { return tool_entry(t).name; }
std::optional<Tool> tool_from_name(const QString& name);

}  // namespace zorvek
