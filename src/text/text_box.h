#pragma once
// The canvas text box `Label1`: a bordered, transparent label over the canvas that shows
// the text to be committed, in the text's font and alignment, laid out and clipped by
// the very rules (and glyph masks) the renderers use, so what it shows at a layer scale
// of 1 is what a plain commit draws. It takes the pointer like every canvas overlay.
#include <QImage>
#include <memory>

#include "platform/pointer_label.h"
#include "platform/prepared_text.h"
#include "platform/surface.h"

namespace zorvek {

class TextBox : public PointerLabel {
  Q_OBJECT
 public:
  explicit TextBox(QWidget* parent = nullptr);
  ~TextBox() override;

  // The caption (the label's text): lines separated by CR LF, "&" marking underlines.
  QString caption() const { return text(); }
  void set_caption(const QString& caption);
  const FontSpec& font_spec() const { return font_; }
  void set_font_spec(const FontSpec& font);
  // View pixels per canvas pixel: the box is laid out at its size in canvas pixels and
  // shown scaled, as the canvas under it is.
  void set_view_scale(double scale);
  // Text format: 0 left, 1 centred, 2 right.
  int format() const { return format_; }
  void set_format(int format);

  // The text as the box shows it, in the part of the box that its parent (the canvas's
  // drawing area, which clips it) leaves visible: glyph pixels in the window-text colour,
  // everything else transparent. Built again only after the caption, font, format, size
  // or that part changed. A box dragged far larger than the canvas costs no more than the
  // canvas.
  const QImage& preview();
  // That part, in the box's own pixels.
  QRect shown_part() const;
  // How often the preview was built (hovering must not rebuild it).
  int builds() const { return builds_; }
  // How many lines of the caption the preview has laid out since it last changed: only
  // those the shown part reaches, however long the text.
  int lines_laid_out() const { return text_ ? text_->lines_laid_out() : 0; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void changed();

  FontSpec font_;
  int format_ = 0;
  std::unique_ptr<PreparedText> text_;  // null when the caption or font changed since
  QImage preview_;
  QRect preview_part_;
  double scale_ = 1;
  // The part shown, and the whole box, in canvas pixels, when the scale is not 1.
  QRect canvas_part_;
  bool stale_ = true;
  int builds_ = 0;
};


}  // namespace zorvek
