#pragma once
// The system clipboard and files dropped on the program. Edit > Copy puts the copy
// frame's region of the target layer on the clipboard; Edit > Paste makes the
// clipboard's picture the held copy, at its own size, and puts the copy frame over it. A
// picture file dropped on the canvas opens into the target layer.
#include <QImage>
#include <QString>

class QMimeData;

namespace zorvek {

class Workspace;

class ClipboardCommands {
 public:
  explicit ClipboardCommands(Workspace& ws) : ws_(ws) {}
  // The frame's region of the target layer at its own size (the part of it on the
  // layer); nothing when no part of it is, or there is no target.
  void copy();
  // The clipboard's picture as the held copy, the copy tool chosen and the copy frame at
  // the picture's size (cut to the layers' size) where the frame is, moved in as far as
  // it must. Nothing changes when the clipboard holds no picture.
  void paste();
  // The picture the clipboard holds, null when none. Another program's picture comes
  // encoded and is decoded by the picture reader, as a file would be.
  static QImage clipboard_picture();
  // The picture file `path` opened into layer k (1..5) as the layer's "open" does.
  bool open_into_layer(int k, const QString& path);

 private:
  Workspace& ws_;
};

}  // namespace zorvek
