#pragma once
// A drawing surface: a persistent image with a border kind, a back colour, an optional
// picture under the drawing, and pen state. Every write bumps the generation counter so
// that observers (thumbnails, widgets) redraw only what changed, and is announced
// beforehand to the surface's write observer (the history) and to its change sink (crash
// recovery) when it has them.
//
// A surface may be plain: one colour all over its drawing area, held as that colour alone,
// with no image (a layer never drawn on). It reads as an image of that colour would, and
// takes its image, filled with the colour, at its first write.
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/colour.h"
#include "platform/draw_mode.h"

namespace zorvek {

enum class BorderKind { none, flat, sunken };
constexpr int border_thickness(BorderKind b) {
  return b == BorderKind::flat ? 1 : b == BorderKind::sunken ? 2 : 0;
}

// Draw modes 1..16 are the binary raster operations, black = 1 ... white = 16.
constexpr int kDrawModeBlack = 1;
constexpr int kDrawModeNotCopyPen = 4;
constexpr int kDrawModeNot = 6;
constexpr int kDrawModeNop = 11;
constexpr int kDrawModeCopy = 13;
constexpr int kDrawModeWhite = 16;

struct FontSpec {
  QString name = QStringLiteral("DejaVu Sans");
  double size_points = 8.25;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeout = false;
  // Pixel size used for drawing: points x 96 / 72, rounded half to even, at least 1.
  int pixel_size() const;
  bool operator==(const FontSpec&) const = default;
};

struct PenState {
  Colour fore_colour = 0;         // pen and text colour
  int draw_width = 1;             // pixels, kept within 1..32767
  int draw_mode = kDrawModeCopy;  // 1..16
  int fill_style = 1;             // 0 solid, 1 transparent
  Colour fill_colour = 0;
  QPointF position;               // pen position (current x, y)
  FontSpec font;
};

class Surface;

// Told of every change to a surface's image before it is made, so that it can keep what
// is about to be overwritten.
class SurfaceObserver {
 public:
  // The pixels of `rect` (inside the image, never empty) are about to be written.
  virtual void before_write(Surface& s, const QRect& rect) = 0;
  // The image is about to be replaced by another (of any size). The surface lets go of
  // the old one afterwards, so a copy of `s.image()` taken now keeps it without copying
  // a pixel.
  virtual void before_replace(Surface& s) = 0;

 protected:
  ~SurfaceObserver() = default;
};

// Told where a surface's pixels change, at every write and whether or not a write observer
// watches, so that a tracker can follow the picture from step to step. The surface calls
// it before the pixels are written: it may note where, and read them later.
class SurfaceChangeSink {
 public:
  // The pixels of `rect` (inside the image, never empty) are about to be written.
  virtual void changing(const Surface& s, const QRect& rect) = 0;
  // The image is about to be replaced by another, of any size (it may still be the old one
  // while this runs).
  virtual void replacing(const Surface& s) = 0;

 protected:
  ~SurfaceChangeSink() = default;
};

namespace detail {
// Where a surface keeps its observer and its change sink. A copy of a surface starts with
// neither; assigning to a surface keeps its own and first tells them that the image will
// be replaced (a base class, so that this runs before any member is assigned).
class SurfaceWatch {
 protected:
  SurfaceWatch() = default;
  SurfaceWatch(const SurfaceWatch&) noexcept {}
  SurfaceWatch& operator=(const SurfaceWatch& other);
  ~SurfaceWatch() = default;
  SurfaceObserver* observer_ = nullptr;
  SurfaceChangeSink* change_sink_ = nullptr;
};
}  // namespace detail

class Surface : private detail::SurfaceWatch {
 public:
  // `area` is the drawing area (scale width x height); the outer size adds the border.
  explicit Surface(QSize area = QSize(), BorderKind border = BorderKind::none,
                   Colour back_colour = kWindowBackground);

  // Geometry.
  BorderKind border() const { return border_; }
  int scale_width() const { return area_.width(); }
  int scale_height() const { return area_.height(); }
  QSize area() const { return area_; }
  QSize outer_size() const;
  // Resizes the drawing area to outer - 2 x border (never below 0). What was drawn stays
  // where it still fits; new parts take the back colour. When the new image cannot be
  // allocated the surface stays exactly as it was and the result is false.
  bool set_outer_size(QSize outer);
  // The image becomes `next` (converted to Format_RGB32 when it is not), of any size; the
  // observer is told first, and the whole of it counts as changed. Writers that replace
  // every pixel can hand in a new image this way, so that the old one is kept whole
  // (moved, not copied) instead of tile by tile.
  void replace_image(QImage next);

