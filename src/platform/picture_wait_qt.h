#pragma once
// The program's PictureWait: a read that takes half a second or more shows a window
// with a busy bar and Cancel ("picture_wait"), modal, so nothing else can be done while
// the read runs, but the windows still paint and the program answers.
#include <QPointer>
#include <QProgressDialog>

#include "platform/picture_wait.h"

namespace zorvek {

class QtPictureWait : public PictureWait {
 public:
  static constexpr qint64 kShowAfterMs = 500;

  ~QtPictureWait() override;
  bool keep_waiting(const QString& path, qint64 elapsed_ms) override;
  void finished() override;

  // The window while it is shown, else null.
  QProgressDialog* dialog() const { return dialog_; }

 private:
  void show(const QString& path);
  QPointer<QProgressDialog> dialog_;
  bool cancelled_ = false;
};

}  // namespace zorvek
