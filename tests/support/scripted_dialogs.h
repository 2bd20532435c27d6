#pragma once
// A dialog provider for tests: answers from a queue and records what was asked.
#include <QList>
#include <QStringList>

#include "platform/common_dialog.h"

namespace zorvek::testing {

class ScriptedDialogs : public DialogProvider {
 public:
  ScriptedDialogs();   // installs itself as the provider
  ~ScriptedDialogs() override;  // uninstalls itself

  // Each answer is for the kinds of dialog it fits: a file for an open or save dialog, a
  // colour for a colour dialog, Yes or No for a question; a cancel (or `answer`) fits any.
  // A dialog that the next answer does not fit is answered as cancelled (a question: No),
  // and the answer waits for a dialog it fits.
  void answer(const DialogAnswer& a) { answers_.append({a, {}}); }
  void answer_file(const QString& name, int filter_index = 1);
  void answer_colour(Colour c);
  void answer_yes();
  void answer_no();
  // Save, or Discard, for a question about unsaved changes.
  void answer_save();
  void answer_discard();
  // Restore, or Discard, for the offer of a picture kept by a program that ended without
  // closing.
  void answer_restore();
  void answer_discard_record();
  void cancel();

  DialogAnswer run(const DialogRequest& request) override;

  const QList<DialogRequest>& requests() const { return requests_; }
  // Texts of the messages shown, in order. A message is answered at once and takes no
  // answer from the queue.
  QStringList messages() const;
  // Texts of the questions asked, in order. A question takes an answer from the queue;
  // unscripted, it is answered No.
  QStringList questions() const;
  // Texts of the offers to restore a kept picture, in order; unscripted, one is answered
  // Discard.
  QStringList restore_offers() const;
  int pending() const { return int(answers_.size()); }

 private:
  struct Scripted {
    DialogAnswer answer;
    QList<DialogKind> fits;  // empty: any kind
  };
  QList<Scripted> answers_;
  QList<DialogRequest> requests_;
  DialogProvider* previous_ = nullptr;
};

}  // namespace zorvek::testing
