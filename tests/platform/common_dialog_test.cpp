/*
 * Exercises the dialog layer from three sides: the parsing of filter text, the state CommonDialog
 * carries from one dialog to the next, and real Qt dialogs worked by key presses and clicks. In
 * the CommonDialog tests a ScriptedDialogs object is the current provider while it lives; answers
 * are queued first, the show call consumes them, and the recorded requests show what was asked.
 * The QtDialogProvider tests go the other way: the user's action is queued with when_dialog_shows
 * before run() blocks in the dialog. The Unix tests list folders holding pipes, devices and /proc
 * entries under a Watchdog, because a listing that opened such an entry could block for good.
 */
#include "platform/common_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

#include "platform/common_dialog_qt.h"
#include "support/scripted_dialogs.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zorvek {
namespace {

using testing::ScriptedDialogs;

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  // The old value is saved in the initialiser list, before the body changes it. A null value
  // unsets the variable, while an empty but non-null one sets it to an empty string.
  ScopedEnv(const char* name, const QByteArray& value)
      : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    if (value.isNull())
      qunsetenv(name);
    else
      qputenv(name, value);
  }
  ~ScopedEnv() {
    // A variable that was not set must be removed again; putting back old_ would leave it set but
    // empty, which other code can tell apart.
    if (had_)
      qputenv(name_, old_);
    else
      qunsetenv(name_);
  }

 private:
  // Only the pointer is kept, and the destructor uses it again, so the name must outlive the
  // object; string literals do.
  const char* name_;
  bool had_;
  QByteArray old_;
};

// A home folder of the test's own, so the pictures folder is known.
struct TestHome {
  // The order of the members matters: home reads dir.path() while it is being built, and on
  // destruction both variables are restored before the folder is removed.
  QTemporaryDir dir;
  ScopedEnv home{"HOME", QFile::encodeName(dir.path())};
  ScopedEnv config{"XDG_CONFIG_HOME", QByteArray()};  // no user-dirs file: ~/Pictures
  // Cleaned so that it can be compared as text with other cleaned paths.
  QString path() const { return QDir::cleanPath(dir.path()); }
  QString pictures() const { return path() + QStringLiteral("/Pictures"); }
};

