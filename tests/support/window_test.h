#pragma once
// What the window tests share: the whole workspace started with the dialogs scripted, the
// program's timers ticked as time passing ticks them, tools chosen and fields typed as the
// user does, and the deletes Qt leaves to the event loop run on demand.
#include <QString>
#include <gtest/gtest.h>

#include "support/scripted_dialogs.h"
#include "model/tool_id.h"
#include "shell/workspace.h"

class QLineEdit;
class QMdiArea;
class QWidget;

namespace zorvek {

class CanvasWindow;
class ToolPalette;

namespace testing {

// Runs the deletes that closing a window or replacing a control deferred.
void run_deferred_deletes();

// The form of the shown sub-window that is stacked over all others in `area`.
QWidget* top_window(QMdiArea* area);

// Replaces the text of `edit` as the user types it: all of it selected, then the keys
// (Delete for an empty text), so the field's own handlers run.
void type_into(QLineEdit* edit, const QString& text);

class WindowTest : public ::testing::Test {
 protected:
  // Starts the workspace and lets its timers tick once, which loads the side windows.
  void SetUp() override;

  ToolPalette& palette();
  CanvasWindow& canvas();
  // One tick of the palette timer, the canvas timer and the timers of the text settings
  // and custom brush windows once they are loaded.
  void ticks();
  // Clicks the tool's button and lets the timers follow.
  void select(Tool t);
  void type(QLineEdit* edit, const QString& text) { type_into(edit, text); }

  ScriptedDialogs dialogs;  // before the workspace, so it outlives it
  Workspace ws;
};

}  // namespace testing
}  // namespace zorvek
