// File > Open recent: the last eight files opened or saved, most recent first and each
// once, kept in the settings between runs, opened again as the command they were last used
// with; a file that has gone shows disabled until it comes back; a settings file written by
// someone else gives only what makes sense.
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSettings>
#include <gtest/gtest.h>

#include "shell/history_fixture.h"
#include "shell/program_identity.h"
#include "shell/recent_files.h"

namespace zorvek {

inline void PrintTo(const RecentFile& f, std::ostream* os) {
  *os << f.path.toStdString() << (f.kind == RecentKind::layers ? " (layers)" : " (background)");
}

namespace {

using testing::run_deferred_deletes;

// The entries the menu shows: each visible file entry's path, whether it is enabled.
struct Shown {
  QString path;
  bool enabled;
  bool operator==(const Shown&) const = default;
};
QList<Shown> shown(QMenu* menu) {
  QList<Shown> list;
  for (int i = 1; i <= RecentFiles::kMaxFiles; ++i) {
    auto* a = menu->findChild<QAction*>(QStringLiteral("recent_%1").arg(i));
    EXPECT_NE(a, nullptr);
    if (a && a->isVisible()) list.append({a->data().toString(), a->isEnabled()});
  }
  return list;
}

// A bare list on a menu of its own, as a second running program would have.
class RecentFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    recent.clear();
  }
  void TearDown() override { recent.clear(); }
  QString file(const QString& name) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    return path;
  }
  QAction* entry(int n) { return menu.findChild<QAction*>(QStringLiteral("recent_%1").arg(n)); }

  QTemporaryDir dir;
  QMenu menu;
  QList<RecentFile> opened;
  RecentFiles recent{&menu, [this](const QString& path, RecentKind kind) {
                       opened.append({path, kind});
                     }};
};

TEST_F(RecentFilesTest, TheLastEightMostRecentFirstEachOnceAsLastUsed) {
  QStringList paths;
  for (int i = 0; i < 10; ++i) paths << file(QStringLiteral("f%1.ora").arg(i));
  for (const QString& p : paths) recent.add(p, RecentKind::layers);
  QList<RecentFile> expected;
  for (int i = 9; i >= 2; --i) expected.append({paths[i], RecentKind::layers});
  EXPECT_EQ(recent.files(), expected);

  // Used again: to the top, once, as the command it was used with this time.
  recent.add(paths[4], RecentKind::background);
  expected.removeAll(RecentFile{paths[4], RecentKind::layers});
  expected.prepend({paths[4], RecentKind::background});
  EXPECT_EQ(recent.files(), expected);
  // A name given another way to the same file is the same entry.
  recent.add(dir.path() + QStringLiteral("/./sub/../f4.ora"), RecentKind::background);
  EXPECT_EQ(recent.files(), expected);

  // The menu shows them in that order, numbered, the number being the entry's key.
  QList<Shown> want;
  for (const RecentFile& f : expected) want.append({f.path, true});
  EXPECT_EQ(shown(&menu), want);
  EXPECT_TRUE(entry(1)->text().startsWith(QStringLiteral("&1  f4.ora")));
  EXPECT_TRUE(entry(8)->text().startsWith(QStringLiteral("&8  f2.ora")));
  EXPECT_TRUE(entry(1)->toolTip().contains(QStringLiteral("background")));
  EXPECT_TRUE(entry(2)->toolTip().contains(QStringLiteral("layers")));
  EXPECT_FALSE(menu.findChild<QAction*>(QStringLiteral("recent_none"))->isVisible());
}

TEST_F(RecentFilesTest, AnEntryOpensAsTheCommandItWasLastUsedWith) {
  const QString layered = file(QStringLiteral("a.ora"));
  const QString picture = file(QStringLiteral("b & c.png"));
  recent.add(layered, RecentKind::layers);
  recent.add(picture, RecentKind::background);
  // A '&' in a name is shown, not taken for a key.
  EXPECT_TRUE(entry(1)->text().startsWith(QStringLiteral("&1  b && c.png")));
  entry(1)->trigger();
  entry(2)->trigger();
  EXPECT_EQ(opened, QList<RecentFile>({{picture, RecentKind::background},
                                       {layered, RecentKind::layers}}));
}