// Ends the test program when the guarded code has not returned in time, so that a listing
// that blocks fails the test instead of hanging it.
class Watchdog {
 public:
  Watchdog(const char* what, int seconds)
      : thread_([this, what, seconds] {
          std::unique_lock<std::mutex> lock(mutex_);
          // The predicate covers a spurious wake-up and also a destructor that set done_ before
          // this thread began to wait. The result is false only if done_ is still unset when the
          // time is up.
          if (!done_cv_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) {
            std::fprintf(stderr, "%s did not return within %d s\n", what, seconds);
            // std::_Exit need not flush streams, so the message is pushed out first.
            std::fflush(stderr);
            // An ordinary exit would run static destructors while the blocked code may still be
            // using those objects; std::_Exit runs none.
            std::_Exit(1);
          }
        }) {}
  ~Watchdog() {
    {
      // Set under the mutex so that the change cannot fall between the thread's check of done_ and
      // its going to sleep, where the notification would be lost.
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_one();
    // Destroying a std::thread that is still joinable terminates the program, and the thread uses
    // the members of this object until it ends.
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  // Declared last because the thread starts during construction and uses the mutex, the condition
  // variable and done_ at once; members are built in the order of declaration.
  std::thread thread_;
};

// The types are numbered from 1 in the order written, so the leading "All file" shifts the rest:
// bmp is type 3 here but type 2 in kSaveFilter.
const QString kOpenFilter = QStringLiteral(
    "All file|*.*|jpg file|*.jpg*|bmp file|*.bmp*|gif file|*.gif*|ico file|*.ico*|tif "
    "file|*.tif*|meta file|*.wmf*|");
const QString kSaveFilter = QStringLiteral(
    "jpg file|*.jpg*|bmp file|*.bmp*|gif file|*.gif*|ico file|*.ico*|tif file|*.tif*|meta "
    "file|*.wmf*|");

// Joins each entry into one "description=pattern" string, so that whole lists can be compared and
// a failure prints readable text.
QStringList descriptions(const QList<FilterEntry>& entries) {
  QStringList out;
  for (const FilterEntry& e : entries) out << e.description + QLatin1Char('=') + e.pattern;
  return out;
}

TEST(ParseFilter, SplitsPairsInOrder) {
  struct Case {
    QString filter;
    QStringList entries;
  };
  const Case cases[] = {
      {kOpenFilter,
       {"All file=*.*", "jpg file=*.jpg*", "bmp file=*.bmp*", "gif file=*.gif*",
        "ico file=*.ico*", "tif file=*.tif*", "meta file=*.wmf*"}},
      {"a|*.a", {"a=*.a"}},                   // no closing "|"
      {"a|*.a|b|", {"a=*.a"}},                // odd leftover ignored
      {"a|*.a|b", {"a=*.a"}},
      {"|*.x|", {"=*.x"}},                    // empty description kept
      {"pics|*.bmp;*.jpg|", {"pics=*.bmp;*.jpg"}},
      {"", {}},
      {"|", {}},
  };
  // The filter text is added to the message because all the cases fail on the same line.
  for (const Case& c : cases)
    EXPECT_EQ(descriptions(parse_filter(c.filter)), c.entries) << c.filter.toStdString();
}

TEST(CommonDialog, FileDialogAsksWithItsSettingsAndKeepsTheTypeIndex) {
  ScriptedDialogs dialogs;
  CommonDialog d;
  EXPECT_EQ(d.filter_index, 1);
  d.filter = kSaveFilter;
  d.dialog_title = QStringLiteral("save");
  d.init_dir = QStringLiteral("/pictures");
  // The answer has to be queued before the call, since show_save() returns only once it has been
  // answered.
  dialogs.answer_file(QStringLiteral("/pictures/a"), 2);
  d.show_save();
  EXPECT_EQ(d.file_name, QStringLiteral("/pictures/a"));
  EXPECT_EQ(d.filter_index, 2);

  // The next use, whichever command makes it, starts on the type chosen last.
  d.filter = kOpenFilter;
  dialogs.cancel();
  d.show_open();
  EXPECT_TRUE(d.file_name.isEmpty());
  EXPECT_EQ(d.filter_index, 2);  // a cancel keeps it

  ASSERT_EQ(dialogs.requests().size(), 2);
  const DialogRequest& save = dialogs.requests()[0];
  EXPECT_EQ(save.kind, DialogKind::save);
  EXPECT_EQ(save.filter, kSaveFilter);
  // The request holds the state before the answer: it was made with type 1, and the answer then
  // set filter_index to 2.
  EXPECT_EQ(save.filter_index, 1);
  EXPECT_EQ(save.title, QStringLiteral("save"));
  EXPECT_EQ(save.init_dir, QStringLiteral("/pictures"));
  const DialogRequest& open = dialogs.requests()[1];
  EXPECT_EQ(open.kind, DialogKind::open);
  EXPECT_EQ(open.filter, kOpenFilter);
  EXPECT_EQ(open.filter_index, 2);
  // The second request still offers the name chosen in the first; file_name was emptied only
  // afterwards, by the cancel.
  EXPECT_EQ(open.file_name, QStringLiteral("/pictures/a"));
}

TEST(CommonDialog, UnscriptedOrMissingProviderCancels) {
  CommonDialog d;
  d.file_name = QStringLiteral("old");
  d.color = 0x123456;
  {
    // The inner scope ends the scripted provider's life, so the second half of the test runs with
    // no provider at all. Both cases must act as a cancel, which empties file_name but leaves the
    // colour alone.
    ScriptedDialogs dialogs;  // empty queue
    d.show_open();
    EXPECT_TRUE(d.file_name.isEmpty());
    EXPECT_FALSE(d.show_color());
    EXPECT_EQ(d.color, 0x123456u);
  }
  // Checked first because a provider left installed would make the calls below test something
  // else.
  ASSERT_EQ(dialog_provider(), nullptr);
  d.file_name = QStringLiteral("old");
  d.show_save();
  EXPECT_TRUE(d.file_name.isEmpty());
  EXPECT_FALSE(d.show_color());
  EXPECT_EQ(d.color, 0x123456u);
}

// Only an accepted colour counts: after a cancel the dialog still holds the earlier
// choice, so its result says whether the user chose this time.
TEST(CommonDialog, ColourStartsAtZeroAndReportsWhetherItWasAccepted) {
  ScriptedDialogs dialogs;
  CommonDialog d;
  EXPECT_EQ(d.color, 0u);
  dialogs.answer_colour(0x00FF8040);
  dialogs.cancel();
  dialogs.answer_colour(0);
  EXPECT_TRUE(d.show_color());
  EXPECT_EQ(d.color, 0x00FF8040u);
  EXPECT_FALSE(d.show_color());
  EXPECT_EQ(d.color, 0x00FF8040u);
  EXPECT_TRUE(d.show_color());  // black accepted: the caller decides what 0 means
  EXPECT_EQ(d.color, 0u);
  ASSERT_EQ(dialogs.requests().size(), 3);
  EXPECT_EQ(dialogs.requests()[0].kind, DialogKind::colour);
  EXPECT_EQ(dialogs.requests()[0].colour, 0u);
  // The second dialog is offered the colour accepted in the first. It was then cancelled, so the
  // third answer is the one that changes the colour back to 0.
  EXPECT_EQ(dialogs.requests()[1].colour, 0x00FF8040u);
  EXPECT_EQ(dialogs.pending(), 0);
}

TEST(ScriptedDialogs, NestedProvidersRestoreThePreviousOne) {
  ScriptedDialogs outer;
  {
    // Providers nest like a stack: the inner one takes over when built and its destructor hands
    // back to the outer one.
    ScriptedDialogs inner;
    EXPECT_EQ(dialog_provider(), &inner);
  }
  EXPECT_EQ(dialog_provider(), &outer);
}

TEST(QtNameFilters, OneFilterPerEntryInOrder) {
  EXPECT_EQ(qt_name_filters(kOpenFilter),
            QStringList({"All file (*)", "jpg file (*.jpg*)", "bmp file (*.bmp*)",
                         "gif file (*.gif*)", "ico file (*.ico*)", "tif file (*.tif*)",
                         "meta file (*.wmf*)"}));
  // Semicolons become the spaces Qt expects between patterns, and "*.*" becomes "*" wherever it
  // stands, since as a Qt wildcard "*.*" would demand a dot in the name.
  EXPECT_EQ(qt_name_filters(QStringLiteral("pictures|*.bmp;*.*;*.jpg|")),
            QStringList({"pictures (*.bmp * *.jpg)"}));
  EXPECT_TRUE(qt_name_filters(QString()).isEmpty());

  const QStringList save = qt_name_filters(kSaveFilter);
  EXPECT_EQ(filter_index_of(save, QStringLiteral("jpg file (*.jpg*)")), 1);
  EXPECT_EQ(filter_index_of(save, QStringLiteral("meta file (*.wmf*)")), 6);
  // Positions count from 1, which leaves 0 free to mean that the filter is not in the list.
  EXPECT_EQ(filter_index_of(save, QStringLiteral("All files (*)")), 0);
}

TEST(QtFileDialog, SetUpFromTheRequestAndAnsweredWithTheChosenType) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  DialogRequest request;
  request.kind = DialogKind::save;
  request.filter = kSaveFilter;
  request.filter_index = 2;
  request.title = QStringLiteral("save picture");
  request.init_dir = dir.path();

  QFileDialog dialog;
  setup_file_dialog(dialog, request);
  EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
  // The name field, the type list and the icon provider that these tests reach belong to Qt's own
  // dialog; a native one would not offer them.
  EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
  EXPECT_TRUE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
  // Without the flag a pattern such as *.jpg* also lists PHOTO.JPG.
  EXPECT_FALSE(dialog.filter() & QDir::CaseSensitive);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("save picture"));
  EXPECT_EQ(dialog.directory().absolutePath(), QDir(dir.path()).absolutePath());
  EXPECT_EQ(dialog.nameFilters(), qt_name_filters(kSaveFilter));
  EXPECT_EQ(dialog.selectedNameFilter(), QStringLiteral("bmp file (*.bmp*)"));
  EXPECT_EQ(dialog.iconProvider(), name_only_icon_provider());

