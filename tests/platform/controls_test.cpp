/*
 * Covers small helpers between Qt input widgets and the program's own conventions. Mouse events
 * are built by hand to check their translation into button sums and whole pixels. Combo boxes and
 * button groups are then used to check states that Qt does not give by default: a filled combo
 * with no selection and an exclusive group with nothing checked.
 */
#include "platform/controls.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zorvek {
namespace {

TEST(Controls, ButtonCodesAddUp) {
  struct Case {
    Qt::MouseButtons buttons;
    int code;
  };
  // Left, right and middle weigh 1, 2 and 4, so each combination has its own sum, such as 1 + 2 =
  // 3. Other buttons add nothing.
  const Case cases[] = {
      {Qt::NoButton, 0},
      {Qt::LeftButton, 1},
      {Qt::RightButton, 2},
      {Qt::MiddleButton, 4},
      {Qt::LeftButton | Qt::RightButton, 3},
      {Qt::LeftButton | Qt::RightButton | Qt::MiddleButton, 7},
      {Qt::BackButton, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(button_code(c.buttons), c.code) << c.code;
}

QMouseEvent mouse(QEvent::Type type, QPointF pos, Qt::MouseButton button,
                  Qt::MouseButtons held) {
  return QMouseEvent(type, pos, pos, button, held, Qt::NoModifier);
}

TEST(Controls, PressAndReleaseCarryTheirButtonAMoveTheButtonsHeld) {
  const Qt::MouseButtons both = Qt::LeftButton | Qt::RightButton;
  // Both buttons are held, yet the code is 2 and not 3: a press reports just the button that
  // caused it.
  EXPECT_EQ(event_buttons(mouse(QEvent::MouseButtonPress, {1, 1}, Qt::RightButton, both)), 2);
  EXPECT_EQ(event_buttons(mouse(QEvent::MouseButtonRelease, {1, 1}, Qt::LeftButton,
                                Qt::RightButton)),
            1);
  EXPECT_EQ(event_buttons(mouse(QEvent::MouseButtonDblClick, {1, 1}, Qt::LeftButton,
                                Qt::LeftButton)),
            1);
  EXPECT_EQ(event_buttons(mouse(QEvent::MouseMove, {1, 1}, Qt::NoButton, both)), 3);
  EXPECT_EQ(event_buttons(mouse(QEvent::MouseMove, {1, 1}, Qt::NoButton, Qt::NoButton)), 0);
}

TEST(Controls, PixelIsFlooredPosition) {
  struct Case {
    QPointF pos;
    QPoint pixel;
  };
  // Flooring matters below zero: -0.5 belongs to pixel -1, whereas a plain cast to int would
  // truncate it to 0. Casting a value outside int's range is undefined, hence the saturated cases.
  const Case cases[] = {
      {{3.7, 5.5}, {3, 5}},
      {{2.0, 0.999}, {2, 0}},
      {{-0.5, -1.0}, {-1, -1}},
      // Relative to a control placed far off the canvas: saturated, NaN as 0.
      {{-2.45e9, 3e9}, {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}},
      {{std::nan(""), 7.5}, {0, 7}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(event_pixel(mouse(QEvent::MouseMove, c.pos, Qt::NoButton, Qt::NoButton)),
              c.pixel);
  }
}

TEST(Controls, FillComboSelectsNothing) {
  for (bool editable : {false, true}) {
    QComboBox combo;
    combo.setEditable(editable);
    fill_combo(&combo, number_items(1, 5));
    EXPECT_EQ(combo.count(), 5);
    // QComboBox selects the first item when items enter an empty box, so the fill has to clear the
    // selection afterwards.
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(combo.itemText(4), QStringLiteral("5"));
    if (editable) {
      // Otherwise, pressing Enter in an editable combo would add the typed text to the list.
      EXPECT_EQ(combo.insertPolicy(), QComboBox::NoInsert);
      EXPECT_TRUE(combo.currentText().isEmpty());
    }
  }
}

TEST(Controls, NumberItems) {
  EXPECT_EQ(number_items(8, 11), QStringList({"8", "9", "10", "11"}));
  EXPECT_EQ(number_items(0, 0), QStringList({"0"}));
  EXPECT_TRUE(number_items(3, 2).isEmpty());
}

TEST(Controls, UncheckInAnExclusiveGroupLeavesNothingChecked) {
  QWidget parent;
  auto* a = new QRadioButton(&parent);
  auto* b = new QRadioButton(&parent);
  QButtonGroup group;
  group.addButton(a);
  group.addButton(b);
  a->setChecked(true);
  QSignalSpy toggled(a, &QAbstractButton::toggled);
  // An exclusive QButtonGroup refuses a plain setChecked(false) on its checked button, so
  // exclusivity has to be lifted for the change and be back afterwards.
  uncheck_in_group(a);
  EXPECT_FALSE(a->isChecked());
  EXPECT_FALSE(b->isChecked());
  EXPECT_EQ(toggled.count(), 1);  // the handler runs as for a user's change
  EXPECT_TRUE(group.exclusive());
  b->setChecked(true);
  a->setChecked(true);
  EXPECT_FALSE(b->isChecked());  // still exclusive afterwards
}

TEST(Controls, UncheckWithoutGroup) {
  QWidget parent;
  // Radio buttons sharing a parent exclude each other without a group, through autoExclusive, and
  // that also blocks a plain uncheck.
  auto* a = new QRadioButton(&parent);  // auto-exclusive siblings, no group
  auto* b = new QRadioButton(&parent);
  auto* check = new QCheckBox(&parent);
  a->setChecked(true);
  check->setChecked(true);
  uncheck_in_group(a);
  uncheck_in_group(check);
  // Null is accepted and does nothing.
  uncheck_in_group(nullptr);
  EXPECT_FALSE(a->isChecked());
  EXPECT_FALSE(check->isChecked());
  EXPECT_TRUE(a->autoExclusive());
  b->setChecked(true);
  a->setChecked(true);
  EXPECT_FALSE(b->isChecked());
}

}  // namespace
}  // namespace zorvek
