#include "platform/controls.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QPalette>

namespace zorvek {

int button_code(Qt::MouseButtons buttons) {
  int code = 0;
  if (buttons & Qt::LeftButton) code += 1;
  if (buttons & Qt::RightButton) code += 2;
  if (buttons & Qt::MiddleButton) code += 4;
  return code;
}

int event_buttons(const QMouseEvent& event) {
  switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      return button_code(event.button());
    default:
      return button_code(event.buttons());
  }
}

namespace {

// Relative to a control placed far off, a position can lie beyond int: it saturates.
int floor_pixel(double v) {
  if (std::isnan(v)) return 0;
  return int(std::clamp(std::floor(v), double(std::numeric_limits<int>::min()),
                        double(std::numeric_limits<int>::max())));
}

}  // namespace

QPoint event_pixel(const QMouseEvent& event) {
  const QPointF p = event.position();
  return QPoint(floor_pixel(p.x()), floor_pixel(p.y()));
}

void fill_combo(QComboBox* combo, const QStringList& items) {
  if (!combo) return;
  // Typing into an editable combo changes its text only, never its list.
  if (combo->isEditable()) combo->setInsertPolicy(QComboBox::NoInsert);
  combo->addItems(items);
  combo->setCurrentIndex(-1);
}

QStringList number_items(int first, int last) {
  QStringList items;
  for (int i = first; i <= last; ++i) items.append(QString::number(i));
  return items;
}

void uncheck_in_group(QAbstractButton* button) {
  if (!button) return;
  // A checked button of an exclusive group (or of auto-exclusive siblings) refuses to be
  // unchecked; lift the exclusivity for the moment.
  QButtonGroup* group = button->group();
  const bool group_exclusive = group && group->exclusive();
  const bool auto_exclusive = button->autoExclusive();
  if (group_exclusive) group->setExclusive(false);
  if (auto_exclusive) button->setAutoExclusive(false);
  button->setChecked(false);
  if (auto_exclusive) button->setAutoExclusive(true);
  if (group_exclusive) group->setExclusive(true);
}

void set_shown(QWidget* w, bool shown) {
  if (w && w->isHidden() == shown) w->setVisible(shown);
}

void set_button_face(QAbstractButton* b, Colour face) {
  QPalette pal = b->palette();
  pal.setColor(QPalette::Button, QColor::fromRgb(resolve(face)));
  b->setPalette(pal);
  b->setAutoFillBackground(true);
}

}  // namespace zorvek
