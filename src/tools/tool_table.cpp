/*
 * Holds the fixed description of each tool and finds a tool by its control name. The palette
 * builds its buttons from these rows and reads the fields to show from them, and each row points
 * to the action object that works on the canvas. The table is built on the first call and shared
 * by reference from then on, so callers may keep references and pointers into it.
 */
#include "tools/tool_table.h"

namespace zorvek {

namespace {

// The table stores the addresses of these objects, so they must live as long as the program. One
// object can serve several tools: kStamp is shared by circle, box, ellipse, spray and fill.
const PencilAction kPencil;
const JoinedLinesAction kJoinedLines;
const LineThenPencilAction kLineThenPencil;
const StampAction kStamp;
const ColourPickAction kColourPick;
const BrushAction kBrush;

// Buttons follow each other at steps of 32, one less than this width, so neighbours share a pixel
// column. The 41-wide brush button at 432 ends the same way, one pixel into the next button at
// 472.
constexpr int kButton = 33;

}  // namespace

// Rows must stand in the order of the Tool values, because tool_entry() uses the value as an
// index; a misplaced row would give a tool another's fields and action. A missing row would still
// compile and leave an entry with an empty name and no action.
const std::array<ToolEntry, kToolCount>& tool_table() {
  // tool, control name, x, width, fields, ends frame-edit mode, action, step, tool tip
  static const std::array<ToolEntry, kToolCount> table = {{
      {Tool::pencil, QStringLiteral("line_1"), 112, kButton, ToolFields::none, true,
       &kPencil, QStringLiteral("stroke"),
       QStringLiteral("Pencil: freehand lines")},
      {Tool::joined_lines, QStringLiteral("line_2"), 144, kButton, ToolFields::none, true,
       &kJoinedLines, QStringLiteral("line"),
       QStringLiteral("Joined lines: each click draws a straight line from where the last "
                      "stroke ended")},
      {Tool::line_then_pencil, QStringLiteral("line_3"), 176, kButton, ToolFields::none, true,
       &kLineThenPencil, QStringLiteral("line"),
       QStringLiteral("Joined pencil: a straight line from where the last stroke ended, "
                      "then freehand")},
      {Tool::circle, QStringLiteral("cricle"), 208, kButton, ToolFields::radius, true,
       &kStamp, QStringLiteral("circle"),
       QStringLiteral("Circle: a circle of the radius set below around each point")},
      {Tool::box, QStringLiteral("rect"), 240, kButton, ToolFields::half_sizes, true,
       &kStamp, QStringLiteral("box"),
       QStringLiteral("Box: a box of the width and height set below around each point")},
      {Tool::ellipse, QStringLiteral("ellipse"), 272, kButton, ToolFields::half_sizes, true,
       &kStamp, QStringLiteral("ellipse"),
       QStringLiteral("Ellipse: an ellipse of the width and height set below around each point")},
      {Tool::spray, QStringLiteral("spray"), 304, kButton, ToolFields::spray, true,
       &kStamp, QStringLiteral("spray"),
       QStringLiteral("Spray: dots scattered right of and below the pointer")},
      {Tool::colour_pick, QStringLiteral("pixel"), 336, kButton, ToolFields::pick, true,
       &kColourPick, QString(),
       QStringLiteral("Colour picker: click the canvas to take the target layer's colour "
                      "there as the fore colour")},
      {Tool::fill, QStringLiteral("satl"), 368, kButton, ToolFields::none, true,
       &kStamp, QStringLiteral("fill"),
       QStringLiteral("Fill the whole layer with the fore colour")},
      {Tool::text, QStringLiteral("settext"), 400, kButton, ToolFields::none, true,
       nullptr, QString(),
       QStringLiteral("Text: type it in the text window, drag the box on the canvas to "
                      "place it, double-click the box to draw it")},
      {Tool::brush, QStringLiteral("set_brush_o"), 432, 41, ToolFields::none, true,
       &kBrush, QStringLiteral("brush stroke"),
       QStringLiteral("Custom brush: paint with a picture tinted in a colour of your choice")},
      {Tool::effects, QStringLiteral("reflex_o"), 472, kButton, ToolFields::none, false,
       nullptr, QString(),
       QStringLiteral("Picture effects: mirror images and tiled textures of a picture")},
      {Tool::move, QStringLiteral("move_o"), 504, kButton, ToolFields::none, false,
       nullptr, QString(),
       QStringLiteral("resize & move  layer")},
      {Tool::copy, QStringLiteral("copy_picture_o"), 536, kButton, ToolFields::none, false,
       nullptr, QString(),
       QStringLiteral("Copy a region of the target layer and paste it stretched elsewhere")},
  }};
  return table;
}

// Compares the whole name, case included: "satl" gives Tool::fill, while "open", a palette button
// that is no tool, gives nothing.
std::optional<Tool> tool_from_name(const QString& name) {
  for (const ToolEntry& e : tool_table())
    if (e.name == name) return e.tool;
  return std::nullopt;
}

}  // namespace zorvek
