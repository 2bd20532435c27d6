#pragma once
// File > Open recent: the last eight files opened or saved, kept between runs in the
// program's settings, each opened again as the command it was last used with (a layered
// file as the layers, a picture as the background). The settings hold the list; the menu
// is brought up to date from them each time it opens, so programs running side by side
// share one list. A file that is no longer there stays in the list, shown disabled, and
// comes back to life when the file does.
#include <QList>
#include <QString>
#include <array>
#include <functional>

#include "model/commands.h"

class QAction;
class QMenu;

namespace zorvek {

struct RecentFile {
  QString path;  // absolute
  RecentKind kind;
  bool operator==(const RecentFile&) const = default;
};

class RecentFiles {
 public:
  static constexpr int kMaxFiles = 8;

  // Fills `menu`; `open` opens an entry as its kind says.
  RecentFiles(QMenu* menu, std::function<void(const QString&, RecentKind)> open);

  // A file just opened or saved: it goes to the top of the list (once), as `kind`.
  void add(const QString& path, RecentKind kind);
  // The list, most recent first, as the settings hold it now.
  QList<RecentFile> files() const;
  // The "Clear list" entry: forgets every file.
  void clear();
  // The menu as the settings say; runs each time the menu opens.
  void show_files();

  QMenu* menu() const { return menu_; }

 private:
  void store(const QList<RecentFile>& files);

  QMenu* menu_;
  std::function<void(const QString&, RecentKind)> open_;
  // The entries are made once and only relabelled: one of them may be the action whose
  // trigger is adding the file it opened.
  std::array<QAction*, kMaxFiles> entries_{};
  QAction* none_ = nullptr;
  QAction* clear_ = nullptr;
};

}  // namespace zorvek
