#pragma once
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

// The provider's two halves around exec(), apart so they can be checked without showing
// a dialog: set up the open or save dialog for a request, and read its answer.
void setup_file_dialog(QFileDialog& dialog, const DialogRequest& request);
DialogAnswer file_dialog_answer(const QFileDialog& dialog, bool accepted,
                                const DialogRequest& request);

}  // namespace zorvek
