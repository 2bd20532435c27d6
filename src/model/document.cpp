/*
 * Groups changes to the picture into history steps and tells the windows about them. A depth
 * counter lets commands nest, and only the outermost begin and end reach the history. The setters
 * return early when nothing would change, otherwise they change the slot inside a step and then
 * emit settings_changed.
 */
#include "model/document.h"

#include <algorithm>

#include "platform/common_dialog.h"

namespace zorvek {

Document::Document() = default;

void Document::begin_step(const QString& name) {
  if (depth_++ == 0) history_.begin_step(name);
}

void Document::end_step() {
  // After cancel_step() has set the depth to 0, scopes still alive end up here and do nothing.
  if (depth_ == 0) return;
  if (--depth_ == 0) history_.end_step();
}

QString Document::no_undo_memory_text() {
  return QStringLiteral(
      "There is not enough memory to keep the picture as it is now, so this change could "
      "not be undone.\nGo on without undo?");
}

bool Document::begin_replacing_step(const QString& name, std::int64_t bytes) {
  // Inside an open step the question is not asked.
  if (depth_ > 0 || history_.can_keep(bytes)) {
    begin_step(name);
    return true;
  }
  if (!ask_question(no_undo_memory_text())) return false;
  begin_step(name);
  // Needs the step just begun, as it does nothing without one. When that step ends, the history
  // forgets all earlier steps as well.
  history_.stop_recording();
  return true;
}

void Document::cancel_step() {
  if (depth_ == 0) return;
  depth_ = 0;
  // Empty when recording had stopped: the picture is then not given back and nothing is announced.
  if (history_.cancel_step()) emit restored();
}

namespace {

// Runs `change` as a step of its own unless one is open.
template <class F>
void as_step(Document& d, const QString& name, F change) {
  StepScope step(d, name);
  change();
}

}  // namespace

void Document::set_shown(int k, bool on) {
  LayerSlot& s = slot(k);
  if (s.preview == (on ? 1 : 0)) return;
  as_step(*this, on ? QStringLiteral("show layer") : QStringLiteral("hide layer"),
          [&] { s.preview = on ? 1 : 0; });
  emit settings_changed(k);
}

void Document::set_transparent(int k, bool on) {
  LayerSlot& s = slot(k);
  if (s.transparent == (on ? 1 : 0)) return;
  as_step(*this, QStringLiteral("transparent"), [&] { s.transparent = on ? 1 : 0; });
  emit settings_changed(k);
}

void Document::set_key(int k, Colour c) {
  LayerSlot& s = slot(k);
  if (s.key == c) return;
  as_step(*this, QStringLiteral("key colour"), [&] { s.key = c; });
  emit settings_changed(k);
}

void Document::set_opacity(int k, int value) {
  LayerSlot& s = slot(k);
  // Clamped before the comparison, so 300 on a layer already at 255 changes nothing and leaves its
  // transparent flag alone.
  value = std::clamp(value, 0, 255);
  if (s.opacity == value) return;  // as a slider set to its own value raises nothing
  as_step(*this, QStringLiteral("opacity"), [&] {
    s.opacity = value;
    s.transparent = 0;
  });
  emit settings_changed(k);
}

bool Document::undo() {
  if (depth_ > 0 || !history_.undo()) return false;
  emit restored();
  return true;
}

bool Document::redo() {
  if (depth_ > 0 || !history_.redo()) return false;
  emit restored();
  return true;
}

}  // namespace zorvek