  // Plain surfaces. A plain surface shows no image (image() is null) and reads everywhere
  // as plain_pixel(); it keeps its size and stays plain when resized. Its first write
  // gives it an image of that colour before the observer and the sink are told of the
  // write (so they see the pixels as they were), and throws std::bad_alloc when the image
  // cannot be had: commands that draw call hold_pixels first, which can say no.
  bool plain() const { return plain_; }
  QRgb plain_pixel() const { return plain_pixel_; }
  // The surface becomes plain in its back colour, keeping its size; told to the observer
  // and the sink as a replacement unless it was plain in that colour already.
  void make_plain();
  // The surface becomes plain in `pixel` at drawing area `area` (as the history gives a
  // plain state back).
  void replace_with_plain(QSize area, QRgb pixel);
  // A plain surface takes its image now, filled with its colour, for its first write; it
  // stays plain until that write (not a change: nothing is told, the generation stays),
  // and a replacement before it lets the image go unused. False, changing nothing, when
  // the image cannot be had; true at once for a surface that has its image or holds one.
  bool hold_pixels();
  // A plain surface that holds its image for its first write.
  bool holds_pixels() const { return !plain_ || !image_.isNull() || area_.isEmpty(); }
  // One pixel of the plain colour: a stretch of it over a rectangle reads as the plain
  // surface stretched there (null unless plain).
  const QImage& plain_sample() const { return plain_sample_; }
  // The pixels as an image: the image itself, or for a plain surface a new image of its
  // colour (null when it cannot be had). copy_pixels: the part `r` (within the drawing
  // area) as an image of its own.
  QImage pixels() const;
  QImage copy_pixels(const QRect& r) const;

  // Persistent image (QImage::Format_RGB32, the drawing area's size); null while plain.
  const QImage& image() const { return plain_ ? no_image_ : image_; }
  // For writers that work on scanlines directly (blits); bumps the generation and marks
  // the whole image changed, or only `changed` when the writer says where it writes.
  QImage& image_for_write();
  QImage& image_for_write(const QRect& changed);
  std::uint64_t generation() const { return generation_; }
  // Every write bumps the generation and adds where it wrote to the changed rectangle:
  // the whole image unless the writer names a rectangle.
  void touch();
  void touch(const QRect& changed);
  // The one observer told of writes before they happen (null: none, and nothing to pay).
  void set_observer(SurfaceObserver* observer) { observer_ = observer; }
  SurfaceObserver* observer() const { return observer_; }
  // The one change sink told of writes, apart from the observer (null: none).
  void set_change_sink(SurfaceChangeSink* sink) { change_sink_ = sink; }
  SurfaceChangeSink* change_sink() const { return change_sink_; }
  // The bounding rectangle of everything written since the last call, then forgets it.
  QRect take_changed();
  const QRect& changed() const { return changed_; }

  // A stroke is one primitive from press to release: while one is open, a pixel that an
  // earlier part of it already changed is not changed again, so modes such as invert or
  // XOR leave no holes where segments and round caps overlap.
  void begin_stroke();
  void end_stroke();
  bool stroke_open() const { return stroke_ != nullptr; }
  // Drops from `c` the pixels this stroke already changed and records the rest.
  void claim_for_stroke(Coverage& c);

  // Every write (drawing, cls, pictures, blits) is limited to the clip rectangle: the
  // whole drawing area unless set. The compositor uses it to redraw part of the canvas.
  void set_clip(const QRect& clip) { clip_ = clip; has_clip_ = true; }
  void clear_clip() { has_clip_ = false; }
  QRect clip_rect() const { return has_clip_ ? clip_ & area_rect() : area_rect(); }
  QRect area_rect() const { return QRect(QPoint(0, 0), area_); }

  Colour back_colour() const { return back_colour_; }
  void set_back_colour(Colour c) { back_colour_ = c; }

  // The picture shown under the drawing (drawn at 0, 0 by cls); null when none. Setting
  // it writes no pixel, so the observer is not told.
  const QImage& picture() const { return picture_; }
  bool has_picture() const { return !picture_.isNull(); }
  void set_picture(const QImage& picture);
  void clear_picture();

  PenState pen;