TEST_F(RecentFilesTest, TheListIsKeptForTheNextRunAndSharedWithOtherRunningPrograms) {
  const QString a = file(QStringLiteral("a.ora"));
  const QString b = file(QStringLiteral("b.bmp"));
  recent.add(a, RecentKind::layers);
  {
    // The next run (or another program running now) finds the list...
    QMenu other_menu;
    RecentFiles other(&other_menu, [](const QString&, RecentKind) {});
    EXPECT_EQ(other.files(), QList<RecentFile>({{a, RecentKind::layers}}));
    EXPECT_EQ(shown(&other_menu), QList<Shown>({{a, true}}));
    // ...and what it adds is in this one's menu the next time it opens.
    other.add(b, RecentKind::background);
  }
  menu.popup(QPoint(0, 0));
  menu.close();
  EXPECT_EQ(shown(&menu), QList<Shown>({{b, true}, {a, true}}));
}

TEST_F(RecentFilesTest, AFileThatHasGoneShowsDisabledUntilItComesBack) {
  const QString a = file(QStringLiteral("a.ora"));
  const QString b = file(QStringLiteral("b.ora"));
  recent.add(a, RecentKind::layers);
  recent.add(b, RecentKind::layers);
  ASSERT_TRUE(QFile::remove(a));
  recent.show_files();
  EXPECT_EQ(shown(&menu), QList<Shown>({{b, true}, {a, false}}));
  EXPECT_TRUE(entry(2)->toolTip().contains(QStringLiteral("not found")));
  // Gone after the menu opened: its trigger opens nothing.
  ASSERT_TRUE(QFile::remove(b));
  entry(1)->trigger();
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_EQ(shown(&menu), QList<Shown>({{b, false}, {a, false}}));
  // Back again (the disk is mounted again, say): it opens.
  file(QStringLiteral("a.ora"));
  recent.show_files();
  EXPECT_EQ(shown(&menu), QList<Shown>({{b, false}, {a, true}}));
  entry(2)->trigger();
  EXPECT_EQ(opened, QList<RecentFile>({{a, RecentKind::layers}}));
}

TEST_F(RecentFilesTest, ClearListForgetsEveryFile) {
  auto* clear = menu.findChild<QAction*>(QStringLiteral("recent_clear"));
  auto* none = menu.findChild<QAction*>(QStringLiteral("recent_none"));
  ASSERT_NE(clear, nullptr);
  ASSERT_NE(none, nullptr);
  EXPECT_FALSE(clear->isEnabled());
  EXPECT_TRUE(none->isVisible());
  EXPECT_FALSE(none->isEnabled());
  const QString a = file(QStringLiteral("a.ora"));
  recent.add(a, RecentKind::layers);
  EXPECT_TRUE(clear->isEnabled());
  EXPECT_FALSE(none->isVisible());
  clear->trigger();
  EXPECT_TRUE(recent.files().isEmpty());
  EXPECT_TRUE(shown(&menu).isEmpty());
  EXPECT_TRUE(none->isVisible());
  EXPECT_TRUE(QFile::exists(a));
}

// What another program, an older version or a hand may have left in the settings.
TEST_F(RecentFilesTest, ASettingsFileOfAnyContentGivesOnlyWhatMakesSense) {
  const QString a = file(QStringLiteral("a.ora"));
  const QString b = file(QStringLiteral("b.png"));
  struct Entry {
    QVariant path;
    QVariant kind;
  };
  const QList<Entry> written = {
      {QString(), QStringLiteral("layers")},                   // no path
      {QStringLiteral("relative/c.ora"), QStringLiteral("layers")},
      {a, QStringLiteral("zip")},                              // a kind we do not know
      {QStringList({a, b}), QStringLiteral("layers")},        // not a path
      {a, QVariant()},                                         // no kind
      {b, QStringLiteral("background")},
      {b, QStringLiteral("layers")},                           // the same file again
      {a, QStringLiteral("layers")},
  };
  {
    const std::unique_ptr<QSettings> s = program_settings();
    s->beginGroup(QStringLiteral("recent_files"));
    s->beginWriteArray(QStringLiteral("files"));
    for (int i = 0; i < int(written.size()); ++i) {
      s->setArrayIndex(i);
      if (!written[i].path.isNull()) s->setValue(QStringLiteral("path"), written[i].path);
      if (!written[i].kind.isNull()) s->setValue(QStringLiteral("kind"), written[i].kind);
    }
    s->endArray();
    s->endGroup();
  }
  EXPECT_EQ(recent.files(), QList<RecentFile>({{b, RecentKind::background},
                                               {a, RecentKind::layers}}));

  // A count far beyond what is there, or below zero.
  for (const QVariant& size : {QVariant(1000000000), QVariant(-5), QVariant(QStringLiteral("x"))}) {
    {
      const std::unique_ptr<QSettings> s = program_settings();
      s->setValue(QStringLiteral("recent_files/files/size"), size);
    }
    const QList<RecentFile> files = recent.files();
    EXPECT_LE(files.size(), RecentFiles::kMaxFiles);
  }
  // Adding rewrites the list whole, in our own form.
  recent.add(a, RecentKind::background);
  EXPECT_EQ(recent.files().first(), (RecentFile{a, RecentKind::background}));
}