  // The answer is read from the dialog's present state without running it, so one dialog can be
  // asked first as cancelled and then as accepted.
  const DialogAnswer cancelled = file_dialog_answer(dialog, false, request);
  EXPECT_FALSE(cancelled.accepted);
  EXPECT_TRUE(cancelled.file_name.isEmpty());
  EXPECT_EQ(QDir(cancelled.directory), QDir(dir.path()));  // where the next one starts

  dialog.selectNameFilter(QStringLiteral("gif file (*.gif*)"));
  dialog.selectFile(QStringLiteral("photo"));
  const DialogAnswer chosen = file_dialog_answer(dialog, true, request);
  EXPECT_TRUE(chosen.accepted);
  // The index is worked out from the filter selected now, gif being third in kSaveFilter, and not
  // from the 2 in the request.
  EXPECT_EQ(chosen.filter_index, 3);
  // The name comes back as "photo": choosing the gif type adds no suffix.
  EXPECT_EQ(chosen.file_name, QDir(dir.path()).filePath(QStringLiteral("photo")));

  DialogRequest open = request;
  open.kind = DialogKind::open;
  open.filter = kOpenFilter;
  open.filter_index = 9;  // out of range: the dialog starts on its first type
  QFileDialog open_dialog;
  setup_file_dialog(open_dialog, open);
  EXPECT_EQ(open_dialog.acceptMode(), QFileDialog::AcceptOpen);
  EXPECT_EQ(open_dialog.fileMode(), QFileDialog::ExistingFile);
  EXPECT_EQ(open_dialog.selectedNameFilter(), QStringLiteral("All file (*)"));
}

