/*
 * Holds the setters behind the tools' shared state. Each compares first and emits changed, with
 * the kind of field, only when something differs. Single values share one helper, while a box or
 * frame is handled as a pair with its handle.
 */
#include "model/tool_state.h"

namespace zorvek {

namespace {

// Sets `field` to `value` and announces `what` when that changes it.
template <class T>
void set_field(ToolState& state, T& field, const T& value, ToolField what,
               void (ToolState::*signal)(ToolField)) {
  if (field == value) return;
  // Stored before the signal goes out, so a directly connected slot reads the new value, and one
  // that sets it again stops at the comparison above.
  field = value;
  emit(state.*signal)(what);
}

}  // namespace

void ToolState::set_tool(std::optional<Tool> t) {
  set_field(*this, tool_, t, ToolField::tool, &ToolState::changed);
}
void ToolState::set_fore(Colour c) { set_field(*this, fore_, c, ToolField::colours, &ToolState::changed); }
void ToolState::set_back(Colour c) { set_field(*this, back_, c, ToolField::colours, &ToolState::changed); }
void ToolState::set_picked(Colour c) {
  set_field(*this, picked_, c, ToolField::colours, &ToolState::changed);
}
void ToolState::set_pen(const PenFields& p) { set_field(*this, pen_, p, ToolField::pen, &ToolState::changed); }
void ToolState::set_target_index(int index) {
  // Stored without a range check; target_slot() turns index 2 into slot 3 and -1 into 0.
  set_field(*this, target_, index, ToolField::target, &ToolState::changed);
}
void ToolState::set_frame_edit(bool on) {
  set_field(*this, frame_edit_, on, ToolField::frame_edit, &ToolState::changed);
}

void ToolState::set_text_box(const Frame& box, const Handle& handle) {
  if (box == text_box_ && handle == text_handle_) return;
  // Both parts are stored before the single signal, so no listener sees a new box with the old
  // handle.
  text_box_ = box;
  text_handle_ = handle;
  emit changed(ToolField::text_box);
}

void ToolState::set_text(const TextOptions& t) {
  set_field(*this, text_, t, ToolField::text, &ToolState::changed);
}

void ToolState::set_copy_frame(const Frame& frame, const Handle& handle) {
  if (frame == copy_frame_ && handle == copy_handle_) return;
  copy_frame_ = frame;
  copy_handle_ = handle;
  emit changed(ToolField::copy_frame);
}

}  // namespace zorvek
