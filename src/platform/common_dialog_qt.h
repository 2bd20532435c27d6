#pragma once
#include <QFileIconProvider>
#include <QStringList>

#include "platform/common_dialog.h"

class QFileDialog;

namespace zorvek {

// Shows QFileDialog and QColorDialog. Each "description|pattern|" pair becomes a name
// filter in the same order ("*.*" becomes "*", matching is case-insensitive) and the
// chosen filter is reported back as a 1-based index.
class QtDialogProvider : public DialogProvider {
 public:
  DialogAnswer run(const DialogRequest& request) override;
};

// The file dialog's name filters for a "description|pattern|" filter, one per entry in
// the same order: "description (pattern)", "*.*" as "*", ";" between patterns as a blank.
QStringList qt_name_filters(const QString& filter);
// 1-based index of `selected` among `name_filters`; 0 when it is not one of them.
int filter_index_of(const QStringList& name_filters, const QString& selected);

// Icons and type names for the file dialog's list, decided from the name and the kind of
// entry (folder, file, device, pipe, socket; links followed) alone. No entry is opened or
// read: the default provider reads a file's content to guess its type, and a read of a
// file such as /proc/kmsg never returns. Stateless, so one instance serves every dialog.
class NameOnlyIconProvider : public QFileIconProvider {
 public:
  QIcon icon(IconType type) const override;
  QIcon icon(const QFileInfo& info) const override;
  QString type(const QFileInfo& info) const override;
};
// The one instance the file dialogs use.
NameOnlyIconProvider* name_only_icon_provider();

// The provider's two halves around exec(), apart so they can be checked without showing
// a dialog: set up the open or save dialog for a request, and read its answer. The dialog
// is best made with the request's folder (QFileDialog(parent, title, init_dir)), so it
// lists nothing else first.
void setup_file_dialog(QFileDialog& dialog, const DialogRequest& request);
DialogAnswer file_dialog_answer(const QFileDialog& dialog, bool accepted,
                                const DialogRequest& request);

}  // namespace zorvek
