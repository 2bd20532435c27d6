#pragma once
// What the tools read, apart from the picture: the selected tool, the fore and back
// colours, the pen fields as typed, the target layer, frame-edit mode, the text box and
// the text settings, the copy frame with the held copy, and the custom brush. Windows
// show it and change it through their commands; every change is announced, so that the
// windows showing it follow and the timers that mirror it wake.
#include <QObject>
#include <QString>
#include <optional>

#include "model/copy_holder.h"
#include "model/layer_stack.h"
#include "model/text_options.h"
#include "model/tool_id.h"
#include "platform/colour.h"
#include "platform/surface.h"

namespace zorvek {

// The palette's fields, as typed; each is read by its leading number where it is used.
struct PenFields {
  QString mode = QStringLiteral("13");       // mix mode 1..16
  QString size = QStringLiteral("10");       // pen size
  QString radius = QStringLiteral("10");     // circle radius
  QString width = QStringLiteral("10");      // half width of box and ellipse
  QString height = QStringLiteral("10");     // half height of box and ellipse
  QString spray_size = QStringLiteral("5");  // pen width while spraying
  bool fill = false;                         // box and ellipse filled
  bool operator==(const PenFields&) const = default;
};

// The custom brush as the canvas stamps it: the tinted brush picture and the brush size
// texts.
struct BrushState {
  Surface tinted{QSize(), BorderKind::sunken, 0};
  QString width = QStringLiteral("100");
  QString height = QStringLiteral("100");
};

enum class ToolField {
  tool,
  colours,     // fore, back or the picked colour
  pen,         // the pen fields
  target,      // the target layer
  frame_edit,  // frame-edit mode
  text_box,    // the text box's place and size
  text,        // the text settings
  copy_frame,  // the copy frame's place and size
  held_copy,   // what the copy holder holds
  brush,       // the tinted brush or its size
};

class ToolState : public QObject {
  Q_OBJECT
 public:
  static constexpr Frame kTextBoxStart{136, 8, 169, 63};
  static constexpr Handle kTextHandleStart{296, 64};

  // The selected tool; nothing while frame-edit mode was left by its check box.
  std::optional<Tool> tool() const { return tool_; }
  bool selected(Tool t) const { return tool_ == t; }
  void set_tool(std::optional<Tool> t);

  Colour fore() const { return fore_; }
  Colour back() const { return back_; }
  // The colour-pick tool's sample, also the swap's scratch colour.
  Colour picked() const { return picked_; }
  void set_fore(Colour c);
  void set_back(Colour c);
  void set_picked(Colour c);

  const PenFields& pen() const { return pen_; }
  void set_pen(const PenFields& p);

  // The list index of the target layer: 0..4 slots 1..5, -1 none.
  int target_index() const { return target_; }
  // Slot 1..5 of the target layer, or 0 when there is none.
  int target_slot() const { return target_ >= 0 && target_ < LayerStack::kSlots ? target_ + 1 : 0; }
  void set_target_index(int index);

  bool frame_edit() const { return frame_edit_; }
  void set_frame_edit(bool on);

  // The text box and its handle in canvas pixels, with their fractions.
  const Frame& text_box() const { return text_box_; }
  const Handle& text_handle() const { return text_handle_; }
  void set_text_box(const Frame& box, const Handle& handle);

  const TextOptions& text() const { return text_; }
  void set_text(const TextOptions& t);

  // The copy frame and its handle in canvas pixels, with their fractions.
  const Frame& copy_frame() const { return copy_frame_; }
  const Handle& copy_handle() const { return copy_handle_; }
  void set_copy_frame(const Frame& frame, const Handle& handle);
  // The held copy; whoever changes it calls held_copy_changed().
  CopyHolder& copy_holder() { return copy_holder_; }
  const CopyHolder& copy_holder() const { return copy_holder_; }
  void held_copy_changed() { emit changed(ToolField::held_copy); }

  // The custom brush; whoever changes it calls brush_changed().
  BrushState& brush() { return brush_; }
  const BrushState& brush() const { return brush_; }
  void brush_changed() { emit changed(ToolField::brush); }

 signals:
  void changed(ToolField what);

 private:
  std::optional<Tool> tool_ = Tool::pencil;
  Colour fore_ = 0x00000000;
  Colour back_ = kWindowBackground;
  Colour picked_ = kWindowBackground;
  PenFields pen_;
  int target_ = -1;
  bool frame_edit_ = false;
  Frame text_box_ = kTextBoxStart;
  Handle text_handle_ = kTextHandleStart;
  TextOptions text_;
  Frame copy_frame_ = kCopyFrameStart;
  Handle copy_handle_ = kCopyHandleStart;
  CopyHolder copy_holder_;
  BrushState brush_;
};

}  // namespace zorvek
