/*
 * Carries out the steps that the window tests share. The ticks call the timer handlers directly,
 * so a test need not wait for real time to pass, and select() ticks after its click so that the
 * windows have caught up when it returns.
 */
#include "support/window_test.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include "text/text_settings.h"
#include "tools/set_brush.h"
#include "tools/tool_palette.h"
#include "shell/canvas_window.h"

namespace zorvek::testing {

// A null receiver means the pending deletes of every object, not those of one window.
void run_deferred_deletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

QWidget* top_window(QMdiArea* area) {
  QWidget* top = nullptr;
  // Stacking order runs from bottom to top, so the last visible one wins; the result is null when
  // none is shown.
  for (QMdiSubWindow* s : area->subWindowList(QMdiArea::StackingOrder))
    if (s->isVisible()) top = s->widget();
  return top;
}

void type_into(QLineEdit* edit, const QString& text) {
  edit->selectAll();
  if (text.isEmpty())
    QTest::keyClick(edit, Qt::Key_Delete);
  else
    QTest::keyClicks(edit, text);
}

void WindowTest::SetUp() {
  ws.start();
  ticks();
}

ToolPalette& WindowTest::palette() { return *ws.tools().get(); }
CanvasWindow& WindowTest::canvas() { return *ws.canvas().get(); }

void WindowTest::ticks() {
  palette().tick();
  canvas().tick();
  if (TextWindow* t = ws.text_settings().peek()) t->tick();
  if (BrushWindow* b = ws.set_brush().peek()) {
    b->tick1();
    b->tick2();
  }
}

void WindowTest::select(Tool t) {
  palette().tool(t)->click();
  ticks();
}

}  // namespace zorvek::testing
