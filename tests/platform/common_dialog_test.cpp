/*
 * Checks the dialog layer from the caller's settings down to the Qt widget, without a user. A
 * CommonDialog turns its fields into a request for the current provider and copies an accepted
 * answer back into itself. ScriptedDialogs stands in as that provider for as long as it lives,
 * replaying queued answers and recording requests. The last tests skip the provider and check how
 * a request sets up a QFileDialog and how its state is read back as an answer. Type indexes count
 * from 1 throughout.
 */
#include "platform/common_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/common_dialog_qt.h"
#include "support/scripted_dialogs.h"

namespace zorvek {
namespace {

using testing::ScriptedDialogs;

// The two lists differ by the leading "All file" entry, so one index means different types: 2 is
// jpg here but bmp in the save list. The index is carried between the two uses as a bare number,
// not as a type.
const QString kOpenFilter = QStringLiteral(
    "All file|*.*|jpg file|*.jpg*|bmp file|*.bmp*|gif file|*.gif*|ico file|*.ico*|tif "
    "file|*.tif*|meta file|*.wmf*|");
const QString kSaveFilter = QStringLiteral(
    "jpg file|*.jpg*|bmp file|*.bmp*|gif file|*.gif*|ico file|*.ico*|tif file|*.tif*|meta "
    "file|*.wmf*|");

// Joins both halves of an entry into one string, so a single list comparison checks descriptions,
// patterns and order together.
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
  for (const Case& c : cases)
    EXPECT_EQ(descriptions(parse_filter(c.filter)), c.entries) << c.filter.toStdString();
}

TEST(CommonDialog, FileDialogAsksWithItsSettingsAndKeepsTheTypeIndex) {
  // Constructing this makes it the current provider, so it must exist before the first show call.
  // Answers are used up in the order they were queued, one for each dialog shown.
  ScriptedDialogs dialogs;
  CommonDialog d;
  EXPECT_EQ(d.filter_index, 1);
  d.filter = kSaveFilter;
  d.dialog_title = QStringLiteral("save");
  d.init_dir = QStringLiteral("/pictures");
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

  // The entries are indexed below, so a wrong count has to stop the test here.
  ASSERT_EQ(dialogs.requests().size(), 2);
  const DialogRequest& save = dialogs.requests()[0];
  EXPECT_EQ(save.kind, DialogKind::save);
  EXPECT_EQ(save.filter, kSaveFilter);
  // Requests record what the dialog started with, not what was chosen: the save began on 1 and the
  // answer then moved the index to 2.
  EXPECT_EQ(save.filter_index, 1);
  EXPECT_EQ(save.title, QStringLiteral("save"));
  EXPECT_EQ(save.init_dir, QStringLiteral("/pictures"));
  const DialogRequest& open = dialogs.requests()[1];
  EXPECT_EQ(open.kind, DialogKind::open);
  EXPECT_EQ(open.filter, kOpenFilter);
  EXPECT_EQ(open.filter_index, 2);
  // The request still carries the name left by the save; the field is emptied only once the cancel
  // comes back.
  EXPECT_EQ(open.file_name, QStringLiteral("/pictures/a"));
}

TEST(CommonDialog, UnscriptedOrMissingProviderCancels) {
  CommonDialog d;
  d.file_name = QStringLiteral("old");
  d.color = 0x123456;
  {
    // With nothing queued, each show acts as a cancel: the file name is emptied, while the colour
    // keeps its value and only the result tells the caller.
    ScriptedDialogs dialogs;  // empty queue
    d.show_open();
    EXPECT_TRUE(d.file_name.isEmpty());
    EXPECT_FALSE(d.show_color());
    EXPECT_EQ(d.color, 0x123456u);
  }
  // Leaving the block destroyed the scripted provider and put back the earlier one, here none.
  // Without a provider the calls must still return as cancels.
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
  EXPECT_EQ(dialogs.requests()[1].colour, 0x00FF8040u);
  EXPECT_EQ(dialogs.pending(), 0);
}

TEST(ScriptedDialogs, NestedProvidersRestoreThePreviousOne) {
  ScriptedDialogs outer;
  {
    ScriptedDialogs inner;
    EXPECT_EQ(dialog_provider(), &inner);
  }
  // The inner object must hand back the outer one rather than clear the provider, so nested scopes
  // have to end in reverse order of their creation.
  EXPECT_EQ(dialog_provider(), &outer);
}

TEST(QtNameFilters, OneFilterPerEntryInOrder) {
  // "*.*" has to become "*", because as a Qt wildcard it would demand a dot and hide names such as
  // "README".
  EXPECT_EQ(qt_name_filters(kOpenFilter),
            QStringList({"All file (*)", "jpg file (*.jpg*)", "bmp file (*.bmp*)",
                         "gif file (*.gif*)", "ico file (*.ico*)", "tif file (*.tif*)",
                         "meta file (*.wmf*)"}));
  // Qt separates patterns with spaces, so the semicolons go, and the "*.*" rule applies to each
  // pattern in the list, not just to a lone one.
  EXPECT_EQ(qt_name_filters(QStringLiteral("pictures|*.bmp;*.*;*.jpg|")),
            QStringList({"pictures (*.bmp * *.jpg)"}));
  EXPECT_TRUE(qt_name_filters(QString()).isEmpty());

  const QStringList save = qt_name_filters(kSaveFilter);
  EXPECT_EQ(filter_index_of(save, QStringLiteral("jpg file (*.jpg*)")), 1);
  EXPECT_EQ(filter_index_of(save, QStringLiteral("meta file (*.wmf*)")), 6);
  // 0 means no match, which can't be confused with the first entry because indexes start at 1.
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
  EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
  EXPECT_TRUE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
  // Without this flag, name filters match regardless of case, so "A.JPG" is listed under "*.jpg*".
  EXPECT_FALSE(dialog.filter() & QDir::CaseSensitive);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("save picture"));
  EXPECT_EQ(dialog.directory().absolutePath(), QDir(dir.path()).absolutePath());
  EXPECT_EQ(dialog.nameFilters(), qt_name_filters(kSaveFilter));
  EXPECT_EQ(dialog.selectedNameFilter(), QStringLiteral("bmp file (*.bmp*)"));

  const DialogAnswer cancelled = file_dialog_answer(dialog, false, request);
  EXPECT_FALSE(cancelled.accepted);
  EXPECT_TRUE(cancelled.file_name.isEmpty());

  // Stands in for the user's choice: the third save entry is gif, so the answer must report 3
  // rather than the 2 it was asked to start on.
  dialog.selectNameFilter(QStringLiteral("gif file (*.gif*)"));
  dialog.selectFile(QStringLiteral("photo"));
  const DialogAnswer chosen = file_dialog_answer(dialog, true, request);
  EXPECT_TRUE(chosen.accepted);
  EXPECT_EQ(chosen.filter_index, 3);
  // The name comes back as typed, with the folder in front but no ".gif" added; the chosen type
  // travels only in filter_index.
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

}  // namespace
}  // namespace zorvek
