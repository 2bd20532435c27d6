#pragma once
// Shows the busy cursor while an object of this type lives: around work the user waits
// for, such as allocating or clearing a large picture.
#include <QApplication>
#include <QCursor>

namespace zorvek {

class BusyCursor {
 public:
  BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace zorvek
