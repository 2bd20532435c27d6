#include "tools/tool_table.h"

namespace zorvek {

namespace {

const PencilAction kPencil;
const JoinedLinesAction kJoinedLines;
const LineThenPencilAction kLineThenPencil;
const StampAction kStamp;
const ColourPickAction kColourPick;
const BrushAction kBrush;

constexpr int kButton = 33;

}  // namespace

const std::array<ToolEntry, kToolCount>& tool_table() {
  // tool, control name, x, width, fields, ends frame-edit mode, action, step
  static const std::array<ToolEntry, kToolCount> table = {{
      {Tool::pencil, QStringLiteral("line_1"), 112, kButton, ToolFields::none, true,
       &kPencil, QStringLiteral("stroke")},
      {Tool::joined_lines, QStringLiteral("line_2"), 144, kButton, ToolFields::none, true,
       &kJoinedLines, QStringLiteral("line")},
      {Tool::line_then_pencil, QStringLiteral("line_3"), 176, kButton, ToolFields::none, true,
       &kLineThenPencil, QStringLiteral("line")},
      {Tool::circle, QStringLiteral("cricle"), 208, kButton, ToolFields::radius, true,
       &kStamp, QStringLiteral("circle")},
      {Tool::box, QStringLiteral("rect"), 240, kButton, ToolFields::half_sizes, true,
       &kStamp, QStringLiteral("box")},
      {Tool::ellipse, QStringLiteral("ellipse"), 272, kButton, ToolFields::half_sizes, true,
       &kStamp, QStringLiteral("ellipse")},
      {Tool::spray, QStringLiteral("spray"), 304, kButton, ToolFields::spray, true,
       &kStamp, QStringLiteral("spray")},
      {Tool::colour_pick, QStringLiteral("pixel"), 336, kButton, ToolFields::pick, true,
       &kColourPick, QString()},
      {Tool::fill, QStringLiteral("satl"), 368, kButton, ToolFields::none, true,
       &kStamp, QStringLiteral("fill")},
      {Tool::text, QStringLiteral("settext"), 400, kButton, ToolFields::none, true,
       nullptr, QString()},
      {Tool::brush, QStringLiteral("set_brush_o"), 432, 41, ToolFields::none, true,
       &kBrush, QStringLiteral("brush stroke")},
      {Tool::effects, QStringLiteral("reflex_o"), 472, kButton, ToolFields::none, false,
       nullptr, QString()},
      {Tool::move, QStringLiteral("move_o"), 504, kButton, ToolFields::none, false,
       nullptr, QString()},
      {Tool::copy, QStringLiteral("copy_picture_o"), 536, kButton, ToolFields::none, false,
       nullptr, QString()},
  }};
  return table;
}

std::optional<Tool> tool_from_name(const QString& name) {
  for (const ToolEntry& e : tool_table())
    if (e.name == name) return e.tool;
  return std::nullopt;
}

}  // namespace zorvek
