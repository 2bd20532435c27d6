#pragma once
// The open, save and colour dialogs as the program uses them. A CommonDialog keeps its
// settings between uses and asks the process-wide DialogProvider to show itself; the
// program installs the Qt provider, tests install a scripted one.
#include <QString>

#include "platform/colour.h"

namespace zorvek {

// `message` is a warning with only an OK button: the answer carries nothing. `question`
// asks Yes or No: accepted means Yes. `save_changes` asks Save, Discard or Cancel before
// changes would be lost: accepted means Save or Discard, and `discard` tells which.
// `restore` offers to restore a picture kept from a program that ended without closing:
// accepted means Restore (the default button), otherwise Discard.
enum class DialogKind { open, save, colour, message, question, save_changes, restore };

struct DialogRequest {
  DialogKind kind = DialogKind::open;
  QString title;
  QString init_dir;      // the folder a file dialog starts in
  QString filter;        // "description|pattern|description|pattern|"
  int filter_index = 1;  // 1-based
  QString file_name;     // the name a file dialog offers, in init_dir; may be empty
  Colour colour = 0;
  QString text;          // for message and question
};

struct DialogAnswer {
  bool accepted = false;
  QString file_name;     // for open and save
  int filter_index = 1;  // 1-based index of the type chosen
  Colour colour = 0;     // for colour
  QString directory;     // the folder a file dialog showed when it closed; may be empty
  bool discard = false;  // for save_changes: Discard rather than Save
};

class DialogProvider {
 public:
  virtual ~DialogProvider() = default;
  virtual DialogAnswer run(const DialogRequest& request) = 0;
};

// The provider used by every CommonDialog; null until one is installed (then every
// dialog answers as cancelled).
void set_dialog_provider(DialogProvider* provider);
DialogProvider* dialog_provider();

class CommonDialog {
 public:
  QString filter;
  int filter_index = 1;  // kept between uses
  QString file_name;     // empty after cancel
  Colour color = 0;      // last accepted colour, 0 at first, unchanged by a cancel
  QString dialog_title;
  QString init_dir;      // when empty, the dialog starts where it last ended

  void show_open();
  void show_save();
  // The folder the next file dialog starts in: `init_dir` when set, else the folder where
  // this dialog last ended (or the nearest one above it that still exists), else the
  // user's pictures folder.
  QString start_folder() const;
  // True when the user accepted a colour (now in `color`). After a cancel `color` still
  // holds an earlier choice, which may have been made for another purpose: callers act
  // only on true.
  [[nodiscard]] bool show_color();

 private:
  void show_file(DialogKind kind);
  QString last_folder_;
};

// Where file dialogs start before they have been used: the user's pictures folder, or the
// home folder when there is none. Never the folder the program was started from.
QString first_dialog_folder();

// Tells the user something went wrong, as a warning box with an OK button.
void show_message(const QString& text, const QString& title = QString());
// Asks a Yes or No question; true for Yes. Without a provider the answer is No.
bool ask_question(const QString& text, const QString& title = QString());

// Asks whether to save changes that would otherwise be lost. Without a provider the answer
// is Cancel.
enum class SaveChoice { save, discard, cancel };
SaveChoice ask_save_changes(const QString& text, const QString& title = QString());

// Offers to restore a picture kept by a program that ended without closing; true for
// Restore. Without a provider the answer is Discard.
bool ask_restore(const QString& text, const QString& title = QString());

// One filter entry of "description|pattern|" pairs.
struct FilterEntry {
  QString description;
  QString pattern;
};
QList<FilterEntry> parse_filter(const QString& filter);

}  // namespace zorvek
