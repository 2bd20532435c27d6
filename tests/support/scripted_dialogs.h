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

  void answer(const DialogAnswer& a) { answers_.append(a); }
  void answer_file(const QString& name, int filter_index = 1);
  void answer_colour(Colour c);
  void cancel();

  DialogAnswer run(const DialogRequest& request) override;

  const QList<DialogRequest>& requests() const { return requests_; }
  // Texts of the messages shown, in order. A message is answered at once and takes no
  // answer from the queue.
  QStringList messages() const;
  int pending() const { return int(answers_.size()); }

 private:
  QList<DialogAnswer> answers_;
  QList<DialogRequest> requests_;
  DialogProvider* previous_ = nullptr;
};

}  // namespace zorvek::testing
