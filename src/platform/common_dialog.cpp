/*
 * Dialog requests go from here to the one installed DialogProvider, and its answer is copied back
 * into the CommonDialog that asked. With no provider a default answer stands in, which counts as a
 * cancel. File dialogs and the colour dialog share this path but treat a cancel differently: the
 * first clears the file name, the second changes nothing.
 */
#include "platform/common_dialog.h"

#include <QStringList>

namespace zorvek {

namespace {
// Not owned: whoever installs a provider keeps it alive until it is replaced or reset to null.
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
  request.init_dir = init_dir;
  request.filter = filter;
  request.filter_index = filter_index;
  request.file_name = file_name;
  request.colour = color;
  DialogProvider* provider = dialog_provider();
  const DialogAnswer answer = provider ? provider->run(request) : DialogAnswer{};
  if (!answer.accepted) {
    // A cancelled dialog leaves no name behind; the type index stays as it was.
    file_name.clear();
    return;
  }
  file_name = answer.file_name;
  filter_index = answer.filter_index;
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

QList<FilterEntry> parse_filter(const QString& filter) {
  // The final "|" ends the list; it does not start an empty entry.
  QString body = filter;
  if (body.endsWith(QLatin1Char('|'))) body.chop(1);
  QList<FilterEntry> entries;
  if (body.isEmpty()) return entries;
  const QStringList parts = body.split(QLatin1Char('|'));
  // Takes the parts in pairs and drops a description left without a pattern: "A|*.a|B" splits into
  // three parts and gives one entry.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) entries.append({parts[i], parts[i + 1]});
  return entries;
}

}  // namespace zorvek
