#pragma once
// The picture kept whole in a layered file: File > Open layers…, Save and Save layers as….
#include <QString>

namespace zorvek {

class Workspace;

class LayeredFiles {
 public:
  explicit LayeredFiles(Workspace& ws) : ws_(ws) {}

  // File > Open layers…: asks for a file and opens it as the picture (one step).
  void open();
  // Opens `path` as the picture (one step); false, changing nothing, when it cannot be.
  bool open_file(const QString& path);
  // File > Save: the layers to the file they came from or were last saved to, asking a
  // name the first time. False when nothing was written.
  bool save();
  // File > Save layers as…: always asks a name. False when nothing was written.
  bool save_as();
  // The file the layers came from or were last saved to; empty when none.
  const QString& path() const { return path_; }

 private:
  Workspace& ws_;
  QString path_;
};

}  // namespace zorvek
