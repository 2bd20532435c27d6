#include "platform/picture_wait_qt.h"

#include <QApplication>
#include <QFileInfo>
#include <QProgressDialog>

namespace zorvek {

QtPictureWait::~QtPictureWait() { finished(); }

bool QtPictureWait::keep_waiting(const QString& path, qint64 elapsed_ms) {
  if (!dialog_ && !cancelled_ && elapsed_ms >= kShowAfterMs) show(path);
  // Paints, and lets the Cancel click (or the window's close, or Escape) arrive; the
  // other windows take no input while the modal window is up.
  if (dialog_) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return !cancelled_;
}

void QtPictureWait::finished() {
  delete dialog_.data();
  cancelled_ = false;
}

void QtPictureWait::show(const QString& path) {
  auto* dialog = new QProgressDialog(QApplication::activeWindow());
  dialog->setObjectName(QStringLiteral("picture_wait"));
  dialog->setWindowTitle(QStringLiteral("open"));
  dialog->setLabelText(QStringLiteral("reading %1").arg(QFileInfo(path).fileName()));
  dialog->setRange(0, 0);  // a busy bar: how long a decode takes is not known
  dialog->setMinimumDuration(0);
  dialog->setAutoClose(false);
  dialog->setAutoReset(false);
  dialog->setWindowModality(Qt::ApplicationModal);
  // Cancel, the window's close button and Escape all say so.
  QObject::connect(dialog, &QProgressDialog::canceled, dialog, [this] { cancelled_ = true; });
  dialog_ = dialog;
  dialog->show();
}

}  // namespace zorvek
