/*
 * Both widgets hold the Colour value unresolved and look up its RGB only to show it: the sample in
 * each paint, the button when it rebuilds its style sheet.
 */
#include "platform/colour_sample.h"

#include <QPainter>

namespace zorvek {

ColourSample::ColourSample(const QString& name, Colour colour, QWidget* parent)
    : QWidget(parent), colour_(colour) {
  setObjectName(name);
}

void ColourSample::set_colour(Colour c) {
  if (c == colour_) return;
  colour_ = c;
  update();
}

void ColourSample::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor::fromRgb(resolve(colour_)));
  p.setPen(Qt::black);
  // A one-pixel pen draws one pixel past the given width and height, so a 20 by 10 widget needs a
  // 19 by 9 rectangle.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

ColourButton::ColourButton(const QString& name, const QString& caption, Colour face,
                           QWidget* parent)
    : QPushButton(caption, parent), face_(face) {
  // Must precede apply_face(), whose selector is built from objectName().
  setObjectName(name);
  apply_face();
}

void ColourButton::set_face_colour(Colour c) {
  if (c == face_) return;
  face_ = c;
  apply_face();
}

void ColourButton::apply_face() {
  // A style sheet keeps the face colour whatever the desktop style would draw.
  const QColor face = QColor::fromRgb(resolve(face_));
  setStyleSheet(QStringLiteral("QPushButton#%1 { background-color: %2; border: 1px solid "
                               "#404040; padding: 0px; }")
                    .arg(objectName(), face.name()));
}

}  // namespace zorvek