// Through the real windows: the palette's open and save (and File > Export picture…) add
// their files; an entry opens a picture as the background again.
class RecentFilesWindowTest : public testing::HistoryFixture {
 protected:
  void SetUp() override {
    HistoryFixture::SetUp();
    if (HasFatalFailure()) return;
    ws.recent_files().clear();
  }
  void TearDown() override { ws.recent_files().clear(); }
  QMenu* menu() {
    return ws.main_window().file_menu()->findChild<QMenu*>(QStringLiteral("open_recent"));
  }
  QAction* entry(int n) { return menu()->findChild<QAction*>(QStringLiteral("recent_%1").arg(n)); }
  std::mt19937 rng_;
};

TEST_F(RecentFilesWindowTest, OpenedAndSavedPicturesComeBackAsTheBackground) {
  ASSERT_NE(menu(), nullptr);
  EXPECT_EQ(menu()->menuAction()->text(), QStringLiteral("Open &recent"));
  const QString first = picture_file(rng_, 40, 30);
  const QString second = picture_file(rng_, 50, 20);
  dialogs.answer_file(first);
  palette().open_button()->click();
  dialogs.answer_file(second);
  ws.action(QStringLiteral("open_background"))->trigger();
  ASSERT_EQ(ws.stack().background.size(), QSize(50, 20));
  EXPECT_EQ(ws.recent_files().files(),
            QList<RecentFile>({{second, RecentKind::background}, {first, RecentKind::background}}));

  // The first one again, from the menu: it is the background and the most recent file.
  entry(2)->trigger();
  EXPECT_EQ(ws.stack().background.size(), QSize(40, 30));
  EXPECT_EQ(ws.document().history().undo_name(), QStringLiteral("open background"));
  EXPECT_EQ(ws.recent_files().files().first(), (RecentFile{first, RecentKind::background}));

  // A file that is not a picture (any more) opens nothing and changes nothing.
  {
    QFile f(second);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("no picture");
  }
  const int steps = ws.document().history().step_count();
  entry(2)->trigger();
  EXPECT_EQ(ws.stack().background.size(), QSize(40, 30));
  EXPECT_EQ(ws.document().history().step_count(), steps);

  // Saved: the palette's save and File > Export picture… add the file written (with the
  // extension the type appends), to open as the background.
  const QString saved = QDir(dir.path()).filePath(QStringLiteral("canvas"));
  dialogs.answer_file(saved, 2);
  palette().save_button()->click();
  ASSERT_TRUE(QFile::exists(saved + QStringLiteral(".bmp")));
  EXPECT_EQ(ws.recent_files().files().first(),
            (RecentFile{saved + QStringLiteral(".bmp"), RecentKind::background}));
  const QString exported = QDir(dir.path()).filePath(QStringLiteral("flat"));
  dialogs.answer_file(exported, 2);
  ws.action(QStringLiteral("export"))->trigger();
  EXPECT_EQ(ws.recent_files().files().first(),
            (RecentFile{exported + QStringLiteral(".bmp"), RecentKind::background}));
  // A cancelled save adds nothing.
  const QList<RecentFile> before = ws.recent_files().files();
  dialogs.cancel();
  palette().save_button()->click();
  EXPECT_EQ(ws.recent_files().files(), before);

  // The next run of the program offers the same files.
  Workspace next;
  EXPECT_EQ(next.recent_files().files(), before);
  auto* next_first =
      next.main_window().file_menu()->findChild<QAction*>(QStringLiteral("recent_1"));
  ASSERT_NE(next_first, nullptr);
  EXPECT_EQ(next_first->data().toString(), exported + QStringLiteral(".bmp"));
}

TEST_F(RecentFilesWindowTest, ALayeredEntryDoesNotOpenAsTheBackground) {
  const QString picture = picture_file(rng_, 40, 30);
  ws.remember_file(picture, RecentKind::layers);
  const QSize background = ws.stack().background.size();
  entry(1)->trigger();
  EXPECT_EQ(ws.stack().background.size(), background);
}

}  // namespace
}  // namespace zorvek
