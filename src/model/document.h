#pragma once
// The picture the user edits: the layer stack (the canvas, the background picture and the
// five layer slots with their bitmaps, source pictures, frames and settings). Windows
// change a slot's settings through it, so that every window showing them follows.
#include <QObject>

#include "model/layer_stack.h"
#include "platform/colour.h"

namespace zorvek {

class Document : public QObject {
  Q_OBJECT
 public:
  LayerStack& stack() { return stack_; }
  const LayerStack& stack() const { return stack_; }
  LayerSlot& slot(int k) { return stack_.slot(k); }

  // Slot k's settings; each announces a change. A new opacity also switches the layer
  // from its key colour to opacity blending, as moving its slider does.
  void set_shown(int k, bool on);
  void set_transparent(int k, bool on);
  void set_key(int k, Colour c);
  void set_opacity(int k, int value);

  // After the whole picture was put back (undo, redo): every window showing part of it
  // shows it afresh.
  void announce_restored() { emit restored(); }

 signals:
  // Shown, transparent, key colour or opacity of slot k changed.
  void settings_changed(int k);
  void restored();

 private:
  LayerStack stack_;
};

}  // namespace zorvek
