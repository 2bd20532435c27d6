// The menus as the user meets them: File, Edit and Help with their entries in order, each
// key reaching its action through the shortcut machinery from every window of the program
// (text fields keep the edit keys for their typing), the keys running the real commands,
// and the help windows opening beside the program without stopping it.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QRegularExpression>
#include <QShortcutEvent>
#include <QSlider>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <functional>

#include "shell/help.h"
#include "shell/history_fixture.h"
#include "shell/program_identity.h"
#include "tools/colour_palette.h"
#include "tools/set_brush.h"

namespace zorvek {
namespace {

using testing::PictureSnapshot;
using testing::same_snapshot;

using K = QKeySequence;

struct Key {
  Qt::Key key;
  Qt::KeyboardModifiers mods;
};

// Every key of the menus and the action it belongs to.
struct MenuKey {
  const char* action;
  Key key;
};
const MenuKey kMenuKeys[] = {
    {"new_picture", {Qt::Key_N, Qt::ControlModifier}},
    {"open_background", {Qt::Key_O, Qt::ControlModifier}},
    {"open_layers", {Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier}},
    {"save", {Qt::Key_S, Qt::ControlModifier}},
    {"save_layers_as", {Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier}},
    {"export", {Qt::Key_E, Qt::ControlModifier}},
    {"quit", {Qt::Key_Q, Qt::ControlModifier}},
    {"undo", {Qt::Key_Z, Qt::ControlModifier}},
    {"redo", {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier}},
    {"redo", {Qt::Key_Y, Qt::ControlModifier}},
    {"copy", {Qt::Key_C, Qt::ControlModifier}},
    {"paste", {Qt::Key_V, Qt::ControlModifier}},
};

// Takes the shortcut events the actions of the main window get, before they trigger
// anything: which action a key reached, and whether another one claimed the same key.
class ShortcutCatcher : public QObject {
 public:
  explicit ShortcutCatcher(QWidget* main) {
    for (QAction* a : main->actions()) a->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Shortcut) return false;
    reached << watched->objectName();
    ambiguous = ambiguous || static_cast<QShortcutEvent*>(event)->isAmbiguous();
    return true;
  }
  QStringList reached;
  bool ambiguous = false;
};

class MenusTest : public testing::HistoryFixture {
 protected:
  void SetUp() override {
    // Ctrl+Q closes the main window; that must not end the test program.
    QApplication::setQuitOnLastWindowClosed(false);
    HistoryFixture::SetUp();
    if (HasFatalFailure()) return;
    activate();
  }
  void TearDown() override {
    for (QDialog* d : ws.main_window().findChildren<QDialog*>()) d->hide();
    QApplication::setQuitOnLastWindowClosed(true);
  }
  QMenu* file_menu() { return ws.main_window().file_menu(); }
  // Titles of a menu's entries in order, "-" for a separator, a submenu's title with " >".
  static QStringList entries(QMenu* menu) {
    QStringList list;
    for (QAction* a : menu->actions()) {
      if (a->isSeparator())
        list << QStringLiteral("-");
      else if (a->menu())
        list << a->text() + QStringLiteral(" >");
      else
        list << a->text();
    }
    return list;
  }
  // Gives the keyboard to `w` in its window, made the active one.
  static void focus(QWidget* w) {
    QWidget* window = w->window();
    window->activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), window) << w->objectName().toStdString();
    w->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), w) << w->objectName().toStdString();
  }
};

TEST_F(MenusTest, TheMenusHoldTheirEntriesInOrderWithTheStandardKeys) {
  EXPECT_EQ(file_menu()->title(), QStringLiteral("&File"));
  EXPECT_EQ(entries(file_menu()),
            QStringList({QStringLiteral("&New picture…"), QStringLiteral("&Open background…"),
                         QStringLiteral("Open &layers…"), QStringLiteral("Open &recent >"),
                         QStringLiteral("-"), QStringLiteral("&Save"),
                         QStringLiteral("Save layers &as…"), QStringLiteral("&Export picture…"),
                         QStringLiteral("-"), QStringLiteral("&Quit")}));
  EXPECT_EQ(entries(ws.main_window().edit_menu()),
            QStringList({QStringLiteral("Undo"), QStringLiteral("Redo"), QStringLiteral("-"),
                         QStringLiteral("&Copy"), QStringLiteral("&Paste")}));
  EXPECT_EQ(entries(ws.main_window().help_menu()),
            QStringList({QStringLiteral("&Keyboard shortcuts"), QStringLiteral("&About Zorvek")}));

  // The first of the standard bindings where every desktop has one; otherwise the keys the
  // desktops of this platform agree on.
  const struct {
    const char* action;
    QList<K> keys;
  } keys[] = {
      {"new_picture", {K(K::New)}},
      {"open_background", {K(K::Open)}},
      {"open_layers", {K(Qt::CTRL | Qt::SHIFT | Qt::Key_O)}},
      {"save", {K(K::Save)}},
      {"save_layers_as", {K(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}},
      {"export", {K(Qt::CTRL | Qt::Key_E)}},
      {"quit", {K(Qt::CTRL | Qt::Key_Q)}},
      {"undo", {K(K::Undo)}},
      {"redo", {K(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), K(Qt::CTRL | Qt::Key_Y)}},
      {"copy", {K(K::Copy)}},
      {"paste", {K(K::Paste)}},
      {"shortcuts", {}},
      {"about", {}},
  };
  for (const auto& k : keys) {
    SCOPED_TRACE(k.action);
    QAction* a = ws.action(QLatin1String(k.action));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->shortcuts(), k.keys);
    EXPECT_EQ(a->shortcutContext(), Qt::ApplicationShortcut);
    EXPECT_TRUE(ws.main_window().actions().contains(a));
  }
}

