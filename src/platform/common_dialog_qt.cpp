#include "platform/common_dialog_qt.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QMimeDatabase>
#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace zorvek {

namespace {

// Qt separates patterns with blanks, so each part is trimmed and empty ones dropped: "*.bmp; *.*"
// becomes "*.bmp *".
QString qt_patterns(const QString& pattern) {
  QStringList out;
  for (const QString& part : pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const QString p = part.trimmed();
    if (p.isEmpty()) continue;
    out.append(p == QLatin1String("*.*") ? QStringLiteral("*") : p);
  }
  return out.join(QLatin1Char(' '));
}

// What an entry of the list is, from its status only (links followed).
enum class EntryKind { folder, file, special, missing };

EntryKind entry_kind(const QFileInfo& info, QMimeType* special_type) {
#ifdef Q_OS_UNIX
  struct stat st {};
  const QByteArray name = QFile::encodeName(info.absoluteFilePath());
  if (name.isEmpty() || ::stat(name.constData(), &st) != 0) return EntryKind::missing;
  if (S_ISDIR(st.st_mode)) return EntryKind::folder;
  if (S_ISREG(st.st_mode)) return EntryKind::file;
  const char* inode = S_ISFIFO(st.st_mode)   ? "inode/fifo"
                      : S_ISCHR(st.st_mode)  ? "inode/chardevice"
                      : S_ISBLK(st.st_mode)  ? "inode/blockdevice"
                      : S_ISSOCK(st.st_mode) ? "inode/socket"
                                             : nullptr;
  if (special_type && inode) *special_type = QMimeDatabase().mimeTypeForName(QLatin1String(inode));
  return EntryKind::special;
#else
  Q_UNUSED(special_type);
  if (info.isDir()) return EntryKind::folder;
  if (info.isFile()) return EntryKind::file;
  return info.exists() ? EntryKind::special : EntryKind::missing;
#endif
}

// The type a regular file's name gives it; the file itself is not consulted.
QMimeType type_by_name(const QFileInfo& info) {
  return QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
}

// Qt's own words for the kinds of entry, in the user's language where Qt has them.
QString provider_text(const char* text) {
  return QCoreApplication::translate("QAbstractFileIconProvider", text);
}

QString type_text(const QMimeType& type) {
  if (!type.isValid() || type.isDefault()) return QString();
  return type.comment().isEmpty() ? type.name() : type.comment();
}

// The first pattern of a name filter "description (pattern pattern)", as the dialog reads it.
QString first_pattern(const QString& name_filter) {
  QString patterns = name_filter;
  const qsizetype open = name_filter.lastIndexOf(QLatin1Char('('));
  if (open >= 0 && name_filter.endsWith(QLatin1Char(')')))
    patterns = name_filter.mid(open + 1, name_filter.size() - open - 2);
  const QStringList list = patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  return list.isEmpty() ? QString() : list.first();
}

// Keeps the name in a save dialog's name field when the user picks another type. The
// dialog itself would put the new pattern's suffix in place of the name's ("holiday.bmp"
// under "*.gif*" becomes "holiday.gif*"), while the save command appends the type's
// extension to the name as the user gave it.
void keep_name_across_types(QFileDialog& dialog) {
  auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (!edit) return;
  struct Names {
    QString before;  // the field's text before its latest change
    QString now;
  };
  auto names = std::make_shared<Names>(Names{edit->text(), edit->text()});
  QObject::connect(edit, &QLineEdit::textChanged, &dialog, [names](const QString& text) {
    names->before = names->now;
    names->now = text;
  });
  // The dialog changes the name before it reports the new type; undo exactly that change.
  QObject::connect(
      &dialog, &QFileDialog::filterSelected, edit, [names, edit](const QString& name_filter) {
        const QString old = names->before;
        const QString old_suffix = QFileInfo(old).suffix();
        const QString new_suffix = QFileInfo(first_pattern(name_filter)).suffix();
        if (old_suffix.isEmpty() || new_suffix.isEmpty()) return;
        const QString rewritten = old.left(old.size() - old_suffix.size()) + new_suffix;
        if (edit->text() == rewritten && rewritten != old) edit->setText(old);
      });
}

}  // namespace

QStringList qt_name_filters(const QString& filter) {
  QStringList filters;
  for (const FilterEntry& e : parse_filter(filter))
    filters.append(e.description + QStringLiteral(" (") + qt_patterns(e.pattern) +
                   QLatin1Char(')'));
  return filters;
}

int filter_index_of(const QStringList& name_filters, const QString& selected) {
  // A missing filter gives -1 + 1 = 0; of two identical filters the first is reported.
  return int(name_filters.indexOf(selected)) + 1;
}

