#include "layers/picture_commands.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/picture_file.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zorvek {

QString open_filter() {
  return QStringLiteral(
      "All file|*.*|jpg file|*.jpg*|bmp file|*.bmp*|gif file|*.gif*|ico file|*.ico*|"
      "tif file|*.tif*|meta file|*.wmf*|");
}

QString save_filter() {
  return QStringLiteral(
      "jpg file|*.jpg*|bmp file|*.bmp*|gif file|*.gif*|ico file|*.ico*|tif file|*.tif*|"
      "meta file|*.wmf*|");
}

QString save_extension(int index) {
  static const char* const kExtensions[kSaveTypes] = {".jpg", ".bmp", ".gif",
                                                      ".ico", ".tif", ".wmf"};
  if (index < 1 || index > kSaveTypes) return QString();
  return QString::fromLatin1(kExtensions[index - 1]);
}

QString save_target(const QString& name, int index) {
  const QString extension = save_extension(index);
  if (name.isEmpty() || extension.isEmpty()) return QString();
  return name + extension;
}

QString ask_open_name(CommonDialog& dialog) {
  dialog.filter = open_filter();
  dialog.show_open();
  return dialog.file_name;
}

namespace {

// Whether writing `path` would replace something there. A folder is not replaced: the
// save fails and says so.
bool something_at(const QString& path) {
  const QFileInfo info(path);
  return !info.isDir() && (info.exists() || info.isSymLink());
}

}  // namespace

QString overwrite_question(const QString& path) {
  return QStringLiteral("%1 already exists.\nDo you want to replace it?")
      .arg(QFileInfo(path).fileName());
}

QString ask_save_name(CommonDialog& dialog) {
  dialog.filter = save_filter();
  const int kept = dialog.filter_index;
  if (kept < 1 || kept > kSaveTypes) dialog.filter_index = 1;
  for (;;) {
    dialog.show_save();
    if (dialog.file_name.isEmpty()) {
      dialog.filter_index = kept;  // a cancel changes nothing
      return QString();
    }
    const QString target = save_target(dialog.file_name, dialog.filter_index);
    if (target.isEmpty()) {
      dialog.file_name.clear();  // nothing is written under it
      return QString();
    }
    // Asked about the file that will be written, which the dialog cannot know of.
    if (!something_at(target) || ask_question(overwrite_question(target), dialog.dialog_title))
      return target;
    // No: back to the dialog, which offers the name given.
  }
}

QString save_failure_text(const QString& path, const QString& reason) {
  QString text = QStringLiteral("The picture could not be saved as \"%1\".")
                     .arg(QDir::toNativeSeparators(path));
  if (!reason.isEmpty()) text += QLatin1Char('\n') + reason;
  return text;
}

bool save_picture_or_warn(const QImage& image, const QString& path) {
  QString reason;
  if (save_picture(image, path, &reason)) return true;
  show_message(save_failure_text(path, reason));
  return false;
}

bool save_with_dialog(CommonDialog& dialog, const QImage& image) {
  const QString target = ask_save_name(dialog);
  if (target.isEmpty()) return false;
  const bool written = save_picture_or_warn(image, target);
  dialog.file_name = written ? target : QString();
  return written;
}

QString scratch_picture_path() {
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  if (dir.isEmpty()) return QString();
  return dir + QStringLiteral("/save.jpg");
}

bool scratch_folder_ready(const QString& dir) {
  if (dir.isEmpty()) return false;
#ifdef Q_OS_UNIX
  const QByteArray name = QFile::encodeName(dir);
  struct stat st {};
  if (::lstat(name.constData(), &st) != 0) {
    if (errno != ENOENT) return false;
    const QString parent = QFileInfo(dir).absolutePath();
    if (!QDir().mkpath(parent)) return false;
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) return false;
    if (::lstat(name.constData(), &st) != 0) return false;
  }
  // Nobody else may place or replace files in it: the record is written there by name.
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 022) == 0;
#else
  const QFileInfo info(dir);
  if (!info.exists()) return QDir().mkpath(dir);
  return info.isDir() && !info.isSymLink();
#endif
}

QImage transfer_picture(const QImage& image) {
  if (image.isNull()) return QImage();
  const QImage::Format format =
      image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
  // A picture of its own: a shared one would make the source's next write copy itself.
  QImage picture = image.format() == format ? image.copy() : image.convertToFormat(format);
  const QString path = scratch_picture_path();
  if (!path.isEmpty() && scratch_folder_ready(QFileInfo(path).path())) save_picture(picture, path);
  return picture;
}

}  // namespace zorvek
