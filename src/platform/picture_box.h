#pragma once
// A widget that shows a Surface: its border (flat 1 px or sunken 2 px) around the
// persistent image, unscaled. It does not own the surface. refresh() repaints only when
// the surface's generation changed since the last repaint was asked for; refresh(rect)
// repaints only the rectangle a writer reports, and a paint draws only what it exposes.
#include <QRegion>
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
  // The surface changed only inside `changed` (drawing-area pixels) since the last
  // refresh: repaints that rectangle, or everything when the outer size changed.
  void refresh(const QRect& changed);

  // What was asked to be repainted (widget pixels) since the last paint.
  const QRegion& pending_region() const { return pending_; }
  // Repaints the pending region now instead of at the next pass of the event loop.
  void repaint_pending();

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // Paints the border and the image at the border's offset; subclasses add overlays.
  void paint_surface(QPainter& painter, const QImage& image);
  // The same, limited to `exposed` (widget pixels): only those parts of the image are
  // drawn.
  void paint_surface(QPainter& painter, const QImage& image, const QRegion& exposed);
  // Asks for a repaint of `r` (widget pixels) and remembers it as pending.
  void pend(const QRegion& r);
  // Called by every paint with the region it painted.
  void painted(const QRegion& region);

 private:
  Surface* surface_;
  // The generation whose changes have been painted or asked to be repainted.
  std::uint64_t shown_generation_ = ~std::uint64_t(0);
  QRegion pending_;
};

}  // namespace zorvek