  // Drawing area becomes the back colour, then the picture (if any) is drawn at 0, 0 so
  // that its transparent parts show the back colour. Ignores the draw mode. A plain
  // surface already in its back colour, without a picture, stays plain.
  void cls();
  // The same as a replacement of the image (see replace_image), so that an observer keeps
  // the old one whole instead of tile by tile: without a picture the surface becomes
  // plain, with one it takes a new image. False, changing nothing, when the new image
  // cannot be had.
  bool cls_replacing();
  // Source rectangle (x2, y2, w2, h2) of `picture` stretched into (x1, y1, w1, h1). Numbers
  // are rounded half to even first; negative widths or heights mirror. Where the source
  // rectangle reaches beyond the picture the scale still comes from the two rectangles
  // and only the picture's real pixels are drawn. Transparent picture pixels are blended
  // over what is there. Ignores the draw mode.
  void paint_picture(const QImage& picture, double x1, double y1, double w1, double h1,
                     double x2, double y2, double w2, double h2);
  // Segment a-b with a round pen of draw_width in the draw mode; pen position ends at b.
  void line(QPointF a, QPointF b, std::optional<Colour> colour = {});
  // Segment from the pen position to b.
  void line_to(QPointF b, std::optional<Colour> colour = {});
  // Box outline a-b (the inside filled per fill_style/fill_colour); pen position ends at b.
  void box(QPointF a, QPointF b, std::optional<Colour> colour = {});
  // Solid box a-b in the given colour (fore colour when none) in the draw mode, as far
  // out as the pen of the outline box reaches (pen_bounds for draw_width).
  void box_fill(QPointF a, QPointF b, std::optional<Colour> colour = {});
  // Circle outline of radius r around c (the inside per fill state); pen position ends at c.
  void circle(QPointF c, double r, std::optional<Colour> colour = {});
  // Dot of pen width at p; pen position ends at p.
  void pset(QPointF p, std::optional<Colour> colour = {});
  // Colour at p, or nothing outside the image.
  std::optional<Colour> pixel(QPoint p) const;

  // Path recording for text outlines (see begin_path / end_path / stroke_path).
  bool path_open() const { return path_open_; }
  QPainterPath& recording_path() { return path_; }
  void set_path_open(bool open) { path_open_ = open; }
  // Where the recorded outlines may be stroked: the union of the rectangles of the text
  // recorded into the path (text is clipped to its rectangle, outlined or not). Empty
  // means no limit beyond the surface's clip.
  const QRegion& path_clip() const { return path_clip_; }
  void add_path_clip(const QRect& r) { path_clip_ += r; }
  void clear_path() {
    path_ = QPainterPath();
    path_clip_ = QRegion();
  }

 private:
  friend class detail::SurfaceWatch;
  // Bumps the generation and adds `changed` to the changed rectangle, telling no one.
  void mark_changed(const QRect& changed);
  void announce_write(const QRect& changed);
  void tell_sink(const QRect& changed);
  // Whether `other` holds the very same pixels: the same image, or plain alike.
  bool same_content(const Surface& other) const;

  static const QImage no_image_;

  QImage image_;  // while plain: null, or the image held for the first write
  QSize area_;
  bool plain_ = false;
  QRgb plain_pixel_ = 0;
  QImage plain_sample_;
  QImage picture_;
  BorderKind border_ = BorderKind::none;
  Colour back_colour_ = kWindowBackground;
  std::uint64_t generation_ = 0;
  QRect changed_;
  std::shared_ptr<StrokeMask> stroke_;
  QPainterPath path_;
  bool path_open_ = false;
  QRegion path_clip_;
  QRect clip_;
  bool has_clip_ = false;
};

// Ellipse in the bounding box (left, top)-(right, bottom), right and bottom edges
// excluded: outline with the current pen, inside with the current fill.
void ellipse(Surface& s, int left, int top, int right, int bottom);

// Text in the surface's font and fore colour with a transparent background, clipped to
// `rect`. Format 0 left, 1 centre, 2 right. Lines break only at CR LF, lone CR or lone LF;
// "&" underlines the next character, "&&" draws one ampersand. Ignores the draw mode,
// except that while a path is open the outlines are recorded instead of drawn. Colour
// glyphs (colour emoji) draw in their own colours, or as shapes in the fore colour.
enum class GlyphColours { own, shape };
void draw_text(Surface& s, const QString& text, const QRect& rect, int format,
               GlyphColours colours = GlyphColours::own);
// The QFont that draw_text uses for `spec`: pixel-sized, aliased glyphs, fixed hinting.
QFont drawing_font(const FontSpec& spec);

void begin_path(Surface& s);
void end_path(Surface& s);
// Strokes the recorded outlines with the current pen width, fore colour and draw mode.
void stroke_path(Surface& s);

}  // namespace zorvek
