#pragma once
// The layered picture file (OpenRaster, ".ora"): a zip whose first entry is "mimetype",
// stored, holding "image/openraster"; then stack.xml, the layer list; one PNG per layer;
// mergedimage.png, the canvas as composed; and Thumbnails/thumbnail.png, at most 256
// pixels a side.
//
// A file written here keeps the whole picture of a layer stack, so that opening it gives
// the same picture back, bit for bit: the five layer bitmaps at their full size, their
// source pictures, the background picture, each slot's frame and handle with their
// fractions, shown, transparent, key colour, opacity and back colour, the canvas size and
// colour, and the target layer. Other programs read it as six layers: the five slots
// (a keyed slot's key colour written as transparent pixels) over a bottom layer showing
// the background as the canvas shows it. What only this program uses is kept in
// attributes of its own namespace (kLayeredNamespace), which other readers ignore:
//   on <image>:  zorvek:version "1", zorvek:canvas-colour, zorvek:target (1..5, 0 none)
//   on a slot's <layer>: zorvek:slot (1..5), zorvek:left, zorvek:top, zorvek:width,
//     zorvek:height (the frame), zorvek:handle-left, zorvek:handle-top, zorvek:transparent,
//     zorvek:key, zorvek:opacity (0..255), zorvek:back-colour, zorvek:source (the entry
//     of the source picture, when there is one)
//   on the bottom <layer>: zorvek:role "background", zorvek:picture (the entry of the
//     background picture, when there is one)
// Colours are the program's colour values (0x00BBGGRR, 0x800000nn for a system colour)
// as "0x" and eight hex digits; frame numbers are the shortest text of the float.
//
// A file from another program opens as layers too: the canvas takes its size, each layer
// is drawn at its offset onto a bitmap of its own, and more than five layers merge from the
// bottom up into the background (see read_layered_file).
#include <QImage>
#include <QSize>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "model/layer_stack.h"
#include "model/picture_size.h"

namespace zorvek {

inline constexpr char kLayeredNamespace[] = "https://zorvek.org/ns/openraster/1";
inline constexpr char kLayeredMimeType[] = "image/openraster";
inline constexpr int kThumbnailSide = 256;

// Writes the picture of `stack` with the target layer `target_index` (0..4, -1 none) to
// `path` through a QSaveFile: on any failure nothing is written and an existing file keeps
// its content. The canvas's own pixels are not read: mergedimage.png is composed afresh.
// When the file was not written, `reason` (if given) says why in the system's words.
bool write_layered_file(const LayerStack& stack, int target_index, const QString& path,
                        QString* reason = nullptr);

// A picture read from a layered file, every image of it had, ready to go into a layer
// stack (put_layered_picture).
struct LayeredPicture {
  struct Layer {
    QImage bitmap;  // RGB32, the canvas's outer size less 4 (a sunken border's)
    QImage source;  // null when none
    Frame frame;
    Handle handle;
    int preview = 0;
    int transparent = 0;
    Colour key = kCaptionText;
    int opacity = 255;
    Colour back_colour = kCaptionText;
  };
  QImage canvas;  // RGB32 at the canvas's drawing-area size, in the canvas colour
  Colour canvas_colour = kWindowBackground;
  QImage background;  // null when none
  std::array<Layer, LayerStack::kSlots> layers;
  int target_index = 0;  // 0..4, -1 none
  bool own = false;      // written by this program (read exactly), else converted
};

enum class LayeredError {
  none,
  cancelled,         // the user stopped the read
  unreadable,        // no regular file that can be opened
  not_layered,       // no zip, or a mimetype other than image/openraster
  missing_list,      // no stack.xml
  broken_list,       // stack.xml is no layer list
  outside_folder,    // an entry or a layer's source path leaves the file's folder
  too_large,         // the canvas or a layer picture beyond 16384 pixels a side
  too_many_parts,    // more entries, layers or nesting than are read
  no_memory,         // the picture does not fit in the memory available
  broken_picture,    // a layer picture missing, no PNG, truncated or refused
  unpacks_too_much,  // an entry unpacks to more than it may or than it says
};

struct LayeredRead {
  std::optional<LayeredPicture> picture;  // set exactly when error is none
  LayeredError error = LayeredError::none;
  QString part;  // the entry the error is about, when it is about one
};

// Bounds of a read (the defaults are the program's).
struct LayeredReadLimits {
  qint64 list_bytes = qint64(16) << 20;  // stack.xml
  int entries = 4096;
  int layers = 1000;
  int depth = 64;  // stacks inside stacks
  // Whether `bytes` more can be had; fits_available_memory when empty.
  MemoryCheck fits;
  // Each picture decoded in this process (PictureBytes::decode_here) rather than by the
  // picture reader: for the fuzz target, whose own limits judge the decoders.
  bool decode_here = false;
};

// Reads the layered file `path`. Only a regular file is opened. Each layer picture must be
// a PNG; it is unpacked (no further than its own size says and than a PNG of its size
// can take) into memory and decoded by the picture reader in its own process, as every
// picture file is (platform/picture_file.h). The PictureWait sees the whole read as one,
// under `path`, and may stop it. Nothing is taken from the file before all of it was
// read: any error leaves the picture as it was.
//
// A file of this program's (its <image> in kLayeredNamespace, every slot there, every
// bitmap of the canvas's size) gives back exactly the picture written. Any other file is
// converted: the canvas's drawing area takes the file's w x h (3 to 16382 a side, so
// that the canvas's outer size keeps within 16384); nested stacks are flattened, their
// offsets, opacities and visibility passed on; the top five layers become slots 1..5 in
// their order, bottom up (fewer fill the slots from 1, the rest stay blank and hidden),
// and the layers below them are composed, bottom up, into the background (which the
// compositor draws from (1, 1), so they are placed one pixel up and to the left). Each
// slot's layer is drawn at its offset onto the bitmap, which its frame shows 1:1 from
// the canvas's corner: partly transparent pixels are flattened over white, and the
// fully transparent ones, and what the layer does not cover, take the slot's key colour,
// one the layer does not use, with "Transparent" on. The layer marked selected becomes
// the target (else the top one); unknown elements and attributes are ignored.
LayeredRead read_layered_file(const QString& path, const LayeredReadLimits& limits = {});

// What the user is told when `read` of `path` failed; empty for none or a cancel.
QString layered_read_message(const QString& path, const LayeredRead& read);

// Bytes of every image that put_layered_picture replaces in `stack`: what a step that
// opens a layered file keeps for undo.
std::int64_t layered_replaced_bytes(const LayerStack& stack);

// Puts `picture` into `stack`, each image replaced whole (so that an open step keeps the
// old ones without copying them). The canvas is to be composed afterwards.
void put_layered_picture(LayerStack& stack, LayeredPicture picture);

}  // namespace zorvek
