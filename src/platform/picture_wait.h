#pragma once
// What the user sees while a picture file is read. The read runs in a process of its
// own; the program asks the process-wide PictureWait, about every 50 ms, whether to go
// on waiting for it. The program installs one that shows a dialog with Cancel once the
// read has taken half a second; tests install a scripted one; without one the read
// runs to its end or its limits, and nothing is shown.
#include <QString>

namespace zorvek {

class PictureWait {
 public:
  virtual ~PictureWait() = default;
  // `elapsed_ms` since the read of `path` began (0 on the first call, made before the
  // reader is waited on at all); false stops the read, as the user's cancel.
  virtual bool keep_waiting(const QString& path, qint64 elapsed_ms) = 0;
  // The read has ended, whichever way.
  virtual void finished() = 0;
};

void set_picture_wait(PictureWait* wait);
PictureWait* picture_wait();

}  // namespace zorvek