// Keys pressed as the user presses them, to the widget with the keyboard focus, in each
// window of the program, the help windows among them.
TEST_F(MenusTest, EveryKeyReachesItsActionFromEveryWindow) {
  struct Window {
    const char* name;
    std::function<QWidget*()> focus;
    Tool shows = Tool::pencil;  // the tool whose side window holds the widget
  };
  const Window windows[] = {
      {"canvas", [this] { return view(); }},
      {"canvas window's selector", [this] { return canvas().layer_c(); }},
      {"layers panel's slider", [this] { return panel().opacity(2); }},
      {"tool palette's tool", [this] { return palette().tool(Tool::box); }},
      {"colour palette's swatch", [this] { return ws.colours().get()->swatch(7); }},
      {"text settings' bold", [this] { return ws.text_settings().get()->bold(); }, Tool::text},
      {"custom brush's slider", [this] { return ws.set_brush().get()->red(); }, Tool::brush},
      {"keyboard shortcuts window",
       [this] {
         return show_keyboard_shortcuts(&ws.main_window())
             ->findChild<QDialogButtonBox*>()
             ->button(QDialogButtonBox::Close);
       }},
      {"about window",
       [this] {
         return show_about(&ws.main_window())
             ->findChild<QDialogButtonBox*>()
             ->button(QDialogButtonBox::Close);
       }},
  };
  // Something to undo and something to redo: a disabled action takes no key.
  stroke({QPoint(5, 5), QPoint(90, 40)});
  stroke({QPoint(5, 50), QPoint(90, 80)});
  ws.undo_action()->trigger();
  ASSERT_TRUE(ws.undo_action()->isEnabled());
  ASSERT_TRUE(ws.redo_action()->isEnabled());
  for (const Window& w : windows) {
    SCOPED_TRACE(w.name);
    if (w.shows != Tool::pencil) select(w.shows);
    QWidget* widget = w.focus();
    ASSERT_NO_FATAL_FAILURE(focus(widget));
    for (const MenuKey& k : kMenuKeys) {
      SCOPED_TRACE(k.action);
      ShortcutCatcher catcher(&ws.main_window());
      QTest::keyClick(QApplication::focusWidget(), k.key.key, k.key.mods);
      EXPECT_EQ(catcher.reached, QStringList(QLatin1String(k.action)));
      EXPECT_FALSE(catcher.ambiguous);
      EXPECT_EQ(QApplication::focusWidget(), widget);
    }
    if (w.shows != Tool::pencil) select(Tool::pencil);
  }
}

TEST_F(MenusTest, InATextFieldTheEditKeysStayWithTheFieldAndTheFileKeysReachTheMenus) {
  stroke({QPoint(5, 5), QPoint(90, 40)});
  stroke({QPoint(5, 50), QPoint(90, 80)});
  ws.undo_action()->trigger();
  select(Tool::text);
  QWidget* field = ws.text_settings().get()->font_size();
  ASSERT_NO_FATAL_FAILURE(focus(field));
  const QStringList field_keys = {QStringLiteral("undo"), QStringLiteral("redo"),
                                  QStringLiteral("copy"), QStringLiteral("paste")};
  for (const MenuKey& k : kMenuKeys) {
    SCOPED_TRACE(k.action);
    ShortcutCatcher catcher(&ws.main_window());
    QTest::keyClick(QApplication::focusWidget(), k.key.key, k.key.mods);
    if (field_keys.contains(QLatin1String(k.action)))
      EXPECT_TRUE(catcher.reached.isEmpty());
    else
      EXPECT_EQ(catcher.reached, QStringList(QLatin1String(k.action)));
  }
}

