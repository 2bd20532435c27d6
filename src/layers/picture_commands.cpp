#include "layers/picture_commands.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QStandardPaths>

#include "platform/picture_file.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace zorvek {

QString open_filter() {
  return QStringLiteral(
      "All file|*.*|jpg file|*.jpg*|bmp file|*.bmp*|gif file|*.gif*|ico file|*.ico*|"
      "tif file|*.tif*|meta file|*.wmf*|png file|*.png*|");
}

QString save_filter() {
  return QStringLiteral(
      "jpg file|*.jpg*|bmp file|*.bmp*|gif file|*.gif*|ico file|*.ico*|tif file|*.tif*|"
      "meta file|*.wmf*|png file|*.png*|");
}

namespace {

struct SaveType {
  const char* extension;
  PictureFormat format;
};

// By save type, from 1. No metafile writer: "meta file" holds a BMP.
constexpr SaveType kSaveTypeTable[kSaveTypes] = {
    {".jpg", PictureFormat::jpeg}, {".bmp", PictureFormat::bmp},  {".gif", PictureFormat::gif},
    {".ico", PictureFormat::icon}, {".tif", PictureFormat::tiff}, {".wmf", PictureFormat::bmp},
    {".png", PictureFormat::png}};

}  // namespace

QString save_extension(int index) {
  if (index < 1 || index > kSaveTypes) return QString();
  return QString::fromLatin1(kSaveTypeTable[index - 1].extension);
}

PictureFormat save_format(int index) {
  if (index < 1 || index > kSaveTypes) return PictureFormat::bmp;
  return kSaveTypeTable[index - 1].format;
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

QString ask_save_name(CommonDialog& dialog, const QImage& picture) {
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
    // Said before anything is asked about the file, which stays as it is.
    const QString refusal = picture_refusal(picture, save_format(dialog.filter_index));
    if (!refusal.isEmpty()) {
      show_message(save_failure_text(target, refusal));
      dialog.file_name.clear();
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

bool save_picture_or_warn(const QImage& image, const QString& path, PictureFormat format) {
  QString reason;
  if (save_picture(image, path, format, &reason)) return true;
  show_message(save_failure_text(path, reason));
  return false;
}

bool save_with_dialog(CommonDialog& dialog, const QImage& image) {
  const QString target = ask_save_name(dialog, image);
  if (target.isEmpty()) return false;
  const bool written = save_picture_or_warn(image, target, save_format(dialog.filter_index));
  dialog.file_name = written ? target : QString();
  return written;
}

QString scratch_picture_path() {
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  if (dir.isEmpty()) return QString();
  return dir + QStringLiteral("/save.jpg");
}

namespace {

#ifdef Q_OS_UNIX
// The scratch folder, opened without following a link in its place: created (0700)
// when missing, narrowed to 0700 when its rights are wider. -1 when it is no folder of
// this user's.
int open_scratch_folder(const QString& dir) {
  const QByteArray name = QFile::encodeName(dir);
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(name.constData(), kFlags);
  if (fd < 0 && errno == ENOENT) {
    if (!QDir().mkpath(QFileInfo(dir).absolutePath())) return -1;
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) return -1;
    fd = ::open(name.constData(), kFlags);
  }
  if (fd < 0) return -1;
  struct stat st {};
  // Nobody else may read the record, or place or replace files beside it.
  if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Writes `picture` as a BMP into a new file of mode 0600 in the folder `dir_fd`, then
// renames it to `name`: whatever is there, a link included, is replaced, never
// followed, and a failed write leaves the old record whole.
bool write_scratch_record(int dir_fd, const QByteArray& name, const QImage& picture) {
  QByteArray temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = name + ".new" + QByteArray::number(QRandomGenerator::global()->generate(), 16);
    fd = ::openat(dir_fd, temporary.constData(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  bool written = ::fchmod(fd, 0600) == 0;  // whatever the umask
  {
    QFile file;
    written = written && file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                                   QFileDevice::DontCloseHandle);
    QImageWriter writer(&file, "bmp");
    written = written && writer.write(picture);
  }
  written = ::close(fd) == 0 && written;
  if (written && ::renameat(dir_fd, temporary.constData(), dir_fd, name.constData()) == 0)
    return true;
  ::unlinkat(dir_fd, temporary.constData(), 0);
  return false;
}
#endif

// Writes the record of a transfer when the folder is fit for it.
void record_transfer(const QImage& picture) {
  const QString path = scratch_picture_path();
  if (path.isEmpty()) return;
#ifdef Q_OS_UNIX
  const int dir_fd = open_scratch_folder(QFileInfo(path).path());
  if (dir_fd < 0) return;
  write_scratch_record(dir_fd, QFile::encodeName(QFileInfo(path).fileName()), picture);
  ::close(dir_fd);
#else
  if (scratch_folder_ready(QFileInfo(path).path())) save_picture(picture, path);
#endif
}

}  // namespace

bool scratch_folder_ready(const QString& dir) {
  if (dir.isEmpty()) return false;
#ifdef Q_OS_UNIX
  const int fd = open_scratch_folder(dir);
  if (fd < 0) return false;
  ::close(fd);
  return true;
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
  record_transfer(picture);
  return picture;
}

}  // namespace zorvek
