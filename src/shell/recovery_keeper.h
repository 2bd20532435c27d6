#pragma once
// Crash recovery as the program runs it. At start it offers to restore each picture kept by
// a program that ended without closing (killed, crashed), one by one, Restore being the
// default; restoring replaces the picture as one step that undo takes back, declining
// removes the record. Then it keeps this program's own record: within five seconds of a
// change (never while nothing changed) its timer hands what changed to the writer, which
// writes it off the interface thread; a large change goes in batches of bounded size, with
// the pointer's events handled between them. A clean quit removes the record.
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "model/recovery.h"

namespace zorvek {

class Workspace;

class RecoveryKeeper : public QObject {
  Q_OBJECT
 public:
  static constexpr int kDelayMs = 5000;    // from a change to the write that keeps it
  static constexpr int kRetryMs = 60000;   // the same after a write failed
  // A large write goes in batches of at most kBatchTiles tiles (2 MiB of pixels, a
  // millisecond or two of copying), one a tick, with the events that wait handled between
  // them; while the writer has kMaxQueuedBytes waiting, the next tick waits kWriterWaitMs.
  static constexpr int kBatchTiles = 128;
  static constexpr int kBatchGapMs = 0;
  static constexpr int kWriterWaitMs = 10;
  static constexpr std::int64_t kMaxQueuedBytes = std::int64_t(16) << 20;

  // Keeps the records in `folder` (RecoveryFolder::default_path() unless told otherwise).
  explicit RecoveryKeeper(Workspace& ws, const QString& folder = RecoveryFolder::default_path());
  // A clean quit: this program's record goes, and so do the records it restored.
  ~RecoveryKeeper() override;

  // Offers the records of programs that no longer run, then keeps this program's.
  void start();
  // The timer's tick: hands what changed to the writer (or the next batch of a large
  // change); nothing when nothing changed.
  void tick();
  // Something may have changed the picture: the timer arms unless it is armed already.
  void note_change();
  bool armed() const { return timer_.isActive(); }
  int interval() const { return timer_.interval(); }
  // Waits until the writer has written every batch handed to it.
  void flush();
  // Ticks until the write under way is whole and waits for it.
  void write_now();
  // Lets go of the record and its lock and leaves the record where it is, as a killed
  // program would.
  void abandon();
  // Keeping a record: the folder could be had.
  bool active() const { return writer_ != nullptr; }
  QString record_path() const;
  RecoveryWriter::Stats stats() const;
  // What the offer of a record kept at `time_ms` says.
  static QString offer_text(std::int64_t time_ms);

 private:
  // True when the picture was restored; `keep` tells whether the record stays for another
  // start (the user did not go on without undo).
  bool restore(OrphanRecord& record, bool& keep);

  Workspace& ws_;
  QString folder_path_;
  std::unique_ptr<RecoveryFolder> folder_;
  std::optional<RecordLock> lock_;
  std::unique_ptr<RecoveryTracker> tracker_;
  std::unique_ptr<RecoveryWriter> writer_;
  std::vector<QString> restored_ids_;
  QTimer timer_;
  bool retrying_ = false;
  int commits_at_failure_ = 0;
  bool abandoned_ = false;
};

}  // namespace zorvek
