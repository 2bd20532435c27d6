#pragma once
// A widget that shows a Surface: its border (flat 1 px or sunken 2 px) around the
// persistent image, unscaled. It does not own the surface. refresh() repaints only when
// the surface's generation changed since the last paint.
#include <QWidget>
#include <cstdint>

#include "platform/surface.h"

namespace zorvek {

class PictureBox : public QWidget {
  Q_OBJECT
 public:
  PictureBox(const QString& name, Surface* surface, QWidget* parent = nullptr);

  Surface* surface() const { return surface_; }
  void set_surface(Surface* surface);

  // Follows the surface's outer size and repaints if the surface changed.
  void refresh();

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // Paints the border and the image at the border's offset; subclasses add overlays.
  void paint_surface(QPainter& painter, const QImage& image);

 private:
  Surface* surface_;
  std::uint64_t shown_generation_ = ~std::uint64_t(0);
};

}  // namespace zorvek
