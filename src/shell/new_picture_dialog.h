#pragma once
// The new picture dialog `Form1`: name, width and height of the canvas window and the
// back colour of a new picture. The tool palette's `clean` opens it over a blanked, hidden
// canvas; "OK" ends it, sizing the canvas window and everything tied to the canvas, and
// "Cancel" gives the picture back as it was before "clean".
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/colour_sample.h"
#include "platform/common_dialog.h"
#include "platform/form.h"
#include "model/picture_size.h"

namespace zorvek {

class Workspace;

class NewPictureDialog : public Form {
  Q_OBJECT
 public:
  static constexpr int kClientWidth = 447;
  static constexpr int kClientHeight = 143;

  explicit NewPictureDialog(Workspace& ws);

  void load() override;

  QLineEdit* text1() const { return text1_; }  // width of the canvas window
  QLineEdit* text2() const { return text2_; }  // height of the canvas window
  QLineEdit* text3() const { return text3_; }  // picture name
  QPushButton* command1() const { return command1_; }  // "back color"
  QPushButton* command2() const { return command2_; }  // "OK"
  QPushButton* cancel_button() const { return cancel_; }  // "Cancel"
  ColourSample* shape1() const { return shape1_; }     // the chosen back colour
  CommonDialog& color1() { return color1_; }

  // Decides whether the new picture's images may be allocated (the available memory
  // unless set otherwise).
  void set_memory_check(MemoryCheck fits) { fits_ = std::move(fits); }

  // The warning given when the canvas of a window of outer size `window` cannot be had.
  static QString no_memory_text(QSize window);

 private:
  void pick_back_colour();
  void ok();
  // "Cancel" and Escape: the picture back as it was before "clean", the dialog closed.
  void cancel();

  Workspace& ws_;
  QLineEdit* text1_ = nullptr;
  QLineEdit* text2_ = nullptr;
  QLineEdit* text3_ = nullptr;
  QPushButton* command1_ = nullptr;
  QPushButton* command2_ = nullptr;
  QPushButton* cancel_ = nullptr;
  ColourSample* shape1_ = nullptr;
  CommonDialog color1_;
  MemoryCheck fits_ = fits_available_memory;
};

// The tool palette's `clean`: blanks the canvas and the five layer bitmaps to their back
// colours, hides the canvas window and shows the new picture dialog.
void start_new_picture(Workspace& ws);

}  // namespace zorvek