TEST(FirstDialogFolder, IsThePicturesFolderOrElseHome) {
  TestHome home;
  ASSERT_TRUE(home.dir.isValid());
  EXPECT_EQ(QDir::cleanPath(first_dialog_folder()), home.path());
  EXPECT_FALSE(QFileInfo::exists(home.pictures()));  // not made for the dialog
  ASSERT_TRUE(QDir().mkdir(home.pictures()));
  // The same call now gives another folder, so the answer must be looked up afresh and not
  // remembered from the first time.
  EXPECT_EQ(QDir::cleanPath(first_dialog_folder()), home.pictures());
}

TEST(CommonDialog, StartsInThePicturesFolderThenWhereItLastEnded) {
  TestHome home;
  ASSERT_TRUE(QDir().mkdir(home.pictures()));
  const QString a = home.path() + QStringLiteral("/a");
  const QString b = a + QStringLiteral("/b");
  const QString c = home.path() + QStringLiteral("/c");
  // Creates the folder a on the way to b; removing a later therefore takes b with it.
  ASSERT_TRUE(QDir().mkpath(b));
  ASSERT_TRUE(QDir().mkpath(c));

  ScriptedDialogs dialogs;
  CommonDialog d;
  // Both helpers look at the newest request when called, so each must follow a show call.
  const auto start = [&] { return QDir::cleanPath(dialogs.requests().last().init_dir); };
  const auto offered = [&] { return dialogs.requests().last().file_name; };

  dialogs.answer_file(b + QStringLiteral("/pic.bmp"));
  d.show_open();
  EXPECT_EQ(start(), home.pictures());
  EXPECT_TRUE(offered().isEmpty());

  dialogs.cancel();
  d.show_save();
  EXPECT_EQ(start(), b);  // where the file was chosen, offering it
  EXPECT_EQ(offered(), b + QStringLiteral("/pic.bmp"));

  // A cancel in another folder: the dialog starts there next, offering no name.
  DialogAnswer moved;
  moved.directory = c;
  dialogs.answer(moved);
  d.show_open();
  // Still b, because the request was made before the answer that moved to c; the move shows only
  // in the next request.
  EXPECT_EQ(start(), b);
  dialogs.cancel();
  d.show_open();
  EXPECT_EQ(start(), c);
  EXPECT_TRUE(offered().isEmpty());

  // A folder removed since: the nearest one above it that is still there.
  dialogs.answer_file(b + QStringLiteral("/other.bmp"));
  d.show_open();
  // The last file was chosen in a/b. With both a and b gone, the search upwards ends at the home
  // folder.
  ASSERT_TRUE(QDir(a).removeRecursively());
  dialogs.cancel();
  d.show_open();
  EXPECT_EQ(start(), home.path());
  EXPECT_TRUE(offered().isEmpty());  // its name would be offered where it is not

  // A start folder set by the caller is kept.
  d.init_dir = c;
  dialogs.cancel();
  d.show_open();
  EXPECT_EQ(start(), c);
}

