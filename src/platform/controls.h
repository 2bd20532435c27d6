#pragma once
// Small helpers for Qt controls used the way the program's handlers expect.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QMouseEvent>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <utility>

#include "platform/colour.h"

namespace zorvek {

// Buttons as the program numbers them: 1 left, 2 right, 4 middle, their sum when
// several are held.
int button_code(Qt::MouseButtons buttons);
// Press and release carry the event's button, a move the buttons held.
int event_buttons(const QMouseEvent& event);
// Position relative to the receiving control, floored to whole pixels.
QPoint event_pixel(const QMouseEvent& event);

// A control of kind W named `name` on `parent` at `geometry`; `args` go to W's
// constructor before the parent (a caption, say). Every window builds its controls so.
template <class W, class... Args>
W* place_control(QWidget* parent, const QString& name, const QRect& geometry, Args&&... args) {
  auto* w = new W(std::forward<Args>(args)..., parent);
  w->setObjectName(name);
  w->setGeometry(geometry);
  return w;
}

// Fills a combo without selecting anything: QComboBox selects item 0 as soon as items
// are added, so the list index is set back to -1 afterwards. Connect handlers after this.
void fill_combo(QComboBox* combo, const QStringList& items);
// "1" ... "n".
QStringList number_items(int first, int last);

// Shows or hides `w` (nothing when null) only when that changes it, so a timer can call
// it every tick without repainting or stealing focus.
void set_shown(QWidget* w, bool shown);

// A graphical button's face colour (0x00BBGGRR).
void set_button_face(QAbstractButton* b, Colour face);

// Unchecks `button` even in an exclusive group, leaving nothing checked.
void uncheck_in_group(QAbstractButton* button);

}  // namespace zorvek
