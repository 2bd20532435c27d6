/*
 * Turns each dialog call into a DialogRequest, hands it to the one installed provider and
 * translates the DialogAnswer into the caller's terms. The file dialogs carry state from one use
 * to the next: the answer's folder feeds the start folder of the following request, and the name
 * and type index are offered again. The free functions keep nothing between calls. Where no
 * provider is installed, value-returning calls give their cancelled or negative result and
 * messages are dropped.
 */
#include "platform/common_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace zorvek {

namespace {
// Borrowed, not owned: nothing here deletes it, so whoever installs a provider must install
// another or null before destroying it.
DialogProvider* g_provider = nullptr;
}  // namespace

void set_dialog_provider(DialogProvider* provider) { g_provider = provider; }
DialogProvider* dialog_provider() { return g_provider; }

void CommonDialog::show_open() { show_file(DialogKind::open); }
void CommonDialog::show_save() { show_file(DialogKind::save); }

void CommonDialog::show_file(DialogKind kind) {
  DialogRequest request;
  request.kind = kind;
  request.title = dialog_title;
  request.init_dir = start_folder();
  request.filter = filter;
  request.filter_index = filter_index;
  // The name is offered only in its own folder: elsewhere it would name a file that is
  // not there.
  if (!file_name.isEmpty() &&
      QDir::cleanPath(QFileInfo(file_name).absolutePath()) == QDir::cleanPath(request.init_dir))
    request.file_name = file_name;
  request.colour = color;
  DialogProvider* provider = dialog_provider();
  // A default DialogAnswer has accepted false, so a null provider takes the same path as a cancel.
  const DialogAnswer answer = provider ? provider->run(request) : DialogAnswer{};
  if (!answer.accepted) {
    // A cancelled dialog leaves no name behind; the type index stays as it was.
    file_name.clear();
    // Even a cancelled dialog moves the next start folder to where the user had browsed.
    if (!answer.directory.isEmpty()) last_folder_ = answer.directory;
    return;
  }
  file_name = answer.file_name;
  filter_index = answer.filter_index;
  if (!file_name.isEmpty())
    last_folder_ = QFileInfo(file_name).absolutePath();
  else if (!answer.directory.isEmpty())
    last_folder_ = answer.directory;
}

QString CommonDialog::start_folder() const {
  if (!init_dir.isEmpty()) return init_dir;
  if (!last_folder_.isEmpty()) {
    // A folder removed since is replaced by the nearest one above it.
    QString dir = QDir::cleanPath(last_folder_);
    // Climbs one level per turn: if /a/b is gone, /a/b/c tries /a/b/c, then /a/b, and returns /a.
    // A root is its own parent, so up == dir ends the loop.
    for (;;) {
      if (QFileInfo(dir).isDir()) return dir;
      const QString up = QFileInfo(dir).path();
      if (up == dir) break;
      dir = up;
    }
  }
  return first_dialog_folder();
}

QString first_dialog_folder() {
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  // writableLocation can name a folder that does not exist, hence the isDir check.
  if (!pictures.isEmpty() && QFileInfo(pictures).isDir()) return pictures;
  return QDir::homePath();
}

bool CommonDialog::show_color() {
  DialogRequest request;
  request.kind = DialogKind::colour;
  request.title = dialog_title;
  request.colour = color;
  DialogProvider* provider = dialog_provider();
  const DialogAnswer answer = provider ? provider->run(request) : DialogAnswer{};
  if (!answer.accepted) return false;
  color = answer.colour;
  return true;
}

void show_message(const QString& text, const QString& title) {
  DialogRequest request;
  request.kind = DialogKind::message;
  request.title = title;
  request.text = text;
  if (DialogProvider* provider = dialog_provider()) provider->run(request);
}

bool ask_question(const QString& text, const QString& title) {
  DialogRequest request;
  request.kind = DialogKind::question;
  request.title = title;
  request.text = text;
  DialogProvider* provider = dialog_provider();
  return provider && provider->run(request).accepted;
}

SaveChoice ask_save_changes(const QString& text, const QString& title) {
  DialogRequest request;
  request.kind = DialogKind::save_changes;
  request.title = title;
  request.text = text;
  DialogProvider* provider = dialog_provider();
  if (!provider) return SaveChoice::cancel;
  const DialogAnswer answer = provider->run(request);
  if (!answer.accepted) return SaveChoice::cancel;
  // discard only has meaning in an accepted answer, so the cancel test must come first.
  return answer.discard ? SaveChoice::discard : SaveChoice::save;
}

bool ask_restore(const QString& text, const QString& title) {
  DialogRequest request;
  request.kind = DialogKind::restore;
  request.title = title;
  request.text = text;
  DialogProvider* provider = dialog_provider();
  return provider && provider->run(request).accepted;
}

QList<FilterEntry> parse_filter(const QString& filter) {
  // The final "|" ends the list; it does not start an empty entry.
  QString body = filter;
  if (body.endsWith(QLatin1Char('|'))) body.chop(1);
  QList<FilterEntry> entries;
  if (body.isEmpty()) return entries;
  const QStringList parts = body.split(QLatin1Char('|'));
  // Testing i + 1 keeps parts[i + 1] in range and drops an unpaired last part: "A|*.a|B" splits
  // into three parts and gives one entry.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) entries.append({parts[i], parts[i + 1]});
  return entries;
}

}  // namespace zorvek