TEST(ScriptedDialogs, AnAnswerWaitsForADialogItFits) {
  ScriptedDialogs dialogs;
  dialogs.answer_file(QStringLiteral("/x/a.bmp"));
  // The question finds a file answer at the head of the queue, so it counts as a No and the file
  // stays queued for show_save() below.
  EXPECT_FALSE(ask_question(QStringLiteral("replace?")));  // a file is no answer to it
  dialogs.answer_yes();
  CommonDialog d;
  d.show_save();
  EXPECT_EQ(d.file_name, QStringLiteral("/x/a.bmp"));
  // The Yes queued earlier stays in place here too, and the question on the next line takes it.
  EXPECT_FALSE(d.show_color());  // Yes is no colour
  EXPECT_TRUE(ask_question(QStringLiteral("replace?")));
  dialogs.answer_no();
  EXPECT_FALSE(ask_question(QStringLiteral("again?")));
  // Questions are recorded even when no fitting answer was waiting, hence "replace?" twice.
  EXPECT_EQ(dialogs.questions(), QStringList({"replace?", "replace?", "again?"}));
  EXPECT_EQ(dialogs.pending(), 0);
}

TEST(QtFileDialog, ChangingTheTypeKeepsTheNameGiven) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  DialogRequest request;
  request.kind = DialogKind::save;
  request.filter = kSaveFilter;
  request.filter_index = 2;
  request.init_dir = dir.path();
  request.file_name = QDir(dir.path()).filePath(QStringLiteral("holiday.bmp"));
  QFileDialog dialog(nullptr, QString(), dir.path());
  setup_file_dialog(dialog, request);
  // Both widgets are found by the object names Qt gives them inside its own dialog.
  auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  ASSERT_TRUE(name && types);
  EXPECT_EQ(name->text(), QStringLiteral("holiday.bmp"));

  // The user picks each type in turn, by keyboard as by mouse.
  const struct {
    Qt::Key key;
    int index;
  } steps[] = {{Qt::Key_Down, 3}, {Qt::Key_Down, 4}, {Qt::Key_End, 6}, {Qt::Key_Home, 1},
               {Qt::Key_Down, 2}};
  for (const auto& step : steps) {
    QTest::keyClick(types, step.key);
    SCOPED_TRACE(types->currentText().toStdString());
    // The combo box counts from 0 and the filter index from 1.
    EXPECT_EQ(types->currentIndex() + 1, step.index);
    EXPECT_EQ(name->text(), QStringLiteral("holiday.bmp"));
  }
  // A name typed, then the same type picked again from the list.
  name->clear();
  QTest::keyClicks(name, QStringLiteral("photo.jpg"));
  // Picking the entry already selected does not change the index, yet the combo box still reports
  // it as activated, so both signals are sent by hand.
  emit types->activated(types->currentIndex());
  emit types->textActivated(types->currentText());
  EXPECT_EQ(name->text(), QStringLiteral("photo.jpg"));
  QTest::keyClick(types, Qt::Key_Down);
  EXPECT_EQ(name->text(), QStringLiteral("photo.jpg"));

  const DialogAnswer answer = file_dialog_answer(dialog, true, request);
  EXPECT_EQ(answer.file_name, QDir(dir.path()).filePath(QStringLiteral("photo.jpg")));
  // Down moved the list from bmp to gif. The index follows the list even though the name typed
  // ends in .jpg.
  EXPECT_EQ(answer.filter_index, 3);
  EXPECT_FALSE(answer.file_name.contains(QLatin1Char('*')));
}

// Runs `user` once the next modal dialog is up, as the user acting in it. A dialog that
// `user` leaves open is cancelled, so a failing check cannot leave the test waiting.
void when_dialog_shows(std::function<void(QWidget*)> user) {
  QTimer::singleShot(0, qApp, [user = std::move(user)] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    user(dialog);
    // The dialog still exists here even if the user's action closed it, because the call that
    // opened it cannot return before this handler does. The slot is called by name, which works
    // for file dialogs and message boxes alike.
    if (dialog->isVisible()) QMetaObject::invokeMethod(dialog, "reject");
  });
}

