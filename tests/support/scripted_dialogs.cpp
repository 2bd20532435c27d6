/*
 * Stands in for the user in tests. The scripting calls append answers to a queue, each tagged with
 * the dialog kinds it fits; run() logs the request and takes the head of the queue only when it
 * fits, and the text getters filter that log by kind afterwards. The constructor remembers the
 * provider it replaces and the destructor puts it back, so nested instances must end in reverse
 * order of creation.
 */
#include "support/scripted_dialogs.h"

namespace zorvek::testing {

ScriptedDialogs::ScriptedDialogs() : previous_(dialog_provider()) { set_dialog_provider(this); }

ScriptedDialogs::~ScriptedDialogs() { set_dialog_provider(previous_); }

void ScriptedDialogs::answer_file(const QString& name, int filter_index) {
  DialogAnswer a;
  a.accepted = true;
  a.file_name = name;
  a.filter_index = filter_index;
  answers_.append({a, {DialogKind::open, DialogKind::save}});
}

void ScriptedDialogs::answer_colour(Colour c) {
  DialogAnswer a;
  a.accepted = true;
  a.colour = c;
  answers_.append({a, {DialogKind::colour}});
}

void ScriptedDialogs::answer_yes() {
  DialogAnswer a;
  a.accepted = true;
  answers_.append({a, {DialogKind::question}});
}

// No is the default-constructed answer, the same that cancel() queues, but reserved for questions.
void ScriptedDialogs::answer_no() { answers_.append({DialogAnswer{}, {DialogKind::question}}); }

void ScriptedDialogs::answer_save() {
  DialogAnswer a;
  a.accepted = true;
  answers_.append({a, {DialogKind::save_changes}});
}

// Discard is an accepted answer too; only the extra flag tells it from Save.
void ScriptedDialogs::answer_discard() {
  DialogAnswer a;
  a.accepted = true;
  a.discard = true;
  answers_.append({a, {DialogKind::save_changes}});
}

void ScriptedDialogs::answer_restore() {
  DialogAnswer a;
  a.accepted = true;
  answers_.append({a, {DialogKind::restore}});
}

void ScriptedDialogs::answer_discard_record() {
  answers_.append({DialogAnswer{}, {DialogKind::restore}});
}

void ScriptedDialogs::cancel() { answer(DialogAnswer{}); }

DialogAnswer ScriptedDialogs::run(const DialogRequest& request) {
  requests_.append(request);
  if (request.kind == DialogKind::message) {
    DialogAnswer a;
    a.accepted = true;
    return a;
  }
  // An unscripted dialog is cancelled, as a user closing it would.
  if (answers_.isEmpty()) return DialogAnswer{};
  const QList<DialogKind>& fits = answers_.first().fits;
  // A misfit stays at the head and holds back what follows: with a colour queued before a Yes, a
  // question gets the default answer and both stay pending.
  if (!fits.isEmpty() && !fits.contains(request.kind)) return DialogAnswer{};
  return answers_.takeFirst().answer;
}

QStringList ScriptedDialogs::messages() const {
  QStringList texts;
  for (const DialogRequest& r : requests_)
    if (r.kind == DialogKind::message) texts.append(r.text);
  return texts;
}

QStringList ScriptedDialogs::questions() const {
  QStringList texts;
  for (const DialogRequest& r : requests_)
    if (r.kind == DialogKind::question || r.kind == DialogKind::save_changes) texts.append(r.text);
  return texts;
}

QStringList ScriptedDialogs::restore_offers() const {
  QStringList texts;
  for (const DialogRequest& r : requests_)
    if (r.kind == DialogKind::restore) texts.append(r.text);
  return texts;
}

}  // namespace zorvek::testing