// The keys run the commands themselves, not only their actions.
TEST_F(MenusTest, TheKeysRunTheirCommands) {
  const auto key_from = [](QWidget* w, Key k) {
    ASSERT_NO_FATAL_FAILURE(focus(w));
    QTest::keyClick(QApplication::focusWidget(), k.key, k.mods);
  };
  // Ctrl+N from the layers panel: the palette's "clean", the new picture dialog asking.
  key_from(panel().layer_c(), {Qt::Key_N, Qt::ControlModifier});
  ASSERT_TRUE(ws.new_picture().visible());
  EXPECT_FALSE(ws.canvas().visible());
  form1()->cancel_button()->click();
  testing::run_deferred_deletes();
  ASSERT_TRUE(ws.canvas().visible());

  // Ctrl+O from the canvas asks for a picture to open; Ctrl+E from the palette for the
  // file to export to.
  const auto last_kind = [this] { return dialogs.requests().last().kind; };
  key_from(view(), {Qt::Key_O, Qt::ControlModifier});
  ASSERT_FALSE(dialogs.requests().isEmpty());
  EXPECT_EQ(last_kind(), DialogKind::open);
  const int asked = int(dialogs.requests().size());
  key_from(palette().tool(Tool::pencil), {Qt::Key_E, Qt::ControlModifier});
  ASSERT_EQ(dialogs.requests().size(), asked + 1);
  EXPECT_EQ(last_kind(), DialogKind::save);

  // Ctrl+Q from the colour palette with a change not saved: the quit question; Cancel
  // keeps the program and the picture.
  stroke({QPoint(5, 5), QPoint(90, 40)});
  const PictureSnapshot painted = snapshot();
  dialogs.cancel();
  key_from(ws.colours().get()->swatch(3), {Qt::Key_Q, Qt::ControlModifier});
  EXPECT_EQ(last_kind(), DialogKind::save_changes);
  EXPECT_TRUE(ws.main_window().isVisible());
  EXPECT_TRUE(same_snapshot(painted, snapshot()));
  // Discard: the window closes.
  dialogs.answer_discard();
  key_from(view(), {Qt::Key_Q, Qt::ControlModifier});
  EXPECT_FALSE(ws.main_window().isVisible());
}

TEST_F(MenusTest, TheHelpWindowsOpenBesideTheProgramAndComeBackToTheFront) {
  struct Case {
    const char* action;
    const char* window;
  };
  int row = 0;
  for (const Case c : {Case{"shortcuts", "keyboard_shortcuts"}, Case{"about", "about"}}) {
    SCOPED_TRACE(c.action);
    row += 30;
    ws.action(QLatin1String(c.action))->trigger();
    auto* d = ws.main_window().findChild<QDialog*>(QLatin1String(c.window));
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The program goes on: a stroke while the window is open.
    const PictureSnapshot before = snapshot();
    stroke({QPoint(5, row), QPoint(120, row + 5)});
    EXPECT_FALSE(same_snapshot(before, snapshot()));
    // Closed, it is kept; the menu shows the same window again.
    d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close)->click();
    EXPECT_FALSE(d->isVisible());
    ws.action(QLatin1String(c.action))->trigger();
    EXPECT_EQ(ws.main_window().findChildren<QDialog*>(QLatin1String(c.window)).size(), 1);
    EXPECT_TRUE(d->isVisible());
  }
}

// The shortcuts window lists each key of the menus as the actions hold it, with what it
// does, and every gesture.
TEST_F(MenusTest, TheShortcutsWindowListsEveryKeyAndGesture) {
  QDialog* d = show_keyboard_shortcuts(&ws.main_window());
  auto* keys = d->findChild<QTableWidget*>(QStringLiteral("shortcut_table"));
  auto* moves = d->findChild<QTableWidget*>(QStringLiteral("gesture_table"));
  ASSERT_NE(keys, nullptr);
  ASSERT_NE(moves, nullptr);
  QMap<QString, QString> listed;
  for (int r = 0; r < keys->rowCount(); ++r)
    listed.insert(keys->item(r, 0)->text(), keys->item(r, 1)->text());
  for (QAction* a : ws.main_window().actions()) {
    if (a->shortcuts().isEmpty()) continue;
    SCOPED_TRACE(a->objectName().toStdString());
    QStringList texts;
    for (const K& k : a->shortcuts()) texts << k.toString(K::NativeText);
    const QString row = texts.join(QStringLiteral(" or "));
    ASSERT_TRUE(listed.contains(row)) << row.toStdString();
    EXPECT_EQ(listed.value(row), shortcut_meaning(a->objectName()));
    EXPECT_FALSE(listed.value(row).isEmpty());
  }
  EXPECT_TRUE(listed.contains(QStringLiteral("Ctrl+Shift+Z or Ctrl+Y")));
  // Undo's row says what it does, whatever the menu names as the step to undo.
  stroke({QPoint(5, 9), QPoint(120, 60)});
  ASSERT_EQ(ws.undo_action()->text(), QStringLiteral("Undo stroke"));
  show_keyboard_shortcuts(&ws.main_window());
  bool undo_row = false;
  for (int r = 0; r < keys->rowCount(); ++r)
    undo_row |= keys->item(r, 0)->text() == QStringLiteral("Ctrl+Z") &&
                keys->item(r, 1)->text() == shortcut_meaning(QStringLiteral("undo"));
  EXPECT_TRUE(undo_row);

  ASSERT_EQ(moves->rowCount(), gestures().size());
  QString all;
  for (int r = 0; r < moves->rowCount(); ++r)
    all += moves->item(r, 0)->text() + QLatin1Char(' ') + moves->item(r, 1)->text() +
           QLatin1Char('\n');
  for (const char* needed : {"Double-click", "Right-click", "\"preview\"", "Move tool", "frame",
                             "Drop", ".ora", "\"@\"", "\"Transparent\""})
    EXPECT_TRUE(all.contains(QLatin1String(needed), Qt::CaseInsensitive)) << needed;
}

