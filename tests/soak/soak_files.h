#pragma once
// The files the soak's dialogs answer with: pictures that load, files that must be
// refused (truncated, lying about their size, not pictures at all, not files at all), and
// places a save cannot write to. All of them live in one temporary folder.
#include <QString>
#include <QStringList>

namespace zorvek::soak {

struct SoakFiles {
  // Makes every file in `dir`; `large` adds a big picture that loads.
  void make(const QString& dir, bool large);

  QStringList good;      // small pictures of each kind that load
  QString large;         // a big picture that loads (empty when not made)
  QStringList refused;   // names an open must refuse: missing, broken, folder, FIFO, empty
  QStringList save_ok;   // names a save may write (a few, reused)
  QStringList save_bad;  // names a save cannot write
};

}  // namespace zorvek::soak
