/*
 * Shows the movable text on the canvas as a framed preview, built from two caches. text_ holds the
 * laid-out text and depends on caption and font; preview_ holds the pixels of the visible part and
 * also depends on alignment, size and view scale. The setters only mark things stale, and the next
 * paint rebuilds what it needs through preview().
 */
#include "text/text_box.h"

#include <QPainter>
#include <QResizeEvent>
#include <cmath>

namespace zorvek {

TextBox::TextBox(QWidget* parent) : PointerLabel(QStringLiteral("Label1"), parent) {
  setTextFormat(Qt::PlainText);
  setText(QStringLiteral("text"));
  setCursor(Qt::SizeAllCursor);
  setAttribute(Qt::WA_TranslucentBackground);
  setToolTip(QStringLiteral("Drag to place the text; double-click to draw it into the target "
                            "layer"));
}

TextBox::~TextBox() = default;

void TextBox::set_caption(const QString& caption) {
  if (caption == text()) return;
  setText(caption);
  text_.reset();
  changed();
}

void TextBox::set_font_spec(const FontSpec& font) {
  if (font == font_) return;
  font_ = font;
  text_.reset();
  changed();
}

// Keeps text_, since alignment is applied when drawing, not when laying out.
void TextBox::set_format(int format) {
  if (format == format_) return;
  format_ = format;
  changed();
}

void TextBox::set_view_scale(double scale) {
  if (scale == scale_) return;
  scale_ = scale;
  changed();
}

void TextBox::changed() {
  stale_ = true;
  update();
}

void TextBox::resizeEvent(QResizeEvent* event) {
  PointerLabel::resizeEvent(event);
  if (event->size() != event->oldSize()) changed();
}

// The part inside the parent, in the box's own coordinates: a box 100 wide at x = -30 shows x from
// 30 to 99.
QRect TextBox::shown_part() const {
  const QRect box = rect();
  return parentWidget() ? box & QRect(-pos(), parentWidget()->size()) : box;
}

const QImage& TextBox::preview() {
  const QRect part = shown_part();
  // The part is compared too, because moving the box can change what is visible without a call to
  // changed().
  if (!stale_ && preview_part_ == part) return preview_;
  preview_part_ = part;
  // At a view scale other than 1 the text is laid out in the box's canvas size and drawn
  // in the canvas pixels of the part shown; the paint scales it.
  QRect box = rect();
  QRect drawn = part;
  if (scale_ != 1) {
    box = QRect(0, 0, int(std::lround(width() / scale_)), int(std::lround(height() / scale_)));
    // Rounds outward so partly shown canvas pixels are included: at scale 2, view pixels 5 to 10
    // need canvas pixels 2 to 5. The +1 and -1 are there because QRect's right and bottom are
    // inclusive.
    drawn = part.isEmpty() ? QRect()
                           : QRect(QPoint(int(std::floor(part.left() / scale_)), int(std::floor(part.top() / scale_))),
                                   QPoint(int(std::ceil((part.right() + 1) / scale_)) - 1,
                                          int(std::ceil((part.bottom() + 1) / scale_)) - 1)) &
                                 box;
  }
  canvas_part_ = drawn;
  preview_ = QImage(drawn.size().expandedTo(QSize(0, 0)), QImage::Format_ARGB32_Premultiplied);
  if (!preview_.isNull()) {
    preview_.fill(Qt::transparent);
    // Laid out against a surface image, as the layers' text is.
    static const QImage kDevice(1, 1, QImage::Format_RGB32);
    if (!text_) text_ = std::make_unique<PreparedText>(caption(), font_, kDevice);
    // Laid out in the whole box, drawn in the part shown.
    text_->draw(preview_, preview_.rect(), box.translated(-drawn.topLeft()), format_,
                resolve(kWindowText));
  }
  stale_ = false;
  ++builds_;
  return preview_;
}

void TextBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(QColor::fromRgb(resolve(kWindowText)));
  p.setBrush(Qt::NoBrush);
  // Drawn before the painter is scaled, so the frame stays one pixel wide at any zoom.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  const QImage& shown = preview();
  if (scale_ == 1) {
    p.drawImage(preview_part_.topLeft(), shown);
    return;
  }
  p.scale(scale_, scale_);
  p.drawImage(canvas_part_.topLeft(), shown);
}

}  // namespace zorvek
