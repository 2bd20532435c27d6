#include "shell/layered_files.h"

#include <QDir>
#include <QFileInfo>

#include "layers/picture_commands.h"
#include "model/layered_file.h"
#include "platform/busy_cursor.h"
#include "shell/workspace.h"

namespace zorvek {

QString LayeredFiles::open_filter() {
  return QStringLiteral("ora file|*.ora|All file|*.*|");
}

QString LayeredFiles::save_filter() { return QStringLiteral("ora file|*.ora|"); }

QString LayeredFiles::with_extension(const QString& name) {
  if (name.endsWith(QStringLiteral(".ora"), Qt::CaseInsensitive)) return name;
  return name + QStringLiteral(".ora");
}

QString LayeredFiles::save_failure_text(const QString& path, const QString& reason) {
  QString text = QStringLiteral("The layers could not be saved as \"%1\".")
                     .arg(QDir::toNativeSeparators(path));
  if (!reason.isEmpty()) text += QLatin1Char('\n') + reason;
  return text;
}

void LayeredFiles::open() {
  dialog_.filter = open_filter();
  dialog_.filter_index = 1;
  dialog_.show_open();
  if (!dialog_.file_name.isEmpty()) open_file(dialog_.file_name);
}

bool LayeredFiles::open_file(const QString& path) {
  // A drag under way ends first: the open is a step of its own.
  ws_.end_gesture();
  // A long read shows the picture reader's wait with its Cancel.
  LayeredRead read = read_layered_file(path);
  if (!read.picture) {
    const QString message = layered_read_message(path, read);
    if (!message.isEmpty()) show_message(message);
    return false;
  }
  Document& document = ws_.document();
  // The picture opened is the file's: saved, unless changes before it were not.
  const bool was_saved = !document.step_open() && document.history().at_saved();
  if (!document.begin_replacing_step(QStringLiteral("open layers"),
                                     layered_replaced_bytes(document.stack())))
    return false;
  const int target = read.picture->target_index;
  put_layered_picture(document.stack(), std::move(*read.picture));
  document.end_step();
  if (was_saved && !document.step_open()) document.history().mark_saved();
  ws_.set_target_index(target);
  // The whole picture changed, as after an undo: every window showing it follows (the
  // canvas window takes the canvas's size), and the canvas is composed afresh.
  emit document.restored();
  path_ = path;
  dialog_.file_name = path;
  ws_.recent_files().add(path, RecentKind::layers);
  return true;
}

bool LayeredFiles::save() {
  if (path_.isEmpty()) return save_as();
  return write_to(path_);
}

bool LayeredFiles::save_as() {
  dialog_.filter = save_filter();
  dialog_.filter_index = 1;
  if (!path_.isEmpty() && dialog_.file_name.isEmpty()) dialog_.file_name = path_;
  for (;;) {
    dialog_.show_save();
    if (dialog_.file_name.isEmpty()) return false;
    const QString target = with_extension(dialog_.file_name);
    const QFileInfo info(target);
    // A folder is not replaced: the save fails and says so.
    const bool there = !info.isDir() && (info.exists() || info.isSymLink());
    if (!there || ask_question(overwrite_question(target), dialog_.dialog_title)) {
      if (!write_to(target)) {
        dialog_.file_name.clear();
        return false;
      }
      dialog_.file_name = target;
      return true;
    }
    // No: back to the dialog, which offers the name given.
  }
}

bool LayeredFiles::write_to(const QString& path) {
  QString reason;
  bool written = false;
  {
    BusyCursor busy;
    written = write_layered_file(ws_.stack(), ws_.target_index(), path, &reason);
  }
  if (!written) {
    show_message(save_failure_text(path, reason));
    return false;
  }
  path_ = path;
  ws_.document().history().mark_saved();
  ws_.recent_files().add(path, RecentKind::layers);
  return true;
}

}  // namespace zorvek