// The About window gives the name, the version the build and the desktop files carry, and
// the licence the metainfo names.
TEST_F(MenusTest, AboutGivesTheNameVersionAndLicenceOfTheDesktopFiles) {
  QFile metainfo(QStringLiteral(ZORVEK_SOURCE_DIR "/desktop/org.zorvek.Zorvek.metainfo.xml"));
  ASSERT_TRUE(metainfo.open(QIODevice::ReadOnly));
  const QString xml = QString::fromUtf8(metainfo.readAll());
  const QRegularExpressionMatch licence =
      QRegularExpression(QStringLiteral("<project_license>([^<]+)</project_license>")).match(xml);
  const QRegularExpressionMatch release =
      QRegularExpression(QStringLiteral("<release version=\"([^\"]+)\"")).match(xml);
  ASSERT_TRUE(licence.hasMatch());
  ASSERT_TRUE(release.hasMatch());
  EXPECT_EQ(QString::fromLatin1(kLicenceId), licence.captured(1));
  EXPECT_EQ(program_version(), release.captured(1));

  QDialog* d = show_about(&ws.main_window());
  auto* text = d->findChild<QLabel*>(QStringLiteral("about_text"));
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->text().startsWith(QStringLiteral("Zorvek ") + release.captured(1) + '\n'));
  EXPECT_TRUE(text->text().contains(QStringLiteral("Licence: proprietary")));
  EXPECT_FALSE(licence_text().isEmpty());
  EXPECT_TRUE(licence.captured(1).endsWith(licence_text()));
}

// The README's section for users gives each key as the menus hold it, and which file keeps
// the layers; its first section stays the two commands that build, start and test.
TEST_F(MenusTest, TheReadmeGivesEveryKeyOfTheMenus) {
  QFile file(QStringLiteral(ZORVEK_SOURCE_DIR "/README.md"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString readme = QString::fromUtf8(file.readAll());
  const qsizetype users = readme.indexOf(QStringLiteral("\n## Using Zorvek\n"));
  ASSERT_GE(users, 0);
  const qsizetype next = readme.indexOf(QStringLiteral("\n## "), users + 1);
  const QString section = readme.mid(users, next - users);
  for (QAction* a : ws.main_window().actions()) {
    if (a->shortcuts().isEmpty()) continue;
    QStringList texts;
    for (const K& k : a->shortcuts()) texts << k.toString(K::NativeText);
    const QString keys =
        QStringLiteral("| ") + texts.join(QStringLiteral(" or ")) + QStringLiteral(" |");
    EXPECT_TRUE(section.contains(keys)) << keys.toStdString();
  }
  EXPECT_TRUE(section.contains(QStringLiteral("Save layers as…")));
  EXPECT_TRUE(section.contains(QStringLiteral("docs/screenshot.png")));
  EXPECT_TRUE(QFile::exists(QStringLiteral(ZORVEK_SOURCE_DIR "/docs/screenshot.png")));

  // The first section comes first, with one block of two commands.
  const qsizetype first = readme.indexOf(QStringLiteral("\n## "));
  EXPECT_LT(first, users);
  const QString build =
      readme.mid(first, readme.indexOf(QStringLiteral("\n## "), first + 1) - first);
  const QStringList blocks = build.split(QStringLiteral("```"));
  ASSERT_EQ(blocks.size(), 3);
  EXPECT_EQ(blocks[1].trimmed().split(QLatin1Char('\n')).size(), 2);
}

}  // namespace
}  // namespace zorvek
