/*
 * Requests are turned into modal Qt dialogs here, and the outcome into a DialogAnswer. Messages
 * and colours are handled within run(); open and save go through setup_file_dialog(), exec() and
 * file_dialog_answer() in that order. The filter index is 1-based on the way in and out, while Qt
 * selects filters by their text, so both halves rely on the list built by qt_name_filters().
 */
#include "platform/common_dialog_qt.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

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

void setup_file_dialog(QFileDialog& dialog, const DialogRequest& request) {
  const bool save = request.kind == DialogKind::save;
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // Qt's own dialog, so that the filters match regardless of case and the chosen filter
  // reads back as one of ours. The name is used as chosen: no overwrite question about a
  // name that the save command extends anyway.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  if (!request.title.isEmpty()) dialog.setWindowTitle(request.title);
  if (!request.init_dir.isEmpty()) dialog.setDirectory(request.init_dir);
  const QStringList filters = qt_name_filters(request.filter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    const int index = request.filter_index;
    // Index 2 selects filters[1]; an index outside the list leaves the dialog's own initial
    // choice.
    if (index >= 1 && index <= int(filters.size())) dialog.selectNameFilter(filters[index - 1]);
  }
  if (!request.file_name.isEmpty()) dialog.selectFile(request.file_name);
}

DialogAnswer file_dialog_answer(const QFileDialog& dialog, bool accepted,
                                const DialogRequest& request) {
  DialogAnswer answer;
  // Preset so that a cancel, an empty selection or an unrecognised filter hands back the index the
  // caller sent.
  answer.filter_index = request.filter_index;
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
  // Null when no window of the application is active; the dialogs then open without a parent.
  QWidget* parent = QApplication::activeWindow();
  if (request.kind == DialogKind::message) {
    const QString title =
        request.title.isEmpty() ? QApplication::applicationDisplayName() : request.title;
    QMessageBox::warning(parent, title, request.text);
    DialogAnswer answer;
    answer.accepted = true;
    return answer;
  }
  if (request.kind == DialogKind::colour) {
    QColorDialog dialog(QColor::fromRgb(resolve(request.colour)), parent);
    if (!request.title.isEmpty()) dialog.setWindowTitle(request.title);
    DialogAnswer answer;
    answer.colour = request.colour;
    if (dialog.exec() == QDialog::Accepted) {
      answer.accepted = true;
      // Accepting yields a plain RGB value even if the request named a system colour; a cancel
      // returns the requested value unresolved.
      answer.colour = from_qrgb(dialog.selectedColor().rgb());
    }
    return answer;
  }
  QFileDialog dialog(parent);
  setup_file_dialog(dialog, request);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  return file_dialog_answer(dialog, accepted, request);
}

}  // namespace zorvek
