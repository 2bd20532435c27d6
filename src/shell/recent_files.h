#pragma once
// File > Open recent: the last eight files opened or saved, kept between runs, each opened
// again as the command it was last used with.
#include <QString>
#include <functional>

class QMenu;

namespace zorvek {

enum class RecentKind { layers, background };

class RecentFiles {
 public:
  // `open` opens an entry as its kind says.
  RecentFiles(QMenu* menu, std::function<void(const QString&, RecentKind)> open);
  // A file just opened or saved.
  void add(const QString& path, RecentKind kind);

 private:
  QMenu* menu_;
  std::function<void(const QString&, RecentKind)> open_;
};

}  // namespace zorvek
