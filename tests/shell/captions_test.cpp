// Every caption of the start-up windows can be read whole: the layouts give the captions
// little room, so the controls' font must be narrow enough that no text is cut.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "layers/layers_panel.h"
#include "tools/tool_palette.h"
#include "shell/canvas_window.h"
#include "tools/colour_palette.h"
#include "shell/workspace.h"

namespace zorvek {
namespace {

struct Caption {
  QString text;  // as shown, mnemonics resolved
  int needed = 0;
  int room = 0;
};

QString shown_text(const QString& text) {
  QString t = text;
  t.replace(QLatin1String("&&"), QStringLiteral("\x01"));
  t.remove(QLatin1Char('&'));
  t.replace(QLatin1Char('\x01'), QLatin1Char('&'));
  return t;
}

// The width the caption needs and the width the control leaves it. Labels are measured by
// their size hint; buttons by the text's advance against the part of the control the style
// draws the text in (their size hints add style minimums and focus margins that do not
// cut text).
std::optional<Caption> caption_of(const QWidget* w) {
  if (auto* label = qobject_cast<const QLabel*>(w)) {
    if (label->text().trimmed().isEmpty()) return std::nullopt;
    return Caption{label->text(), label->sizeHint().width(), label->width()};
  }
  const QStyle* style = w->style();
  Caption c;
  if (auto* box = qobject_cast<const QGroupBox*>(w)) {
    QStyleOptionGroupBox opt;
    opt.initFrom(box);
    opt.text = box->title();
    opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    const QRect label = style->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, box);
    c.text = shown_text(box->title());
    c.needed = label.left() + box->fontMetrics().horizontalAdvance(c.text);
    c.room = box->width();
  } else if (auto* button = qobject_cast<const QAbstractButton*>(w)) {
    c.text = shown_text(button->text());
    c.needed = button->fontMetrics().horizontalAdvance(c.text);
    QStyleOptionButton opt;
    opt.initFrom(button);
    opt.text = button->text();
    if (qobject_cast<const QCheckBox*>(w)) {
      c.room = style->subElementRect(QStyle::SE_CheckBoxContents, &opt, w).width();
    } else if (qobject_cast<const QRadioButton*>(w)) {
      c.room = style->subElementRect(QStyle::SE_RadioButtonContents, &opt, w).width();
    } else if (qobject_cast<const QPushButton*>(w)) {
      c.room = style->subElementRect(QStyle::SE_PushButtonContents, &opt, w).width();
    } else if (qobject_cast<const QToolButton*>(w)) {
      c.room = w->width() - 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, w);
    } else {
      return std::nullopt;
    }
  } else {
    return std::nullopt;
  }
  if (c.text.trimmed().isEmpty()) return std::nullopt;
  return c;
}

TEST(Captions, EveryCaptionOfTheStartUpWindowsFits) {
  Workspace ws;
  ws.start();
  const std::vector<Form*> forms = {ws.tools().get(), ws.canvas().get(), ws.layers().get(),
                                    ws.colours().get()};
  int checked = 0;
  for (Form* form : forms) {
    for (QWidget* w : form->findChildren<QWidget*>()) {
      // Only what the user can see: shown, and inside the window.
      if (!w->isVisibleTo(form)) continue;
      if (!form->rect().intersects(QRect(w->mapTo(form, QPoint(0, 0)), w->size()))) continue;
      const std::optional<Caption> c = caption_of(w);
      if (!c) continue;
      ++checked;
      EXPECT_LE(c->needed, c->room) << form->objectName().toStdString() << " / "
                                    << w->objectName().toStdString() << " \""
                                    << c->text.toStdString() << "\"";
    }
  }
  EXPECT_GE(checked, 20);  // the walk really reached the captions
}

}  // namespace
}  // namespace zorvek
