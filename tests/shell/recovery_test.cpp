// Crash recovery through the real program: the record follows the picture within the
// timer's five seconds and never while nothing changes; a clean quit removes it; the next
// start after a kill offers it (not while its program runs), Restore gives the picture
// back bit for bit as one step, Discard removes it; a broken record is refused; and a real
// program killed with SIGKILL has its picture restored.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <memory>

#include "layers/layers_panel.h"
#include "model/recovery.h"
#include "shell/main_window.h"
#include "shell/picture_snapshot.h"
#include "shell/recovery_keeper.h"
#include "support/pointer_events.h"
#include "support/recovery_picture.h"
#include "support/recovery_records.h"
#include "support/scripted_dialogs.h"

namespace zorvek::testing {
namespace {

QString folder_path() { return RecoveryFolder::default_path(); }

QStringList record_files() {
  return QDir(folder_path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

class RecoveryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(record_files().isEmpty()) << "left by a test before"; }
  void TearDown() override {
    for (const QString& f : record_files()) QFile::remove(QDir(folder_path()).filePath(f));
  }

  static std::unique_ptr<Workspace> started() {
    auto ws = std::make_unique<Workspace>();
    start_workspace(*ws);
    return ws;
  }
  static RecoveryKeeper& keeper(Workspace& ws) {
    EXPECT_NE(ws.recovery(), nullptr);
    return *ws.recovery();
  }
  // A pencil stroke on the canvas through pointer events.
  static void stroke(Workspace& ws, QPoint from, QPoint to) {
    ws.tools().get()->tool(Tool::pencil)->click();
    ws.tools().get()->tick();
    ws.canvas().get()->tick();
    CanvasView* view = ws.canvas().get()->paint_bord();
    press(view, from);
    move(view, (from + to) / 2);
    move(view, to);
    release(view, to);
  }
  static ::testing::AssertionResult record_holds(const QString& path, Workspace& ws) {
    QString why;
    const std::optional<RecoveredPicture> p = read_record_file(path, &why);
    if (!p) return ::testing::AssertionFailure() << "unreadable: " << why.toStdString();
    const LayerStack& s = ws.stack();
    if (!p->settings.same_picture(recovery_settings_of(s, 0)))
      return ::testing::AssertionFailure() << "other settings";
    if (!same_image(p->background, s.background)) return ::testing::AssertionFailure() << "background";
    for (int k = 1; k <= LayerStack::kSlots; ++k) {
      const std::size_t i = std::size_t(k - 1);
      if (!same_image(p->bitmaps[i], s.slot(k).bitmap.pixels()) ||
          !same_image(p->sources[i], s.slot(k).source) ||
          !same_image(p->pictures[i], s.slot(k).bitmap.picture()))
        return ::testing::AssertionFailure() << "layer " << k;
    }
    return ::testing::AssertionSuccess();
  }

  ScriptedDialogs dialogs;
};

TEST_F(RecoveryTest, NothingIsWrittenWhileNothingChanges) {
  auto ws = started();
  RecoveryKeeper& r = keeper(*ws);
  ASSERT_TRUE(r.active());
  EXPECT_TRUE(dialogs.restore_offers().isEmpty());
  // Started, its windows loaded, the pointer moved over the canvas: nothing changed.
  move(ws->canvas().get()->paint_bord(), QPoint(40, 40), Qt::NoButton);
  ws->tools().get()->tick();
  ws->canvas().get()->tick();
  EXPECT_FALSE(r.armed());
  r.tick();
  r.flush();
  EXPECT_EQ(r.stats().commits, 0);
  EXPECT_FALSE(QFileInfo::exists(r.record_path()));
  // Only the lock says that the program runs.
  EXPECT_EQ(record_files().size(), 1);
  EXPECT_TRUE(record_files().value(0).endsWith(QStringLiteral(".lock")));
}

TEST_F(RecoveryTest, AChangeIsKeptWithinTheTimersFiveSecondsAndOnlyWhatChangedIsWritten) {
  auto ws = started();
  RecoveryKeeper& r = keeper(*ws);
  stroke(*ws, QPoint(30, 30), QPoint(120, 60));
  EXPECT_TRUE(r.armed());
  EXPECT_EQ(r.interval(), RecoveryKeeper::kDelayMs);
  EXPECT_EQ(RecoveryKeeper::kDelayMs, 5000);
  // The first write holds the whole picture, in batches of bounded size, one a tick.
  int tiles = 0;
  for (const LayerSlot& slot : ws->stack().layer_slots) tiles += recovery_format::tile_count(slot.bitmap.area());
  ASSERT_GT(tiles, RecoveryKeeper::kBatchTiles);
  r.tick();
  EXPECT_TRUE(r.armed());
  EXPECT_EQ(r.interval(), RecoveryKeeper::kBatchGapMs);
  int ticks = 1;
  for (; r.armed() && ticks < 100; ++ticks) {
    r.flush();
    r.tick();
  }
  EXPECT_EQ(ticks, (tiles + RecoveryKeeper::kBatchTiles - 1) / RecoveryKeeper::kBatchTiles);
  r.flush();
  EXPECT_EQ(r.stats().commits, 1);
  EXPECT_TRUE(record_holds(r.record_path(), *ws));
  // Ticks with no change write nothing.
  const std::int64_t size = QFileInfo(r.record_path()).size();
  r.tick();
  r.flush();
  EXPECT_EQ(r.stats().commits, 1);
  EXPECT_EQ(QFileInfo(r.record_path()).size(), size);
  // A short stroke writes its few tiles.
  stroke(*ws, QPoint(300, 200), QPoint(310, 205));
  EXPECT_TRUE(r.armed());
  r.write_now();
  EXPECT_EQ(r.stats().commits, 2);
  EXPECT_LE(r.stats().last_write_bytes, 4 * 64 * 64 * 4 + 1024);
  EXPECT_TRUE(record_holds(r.record_path(), *ws));
  // A setting alone arms the timer too, and undo is a change like any other.
  ws->layers().get()->opacity(1)->setValue(77);
  EXPECT_TRUE(r.armed());
  r.write_now();
  EXPECT_TRUE(record_holds(r.record_path(), *ws));
  ws->undo();
  EXPECT_TRUE(r.armed());
  r.write_now();
  EXPECT_TRUE(record_holds(r.record_path(), *ws));
  EXPECT_EQ(r.stats().commits, 4);
}

TEST_F(RecoveryTest, AKilledProgramsPictureIsOfferedAndRestoredBitForBitAsOneStep) {
  PictureSnapshot drawn;
  QString kept;
  {
    auto ws = started();
    draw_recovery_picture(*ws);
    keeper(*ws).write_now();
    drawn = take_snapshot(*ws);
    kept = keeper(*ws).record_path();
    keeper(*ws).abandon();  // killed: the record stays, its lock is let go
  }
  ASSERT_TRUE(QFileInfo::exists(kept));
  const std::optional<RecoveredPicture> record = read_record_file(kept);
  ASSERT_TRUE(record);

  dialogs.answer_restore();
  auto ws = started();
  ASSERT_EQ(dialogs.restore_offers(), QStringList{RecoveryKeeper::offer_text(record->time_ms)});
  EXPECT_EQ(dialogs.pending(), 0);
  EXPECT_TRUE(same_snapshot(take_snapshot(*ws), drawn));
  EXPECT_TRUE(controls_show_the_picture(take_snapshot(*ws)));
  EXPECT_TRUE(canvas_is_full_compose(*ws));
  EXPECT_EQ(ws->target_index(), 3);

  // The old record goes once this program's own holds the picture.
  RecoveryKeeper& r = keeper(*ws);
  EXPECT_TRUE(QFileInfo::exists(kept));
  EXPECT_TRUE(r.armed());
  r.write_now();
  EXPECT_FALSE(QFileInfo::exists(kept));
  EXPECT_TRUE(record_holds(r.record_path(), *ws));

  // One step, which undo takes back to the picture the program started with.
  EXPECT_EQ(ws->document().history().undo_count(), 1);
  EXPECT_EQ(ws->document().history().undo_name(), QStringLiteral("restore picture"));
  EXPECT_FALSE(ws->document().history().at_saved());
  ws->undo();
  auto fresh = started();
  EXPECT_TRUE(same_snapshot(take_snapshot(*ws), take_snapshot(*fresh)));
  EXPECT_TRUE(canvas_is_full_compose(*ws));
  EXPECT_EQ(dialogs.restore_offers().size(), 1) << "the record was offered again";
}

TEST_F(RecoveryTest, DiscardRemovesTheRecord) {
  {
    auto ws = started();
    draw_recovery_picture(*ws);
    keeper(*ws).write_now();
    keeper(*ws).abandon();
  }
  ASSERT_EQ(record_files().size(), 2);  // the record and its lock
  dialogs.answer_discard_record();
  auto ws = started();
  EXPECT_EQ(dialogs.restore_offers().size(), 1);
  EXPECT_FALSE(ws->document().history().can_undo());
  EXPECT_TRUE(ws->stack().background.isNull());
  EXPECT_EQ(record_files().size(), 1);  // this program's lock
  ws.reset();
  auto next = started();
  EXPECT_EQ(dialogs.restore_offers().size(), 1);
}

TEST_F(RecoveryTest, ARunningProgramsRecordIsNotOffered) {
  auto first = started();
  draw_recovery_picture(*first);
  keeper(*first).write_now();
  const QString kept = keeper(*first).record_path();
  auto second = started();
  EXPECT_TRUE(dialogs.restore_offers().isEmpty());
  EXPECT_FALSE(second->document().history().can_undo());
  second.reset();  // its clean quit leaves the other program's record alone
  EXPECT_TRUE(QFileInfo::exists(kept));
  EXPECT_TRUE(record_holds(kept, *first));
}

TEST_F(RecoveryTest, ACleanQuitRemovesTheRecord) {
  auto ws = started();
  stroke(*ws, QPoint(30, 30), QPoint(120, 60));
  keeper(*ws).write_now();
  ASSERT_TRUE(QFileInfo::exists(keeper(*ws).record_path()));
  // File > Quit; the changes are not saved.
  dialogs.answer_discard();
  ws->action(QStringLiteral("quit"))->trigger();
  EXPECT_FALSE(ws->main_window().isVisible());
  ws.reset();  // the program ends
  EXPECT_TRUE(record_files().isEmpty());
  auto next = started();
  EXPECT_TRUE(dialogs.restore_offers().isEmpty());
}

TEST_F(RecoveryTest, ABrokenRecordIsRefusedAndNothingChanges) {
  {
    RecoveryFolder folder(folder_path());
    ASSERT_TRUE(folder.is_open());
    // A whole write whose tile lies outside its picture, and a record with no whole write.
    std::optional<RecordLock> broken = folder.create_lock(), unfinished = folder.create_lock();
    ASSERT_TRUE(broken && unfinished);
    RecordBuilder b;
    b.sound_picture().plane(5, 2, 2).tile(5, 7, QByteArray(16, '\0')).commit();
    ASSERT_TRUE(b.write(folder.record_path(broken->id())));
    RecordBuilder u;
    u.sound_picture();
    ASSERT_TRUE(u.write(folder.record_path(unfinished->id())));
  }
  dialogs.answer_restore();
  auto ws = started();
  EXPECT_EQ(dialogs.restore_offers().size(), 1);
  ASSERT_EQ(dialogs.messages().size(), 1);
  EXPECT_TRUE(dialogs.messages()[0].startsWith(QStringLiteral("The kept picture could not be restored")));
  EXPECT_FALSE(ws->document().history().can_undo());
  EXPECT_TRUE(ws->stack().background.isNull());
  EXPECT_TRUE(canvas_is_full_compose(*ws));
  EXPECT_EQ(record_files().size(), 1);  // both gone; this program's lock
}

#ifdef ZORVEK_RECOVERY_CHILD
TEST_F(RecoveryTest, AProgramKilledWithSigkillHasItsPictureRestored) {
  QProcess child;
  child.setProgram(QStringLiteral(ZORVEK_RECOVERY_CHILD));
  child.setArguments({QCoreApplication::applicationName()});
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start();
  ASSERT_TRUE(child.waitForStarted());
  // It prints the record's path once the record holds its picture.
  while (!child.canReadLine()) ASSERT_TRUE(child.waitForReadyRead(120000)) << "the program said nothing";
  const QString kept = QString::fromLocal8Bit(child.readLine()).trimmed();
  ASSERT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
  {
    // While it runs, nobody is offered its record.
    auto ws = started();
    EXPECT_TRUE(dialogs.restore_offers().isEmpty());
  }
  child.kill();  // SIGKILL: nothing of it runs on
  ASSERT_TRUE(child.waitForFinished());
  EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
  EXPECT_TRUE(QFileInfo::exists(kept));

  dialogs.answer_restore();
  auto restored = started();
  EXPECT_EQ(dialogs.restore_offers().size(), 1);
  auto expected = started();  // the record is this program's now: not offered again
  EXPECT_EQ(dialogs.restore_offers().size(), 1);
  draw_recovery_picture(*expected);
  EXPECT_TRUE(same_snapshot(take_snapshot(*restored), take_snapshot(*expected)));
  keeper(*restored).write_now();
  EXPECT_FALSE(QFileInfo::exists(kept));
}
#endif

}  // namespace
}  // namespace zorvek::testing
