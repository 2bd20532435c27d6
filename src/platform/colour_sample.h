#pragma once
// Colour-holding controls: a filled shape (opaque sample with a thin border) and a
// graphical button whose face shows a colour. Both hold a colour value, resolved only
// when painted.
#include <QPushButton>
#include <QWidget>

#include "platform/colour.h"

namespace zorvek {

class ColourSample : public QWidget {
  Q_OBJECT
 public:
  ColourSample(const QString& name, Colour colour, QWidget* parent);
  Colour colour() const { return colour_; }
  void set_colour(Colour c);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Colour colour_;
};

class ColourButton : public QPushButton {
  Q_OBJECT
 public:
  ColourButton(const QString& name, const QString& caption, Colour face, QWidget* parent);
  Colour face_colour() const { return face_; }
  void set_face_colour(Colour c);

 private:
  void apply_face();
  Colour face_;
};

}  // namespace zorvek
