#pragma once
// The picture the user edits: the layer stack (the canvas, the background picture and the
// five layer slots with their bitmaps, source pictures, frames and settings) and its
// history. Windows change a slot's settings through it, so that every window showing them
// follows, and mark each change the user makes as one step, so that it can be undone.
#include <QObject>
#include <QString>
#include <cstdint>

#include "model/history.h"
#include "model/layer_stack.h"
#include "platform/colour.h"

namespace zorvek {

class Document : public QObject {
  Q_OBJECT
 public:
  Document();

  LayerStack& stack() { return stack_; }
  const LayerStack& stack() const { return stack_; }
  LayerSlot& slot(int k) { return stack_.slot(k); }
  History& history() { return history_; }
  const History& history() const { return history_; }

  // One step of the history from begin to end. Steps nest: a command made of other
  // commands (opening a picture sets the opacity) is one step, the outermost.
  void begin_step(const QString& name);
  void end_step();
  bool step_open() const { return depth_ > 0; }
  // A step that replaces whole images of `bytes` in all: when memory cannot keep them for
  // undo, the user is asked whether to go on without undo. False when the user declines:
  // then no step is open and the command must not run.
  bool begin_replacing_step(const QString& name, std::int64_t bytes);
  // Ends the outermost open step by giving the picture back as it was at its beginning.
  void cancel_step();

  // Slot k's settings, each its own step unless one is open; each announces a change. A
  // new opacity also switches the layer from its key colour to opacity blending, as moving
  // its slider does.
  void set_shown(int k, bool on);
  void set_transparent(int k, bool on);
  void set_key(int k, Colour c);
  void set_opacity(int k, int value);

  // Undoes or redoes one step; false when there was none. The picture is then shown
  // afresh by everything that shows it (restored).
  bool undo();
  bool redo();

  // The question asked before a step that cannot be kept for undo.
  static QString no_undo_memory_text();

 signals:
  // Shown, transparent, key colour or opacity of slot k changed.
  void settings_changed(int k);
  // The whole picture may have changed: after an undo, a redo or a cancelled step.
  void restored();

 private:
  LayerStack stack_;
  History history_{stack_};
  int depth_ = 0;
};

// Opens a step for the lifetime of the object.
class StepScope {
 public:
  StepScope(Document& document, const QString& name) : document_(document) {
    document_.begin_step(name);
  }
  ~StepScope() { document_.end_step(); }
  StepScope(const StepScope&) = delete;
  StepScope& operator=(const StepScope&) = delete;

 private:
  Document& document_;
};

}  // namespace zorvek