TEST(QtDialogProvider, SaveDialogStartsInItsFolderAndAnswersTheNameAsGiven) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  DialogRequest request;
  request.kind = DialogKind::save;
  request.filter = kSaveFilter;
  request.filter_index = 2;
  request.init_dir = dir.path();
  QString shown_in;
  when_dialog_shows([&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    // A failed ASSERT leaves only this function; the dialog is then cancelled by when_dialog_shows
    // and run() returns.
    ASSERT_NE(dialog, nullptr);
    shown_in = dialog->directory().absolutePath();
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_TRUE(name && types);
    QTest::keyClicks(name, QStringLiteral("holiday.bmp"));
    QTest::keyClick(types, Qt::Key_Down);  // "gif file"
    // Called by name because accept() is protected in QFileDialog.
    QMetaObject::invokeMethod(dialog, "accept");  // as the Save button does
  });
  QtDialogProvider provider;
  const DialogAnswer answer = provider.run(request);
  EXPECT_EQ(QDir(shown_in), QDir(dir.path()));
  EXPECT_TRUE(answer.accepted);
  // The name keeps its .bmp although the type was changed to gif.
  EXPECT_EQ(answer.file_name, QDir(dir.path()).filePath(QStringLiteral("holiday.bmp")));
  EXPECT_EQ(answer.filter_index, 3);
  EXPECT_EQ(QDir(answer.directory), QDir(dir.path()));
}

TEST(QtDialogProvider, AQuestionIsYesOnlyWhenAnsweredYes) {
  for (const auto button : {QMessageBox::Yes, QMessageBox::No}) {
    when_dialog_shows([button](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->text(), QStringLiteral("a.bmp already exists."));
      // No is the default, so pressing Return without reading cannot mean Yes. The cast gives both
      // sides the same pointer type for the comparison.
      EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::No));
      box->button(button)->click();
    });
    DialogRequest request;
    request.kind = DialogKind::question;
    request.text = QStringLiteral("a.bmp already exists.");
    EXPECT_EQ(QtDialogProvider().run(request).accepted, button == QMessageBox::Yes);
  }
}

