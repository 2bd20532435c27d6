/*
 * Keeps a short list of paths in the settings and mirrors it in a menu. No copy of the list is
 * held between calls: files() checks and trims what the settings hold, store() writes a list
 * whole, and show_files() then relabels the entries to match. A triggered entry carries its path
 * as action data and looks up its kind in the list as it stands at that moment.
 */
#include "shell/recent_files.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMenu>
#include <QSettings>
#include <algorithm>
#include <optional>

#include "shell/program_identity.h"

namespace zorvek {

namespace {

const QString kGroup = QStringLiteral("recent_files");
const QString kArray = QStringLiteral("files");
const QString kPath = QStringLiteral("path");
const QString kKind = QStringLiteral("kind");
// Entries read at most, valid or not, from a settings file someone else may have written.
constexpr int kMaxRead = 64;

QString kind_name(RecentKind kind) {
  return kind == RecentKind::layers ? QStringLiteral("layers") : QStringLiteral("background");
}

// An unknown or missing name gives nothing, and files() then skips the entry instead of guessing a
// kind.
std::optional<RecentKind> kind_from_name(const QString& name) {
  if (name == QLatin1String("layers")) return RecentKind::layers;
  if (name == QLatin1String("background")) return RecentKind::background;
  return std::nullopt;
}

// Paths are compared as text, so "/a/./b.png" and "/a/b.png" must come out alike. Symbolic links
// are not resolved: a link and its target count as two files.
QString absolute(const QString& path) {
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// "&3  name.ora   (folder)": the number is the entry's key; a '&' in a name is no key.
QString entry_text(int n, const QString& path, const QFontMetrics& metrics) {
  const QFileInfo info(path);
  QString name = info.fileName();
  QString folder =
      metrics.elidedText(QDir::toNativeSeparators(info.path()), Qt::ElideMiddle, 320);
  name.replace(QLatin1Char('&'), QStringLiteral("&&"));
  folder.replace(QLatin1Char('&'), QStringLiteral("&&"));
  // Both texts go in with one arg() call, so a name such as "a%3.png" stays as it is; a separate
  // call for the folder would put it into the name as well.
  return QStringLiteral("&%1  %2   (%3)").arg(n).arg(name, folder);
}

}  // namespace

RecentFiles::RecentFiles(QMenu* menu, std::function<void(const QString&, RecentKind)> open)
    : menu_(menu), open_(std::move(open)) {
  menu_->setToolTipsVisible(true);
  for (int i = 0; i < kMaxFiles; ++i) {
    QAction* a = menu_->addAction(QString());
    a->setObjectName(QStringLiteral("recent_%1").arg(i + 1));
    QObject::connect(a, &QAction::triggered, menu_, [this, a] {
      // Copied out first: open_ may lead to add(), whose show_files() gives this action another
      // path.
      const QString path = a->data().toString();
      for (const RecentFile& f : files())
        if (f.path == path) {
          // The menu may show a file that has gone since it opened.
          if (QFileInfo(path).isFile()) open_(path, f.kind);
          break;
        }
      show_files();
    });
    entries_[std::size_t(i)] = a;
  }
  none_ = menu_->addAction(QStringLiteral("No files opened or saved yet"));
  none_->setObjectName(QStringLiteral("recent_none"));
  none_->setEnabled(false);
  menu_->addSeparator();
  clear_ = menu_->addAction(QStringLiteral("&Clear list"));
  clear_->setObjectName(QStringLiteral("recent_clear"));
  clear_->setToolTip(QStringLiteral("Forget the files listed here (the files stay as they are)"));
  QObject::connect(clear_, &QAction::triggered, menu_, [this] { clear(); });
  QObject::connect(menu_, &QMenu::aboutToShow, menu_, [this] { show_files(); });
  show_files();
}

QList<RecentFile> RecentFiles::files() const {
  QList<RecentFile> list;
  const std::unique_ptr<QSettings> settings = program_settings();
  settings->beginGroup(kGroup);
  const int size = std::min(settings->beginReadArray(kArray), kMaxRead);
  for (int i = 0; i < size && list.size() < kMaxFiles; ++i) {
    settings->setArrayIndex(i);
    const QVariant path = settings->value(kPath);
    const std::optional<RecentKind> kind = kind_from_name(settings->value(kKind).toString());
    // In an INI file a bare comma in a value makes it a list of strings, which fails the type test
    // here.
    if (path.typeId() != QMetaType::QString || !kind) continue;
    const QString p = path.toString();
    if (p.isEmpty() || QFileInfo(p).isRelative()) continue;
    const RecentFile f{absolute(p), *kind};
    // The first of two equal paths wins, the more recent one, since add() puts new files in front.
    const auto same = [&](const RecentFile& g) { return g.path == f.path; };
    if (std::none_of(list.begin(), list.end(), same)) list.append(f);
  }
  settings->endArray();
  settings->endGroup();
  return list;
}

void RecentFiles::store(const QList<RecentFile>& files) {
  const std::unique_ptr<QSettings> settings = program_settings();
  settings->beginGroup(kGroup);
  // An empty key removes everything in the open group. Without this, going from eight files to
  // three would leave the old entries 4 to 8 behind in the settings.
  settings->remove(QString());
  settings->beginWriteArray(kArray, int(files.size()));
  for (int i = 0; i < int(files.size()); ++i) {
    settings->setArrayIndex(i);
    settings->setValue(kPath, files[i].path);
    settings->setValue(kKind, kind_name(files[i].kind));
  }
  settings->endArray();
  settings->endGroup();
}

void RecentFiles::add(const QString& path, RecentKind kind) {
  if (path.isEmpty()) return;
  const RecentFile added{absolute(path), kind};
  // Read again: another running program may have added files since.
  QList<RecentFile> list = files();
  // The path is taken out whatever its kind, so a background file added again as layers has one
  // entry, with the new kind. A ninth file pushes out the last.
  list.removeIf([&](const RecentFile& f) { return f.path == added.path; });
  list.prepend(added);
  while (list.size() > kMaxFiles) list.removeLast();
  store(list);
  show_files();
}

void RecentFiles::clear() {
  store({});
  show_files();
}

void RecentFiles::show_files() {
  const QList<RecentFile> list = files();
  const QFontMetrics metrics(menu_->font());
  for (int i = 0; i < kMaxFiles; ++i) {
    QAction* a = entries_[std::size_t(i)];
    const bool used = i < list.size();
    a->setVisible(used);
    if (!used) {
      // A hidden entry keeps no path, so it can match nothing in files().
      a->setData(QString());
      continue;
    }
    const RecentFile& f = list[i];
    const bool there = QFileInfo(f.path).isFile();
    a->setText(entry_text(i + 1, f.path, metrics));
    a->setData(f.path);
    a->setEnabled(there);
    QString tip = QDir::toNativeSeparators(f.path);
    if (!there)
      tip += QStringLiteral(": not found");
    else
      tip += f.kind == RecentKind::layers ? QStringLiteral(": opens as the layers")
                                          : QStringLiteral(": opens as the background");
    a->setToolTip(tip);
  }
  none_->setVisible(list.isEmpty());
  clear_->setEnabled(!list.isEmpty());
}

}  // namespace zorvek
