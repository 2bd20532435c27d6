#pragma once
// The fourteen tools of the tool palette, in the palette's order. Exactly one is
// normally selected; leaving frame-edit mode by its check box leaves none selected.
#include <QString>
#include <array>
#include <optional>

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

// Control names, indexed by Tool.
inline const std::array<QString, kToolCount>& tool_names() {
  static const std::array<QString, kToolCount> names = {
      QStringLiteral("line_1"),   QStringLiteral("line_2"),      QStringLiteral("line_3"),
      QStringLiteral("cricle"),   QStringLiteral("rect"),        QStringLiteral("ellipse"),
      QStringLiteral("spray"),    QStringLiteral("pixel"),       QStringLiteral("satl"),
      QStringLiteral("settext"),  QStringLiteral("set_brush_o"), QStringLiteral("reflex_o"),
      QStringLiteral("move_o"),   QStringLiteral("copy_picture_o")};
  return names;
}

inline QString tool_name(Tool t) { return tool_names()[std::size_t(t)]; }

inline std::optional<Tool> tool_from_name(const QString& name) {
  for (int i = 0; i < kToolCount; ++i)
    if (tool_names()[std::size_t(i)] == name) return Tool(i);
  return std::nullopt;
}

}  // namespace zorvek
