#pragma once
// The picture kept whole in a layered file (OpenRaster, model/layered_file.h): File >
// Open layers…, Save and Save layers as…, the quit question's Save, and the open of a
// layered file dropped on the program or restored.
#include <QString>

#include "platform/common_dialog.h"

namespace zorvek {

class Workspace;

class LayeredFiles {
 public:
  explicit LayeredFiles(Workspace& ws) : ws_(ws) {}

  // File > Open layers…: asks for a file and opens it as the picture (one step).
  void open();
  // Opens `path` as the picture, one step of the history, and takes its target layer;
  // false, changing nothing, when it cannot be (the user is told why, unless the user
  // stopped the read or declined to go on without undo).
  bool open_file(const QString& path);
  // File > Save: the layers to the file they came from or were last saved to, asking a
  // name the first time. False when nothing was written.
  bool save();
  // File > Save layers as…: always asks a name (".ora" appended when it lacks it; a file
  // already there is replaced only when the user agrees). False when nothing was written.
  bool save_as();
  // The file the layers came from or were last saved to; empty when none.
  const QString& path() const { return path_; }

  // The dialog of the layered file commands (it keeps its folder and name between uses).
  CommonDialog& dialog() { return dialog_; }

  // "…name.ora": the name the layers are saved under for `name` as typed.
  static QString with_extension(const QString& name);
  static QString open_filter();
  static QString save_filter();
  // What the user is told when the layers could not be written to `path`.
  static QString save_failure_text(const QString& path, const QString& reason);

 private:
  bool write_to(const QString& path);

  Workspace& ws_;
  QString path_;
  CommonDialog dialog_;
};

}  // namespace zorvek