TEST(QtDialogProvider, TheRestoreOfferRestoresOnReturnAndOnlyDiscardDeclines) {
  const QString text = QStringLiteral("Restore that picture?");
  const struct {
    const char* what;
    std::function<void(QMessageBox*)> act;
    bool restored;
  } cases[] = {
      {"Return", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, true},
      {"Escape, then Discard",
       [](QMessageBox* box) {
         // Escape must leave the offer open; otherwise a stray key would decline it, and only the
         // Discard button may do that.
         QTest::keyClick(box, Qt::Key_Escape);
         EXPECT_TRUE(box->isVisible()) << "Escape closed the offer";
         for (QAbstractButton* b : box->buttons())
           if (b->text() == QStringLiteral("Discard")) b->click();
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    when_dialog_shows([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->text(), text);
      ASSERT_NE(box->defaultButton(), nullptr);
      EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Restore"));
      c.act(box);
    });
    DialogRequest request;
    request.kind = DialogKind::restore;
    request.text = text;
    EXPECT_EQ(QtDialogProvider().run(request).accepted, c.restored);
  }
  // Unscripted, and without a provider, an offer is declined.
  EXPECT_FALSE(ask_restore(text));
  ScriptedDialogs dialogs;
  EXPECT_FALSE(ask_restore(text));
  dialogs.answer_discard_record();
  dialogs.answer_restore();
  EXPECT_FALSE(ask_restore(text));
  EXPECT_TRUE(ask_restore(text));
  // Three offers for four calls: the first was made before this provider existed.
  EXPECT_EQ(dialogs.restore_offers(), QStringList({text, text, text}));
}

#ifdef Q_OS_UNIX
// Bytes waiting in the pipe behind `fd`.
int waiting(int fd) {
  // A failure gives -1, so it cannot be mistaken for an empty pipe.
  int n = -1;
  return ::ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
}

// The type the dialog's list shows for `path`, through the list's own model.
QString listed_type(QFileSystemModel& model, const QString& path) {
  // Column 2 of a QFileSystemModel is the type, after name and size.
  return model.data(model.index(path, 2)).toString();
}

TEST(QtFileDialog, ListsFoldersByNameAndKindWithoutReadingAnyEntry) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QDir d(dir.path());
  // The contents are passed as a QByteArray so that zero bytes, where a plain C string would end,
  // are written too.
  const auto write = [&](const char* name, const QByteArray& bytes) {
    QFile f(d.filePath(QLatin1String(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  // A PNG under a name that says nothing, and a BMP named .jpg: the names decide.
  write("picture", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  write("photo.jpg", QByteArray("BM") + QByteArray(60, '\0'));
  ASSERT_TRUE(d.mkdir(QStringLiteral("folder.jpg")));
  // A pipe with bytes waiting: any read by the listing takes them.
  const QByteArray fifo = QFile::encodeName(d.filePath(QStringLiteral("pipe.bmp")));
  ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
  // Opening for both reading and writing avoids waiting for a partner at the other end. The
  // descriptor must stay open until the final count, since a pipe with no open end loses its
  // bytes.
  const int fd = ::open(fifo.constData(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "bytes", 5), 5);
  ASSERT_TRUE(QFile::link(d.filePath(QStringLiteral("pipe.bmp")),
                          d.filePath(QStringLiteral("link.gif"))));
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), d.filePath(QStringLiteral("null.bmp"))));
  ASSERT_TRUE(QFile::link(d.filePath(QStringLiteral("gone")),
                          d.filePath(QStringLiteral("dangling.bmp"))));

  {
    // Declared first in the block and so destroyed last: the time limit also covers taking the
    // dialog down.
    Watchdog watchdog("listing a folder with a pipe", 60);
    DialogRequest request;
    request.kind = DialogKind::open;
    request.filter = kOpenFilter;
    request.init_dir = dir.path();
    QFileDialog dialog(nullptr, QString(), dir.path());
    setup_file_dialog(dialog, request);
    EXPECT_EQ(dialog.iconProvider(), name_only_icon_provider());
    auto* model = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->iconProvider(), name_only_icon_provider());

    // The expected texts come from the MIME database itself, because its wording can differ
    // between systems and languages.
    const QMimeDatabase types;
    const auto comment = [&](const char* mime) {
      return types.mimeTypeForName(QLatin1String(mime)).comment();
    };
    const struct {
      const char* name;
      QString type;
      bool listed;  // the list leaves out a link to nothing
    } cases[] = {
        {"picture", QStringLiteral("File"), true},  // not "PNG image": the content is not read
        {"photo.jpg", comment("image/jpeg"), true},
        {"folder.jpg", QStringLiteral("Folder"), true},
        {"pipe.bmp", comment("inode/fifo"), true},
        {"link.gif", comment("inode/fifo"), true},
        {"null.bmp", comment("inode/chardevice"), true},
        {"dangling.bmp", QStringLiteral("Shortcut"), false},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const QString path = d.filePath(QLatin1String(c.name));
      if (c.listed) {
        EXPECT_EQ(listed_type(*model, path), c.type);
      }
      // Asked of the provider directly as well, which also covers the dangling link that the list
      // leaves out.
      EXPECT_EQ(name_only_icon_provider()->type(QFileInfo(path)), c.type);
      EXPECT_FALSE(name_only_icon_provider()->icon(QFileInfo(path)).isNull());
    }
  }
  // Counted after the block has destroyed the dialog, so that reads made during its whole life
  // would show.
  EXPECT_EQ(waiting(fd), 5);  // nothing was read from the pipe
  ::close(fd);
}

// /proc holds files that look regular and whose read never returns (/proc/kmsg), and links
// to pipes, sockets and devices (/proc/self/fd).
TEST(QtFileDialog, ListingProcReturns) {
  if (!QFileInfo(QStringLiteral("/proc/self")).isDir()) GTEST_SKIP() << "no /proc";
  Watchdog watchdog("listing /proc", 60);
  DialogRequest request;
  request.kind = DialogKind::open;
  request.filter = kOpenFilter;
  request.init_dir = QStringLiteral("/proc");
  QFileDialog dialog(nullptr, QString(), request.init_dir);
  setup_file_dialog(dialog, request);
  auto* model = dialog.findChild<QFileSystemModel*>();
  ASSERT_NE(model, nullptr);
  // System is needed to include pipes, sockets, devices and broken links, which QDir otherwise
  // leaves out.
  const QDir::Filters all = QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
  QFileInfoList entries = QDir(QStringLiteral("/proc")).entryInfoList(all);
  entries += QDir(QStringLiteral("/proc/self/fd")).entryInfoList(all);
  entries += QFileInfo(QStringLiteral("/proc/kmsg"));
  int listed = 0;
  for (const QFileInfo& info : entries) {
    // The results are ignored, since processes come and go while the loop runs; what counts is
    // that every call returns.
    listed_type(*model, info.absoluteFilePath());
    name_only_icon_provider()->type(info);
    name_only_icon_provider()->icon(info);
    ++listed;
  }
  // Guards against passing on an empty or nearly empty listing.
  EXPECT_GT(listed, 10);
  EXPECT_EQ(listed_type(*model, QStringLiteral("/proc/kmsg")), QStringLiteral("File"));
}
#endif

}  // namespace
}  // namespace zorvek