QIcon NameOnlyIconProvider::icon(IconType type) const { return QFileIconProvider::icon(type); }

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const {
  if (info.isRoot()) return icon(Drive);
  QMimeType special;
  switch (entry_kind(info, &special)) {
    case EntryKind::folder:
      return icon(Folder);
    case EntryKind::file: {
      const QMimeType type = type_by_name(info);
      if (!type.isDefault()) {
        const QIcon themed =
            QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
        if (!themed.isNull()) return themed;
      }
      return icon(File);
    }
    case EntryKind::special:
      if (special.isValid()) {
        const QIcon themed = QIcon::fromTheme(special.iconName());
        if (!themed.isNull()) return themed;
      }
      return icon(File);
    case EntryKind::missing:
      break;
  }
  return icon(File);
}

QString NameOnlyIconProvider::type(const QFileInfo& info) const {
  if (info.isRoot()) return provider_text("Drive");
  QMimeType special;
  switch (entry_kind(info, &special)) {
    case EntryKind::folder:
      return provider_text("Folder");
    case EntryKind::file: {
      const QString text = type_text(type_by_name(info));
      return text.isEmpty() ? provider_text("File") : text;
    }
    case EntryKind::special: {
      const QString text = type_text(special);
      return text.isEmpty() ? provider_text("Unknown") : text;
    }
    case EntryKind::missing:
      break;
  }
  // A link whose target is gone.
  return info.isSymLink() ? provider_text("Shortcut") : provider_text("Unknown");
}

NameOnlyIconProvider* name_only_icon_provider() {
  // Never destroyed: it caches icons, which must not outlive the application object.
  static NameOnlyIconProvider* const provider = new NameOnlyIconProvider;
  return provider;
}

void setup_file_dialog(QFileDialog& dialog, const DialogRequest& request) {
  const bool save = request.kind == DialogKind::save;
  // Qt's own dialog, so that the filters match regardless of case, the chosen filter reads
  // back as one of ours, and its list takes the provider below.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setIconProvider(name_only_icon_provider());
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // The save command asks about the file it will write (the name with the type's
  // extension appended), not about the name typed here.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  if (!request.title.isEmpty()) dialog.setWindowTitle(request.title);
  if (!request.init_dir.isEmpty()) dialog.setDirectory(request.init_dir);
  const QStringList filters = qt_name_filters(request.filter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    const int index = request.filter_index;
    if (index >= 1 && index <= int(filters.size())) dialog.selectNameFilter(filters[index - 1]);
  }
  if (!request.file_name.isEmpty()) dialog.selectFile(QFileInfo(request.file_name).fileName());
  if (save) keep_name_across_types(dialog);
}

DialogAnswer file_dialog_answer(const QFileDialog& dialog, bool accepted,
                                const DialogRequest& request) {
  DialogAnswer answer;
  answer.filter_index = request.filter_index;
  answer.directory = dialog.directory().absolutePath();
  if (!accepted) return answer;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return answer;
  answer.accepted = true;
  answer.file_name = files.first();
  const int index = filter_index_of(dialog.nameFilters(), dialog.selectedNameFilter());
  if (index > 0) answer.filter_index = index;
  return answer;
}

DialogAnswer QtDialogProvider::run(const DialogRequest& request) {
  QWidget* parent = QApplication::activeWindow();
  const QString title =
      request.title.isEmpty() ? QApplication::applicationDisplayName() : request.title;
  if (request.kind == DialogKind::message) {
    QMessageBox::warning(parent, title, request.text);
    DialogAnswer answer;
    answer.accepted = true;
    return answer;
  }
  if (request.kind == DialogKind::question) {
    DialogAnswer answer;
    answer.accepted =
        QMessageBox::question(parent, title, request.text, QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) == QMessageBox::Yes;
    return answer;
  }
  if (request.kind == DialogKind::save_changes) {
    // Save is the default; Escape cancels.
    const QMessageBox::StandardButton b = QMessageBox::warning(
        parent, title, request.text,
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    DialogAnswer answer;
    answer.accepted = b == QMessageBox::Save || b == QMessageBox::Discard;
    answer.discard = b == QMessageBox::Discard;
    return answer;
  }
  if (request.kind == DialogKind::restore) {
    // Restore is the default (Return); with no button that rejects, Escape and the close
    // button do nothing: the picture goes only when the user says so.
    QMessageBox box(QMessageBox::Question, title, request.text, QMessageBox::NoButton, parent);
    QPushButton* restore = box.addButton(QStringLiteral("Restore"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
    box.setDefaultButton(restore);
    box.exec();
    DialogAnswer answer;
    answer.accepted = box.clickedButton() == restore;
    return answer;
  }
  if (request.kind == DialogKind::colour) {
    QColorDialog dialog(QColor::fromRgb(resolve(request.colour)), parent);
    if (!request.title.isEmpty()) dialog.setWindowTitle(request.title);
    DialogAnswer answer;
    answer.colour = request.colour;
    if (dialog.exec() == QDialog::Accepted) {
      answer.accepted = true;
      answer.colour = from_qrgb(dialog.selectedColor().rgb());
    }
    return answer;
  }
  // Made in the request's folder, so it lists no other folder first.
  QFileDialog dialog(parent, request.title, request.init_dir);
  setup_file_dialog(dialog, request);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  return file_dialog_answer(dialog, accepted, request);
}

}  // namespace zorvek
