/*
 * Drives a record folder, a change tracker and a writer from one single-shot timer. start() takes
 * the lock of this program's record, deals with the orphans and then creates the writer; until
 * there is a writer, note_change(), tick(), flush() and write_now() do nothing. After that a
 * change arms the timer, tick() submits one batch, and the timer is armed again until a batch that
 * commits ends the write.
 */
#include "shell/recovery_keeper.h"

#include <QDateTime>
#include <QLocale>

#include "platform/busy_cursor.h"
#include "platform/common_dialog.h"
#include "shell/workspace.h"

namespace zorvek {

RecoveryKeeper::RecoveryKeeper(Workspace& ws, const QString& folder)
    : QObject(&ws), ws_(ws), folder_path_(folder) {
  setObjectName(QStringLiteral("recovery"));
  timer_.setObjectName(QStringLiteral("recovery_timer"));
  timer_.setParent(this);
  timer_.setSingleShot(true);
  timer_.setInterval(kDelayMs);
  connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
}

RecoveryKeeper::~RecoveryKeeper() {
  if (abandoned_ || !folder_) return;
  // The writer still holds the locks of the records restored from.
  for (const QString& id : restored_ids_) folder_->remove_record(id);
  tracker_.reset();
  writer_.reset();  // stops before its files go
  if (lock_) folder_->remove_record(lock_->id());
  lock_.reset();
}

QString RecoveryKeeper::offer_text(std::int64_t time_ms) {
  const QString when =
      QLocale().toString(QDateTime::fromMSecsSinceEpoch(time_ms), QLocale::ShortFormat);
  return QStringLiteral(
             "Zorvek ended without closing properly. It kept the picture it held as it was "
             "at %1.\nRestore that picture? Discard throws it away.")
      .arg(when);
}

void RecoveryKeeper::start() {
  if (folder_) return;
  folder_ = std::make_unique<RecoveryFolder>(folder_path_);
  // folder_ stays set on this way out, so a second start() returns at once and does not try again.
  if (!folder_->is_open()) return;  // no cache folder of ours: nothing is kept
  lock_ = folder_->create_lock();
  if (!lock_) return;
  // Made first, so that a picture restored counts as a change.
  tracker_ = std::make_unique<RecoveryTracker>(ws_.stack());
  std::vector<RecordLock> restored;
  for (OrphanRecord& o : folder_->claim_orphans()) {
    if (!ask_restore(offer_text(o.time_ms))) {
      folder_->remove_record(o.lock.id());
      continue;
    }
    bool keep = false;
    if (restore(o, keep)) {
      // It goes once this program's record holds the picture.
      restored_ids_.push_back(o.lock.id());
      restored.push_back(std::move(o.lock));
    } else if (!keep) {
      folder_->remove_record(o.lock.id());
    }
  }
  tracker_->set_on_change([this] { note_change(); });
  writer_ = std::make_unique<RecoveryWriter>(folder_->fd(), lock_->id());
  if (!restored.empty()) writer_->remove_after_commit(std::move(restored));
  Document& document = ws_.document();
  connect(&document.history(), &History::changed, this, [this] { note_change(); });
  connect(&document, &Document::settings_changed, this, [this] { note_change(); });
  connect(&document, &Document::restored, this, [this] { note_change(); });
  // The restores ran before these connections were made, so their changes need this call to arm
  // the timer.
  note_change();
}

bool RecoveryKeeper::restore(OrphanRecord& record, bool& keep) {
  keep = false;
  QString why;
  std::optional<RecoveredPicture> picture;
  {
    BusyCursor busy;
    picture = folder_->read(record.lock.id(), &why);
  }
  if (!picture) {
    show_message(QStringLiteral("The kept picture could not be restored: %1.").arg(why));
    return false;
  }
  Document& document = ws_.document();
  if (!document.begin_replacing_step(QStringLiteral("restore picture"),
                                     History::whole_picture_bytes(document.stack()))) {
    keep = true;  // offered again at the next start
    return false;
  }
  // Taken out now, because the next call moves the picture away.
  const int target = picture->settings.target;
  if (!restore_recovered(document.stack(), std::move(*picture))) {
    document.cancel_step();
    keep = true;
    show_message(QStringLiteral("There is not enough memory to restore the kept picture."));
    return false;
  }
  document.end_step();
  // Everything that shows the picture shows it afresh, as after an undo.
  emit document.restored();
  ws_.set_target_index(target);
  return true;
}

void RecoveryKeeper::note_change() {
  // A running timer is left alone, so steady drawing cannot put the write off: a change 3 s after
  // the first is still collected 2 s later. The delay is given each time because the starts in
  // tick() overwrite the timer's interval.
  if (!writer_ || timer_.isActive() || !tracker_->has_changes()) return;
  timer_.start(retrying_ ? kRetryMs : kDelayMs);
}

void RecoveryKeeper::tick() {
  if (!writer_) return;
  timer_.stop();
  if (writer_->failed()) {
    // Written anew from the whole picture; the record as it was stays until then.
    writer_->reset();
    tracker_->mark_all();
    retrying_ = true;
    // The count to beat: with 3 commits here, the longer delay stays in force until a tick sees 4.
    commits_at_failure_ = writer_->stats().commits;
  } else if (retrying_ && writer_->stats().commits > commits_at_failure_) {
    retrying_ = false;
  }
  if (writer_->queued_bytes() > kMaxQueuedBytes) {
    timer_.start(kWriterWaitMs);  // the writer catches up first
    return;
  }
  std::optional<RecoveryBatch> batch = tracker_->collect(kBatchTiles, ws_.target_index());
  if (!batch) return;
  // Read before the batch is moved. Without a commit the write is not whole yet, so another tick
  // follows once waiting events are handled.
  const bool whole = batch->commit;
  writer_->submit(std::move(*batch));
  if (!whole) timer_.start(kBatchGapMs);
}

void RecoveryKeeper::flush() {
  if (writer_) writer_->flush();
}

void RecoveryKeeper::write_now() {
  if (!writer_) return;
  flush();
  // Each pass waits for its batch before the next is collected. A batch that commits ends the
  // loop, as tick() then leaves the timer stopped.
  do {
    tick();
    flush();
  } while (armed() && tracker_->pending_tiles() > 0);
  timer_.stop();
}

// Batches already queued are still written, but changes not yet collected are left out. The flag
// keeps the destructor from removing the record.
void RecoveryKeeper::abandon() {
  flush();
  abandoned_ = true;
  timer_.stop();
  tracker_.reset();
  writer_.reset();
  lock_.reset();
}

QString RecoveryKeeper::record_path() const {
  return folder_ && lock_ ? folder_->record_path(lock_->id()) : QString();
}

RecoveryWriter::Stats RecoveryKeeper::stats() const {
  return writer_ ? writer_->stats() : RecoveryWriter::Stats{};
}

}  // namespace zorvek
