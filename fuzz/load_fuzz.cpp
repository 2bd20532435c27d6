// The picture open path as the program runs it: decode_picture reads the input as the
// picture reader process does for every open (here in the fuzzer's own process, so that
// its time and memory limits judge the decode: an input that takes over 10 s or 2.5 GB
// is a finding), and the picture is drawn into layer 1 as the layers panel's "open"
// draws it and under the canvas as the tool palette's background open does; then the
// canvas is composed as the redraw after an open does.
#include <QBuffer>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fuzz_support.h"
#include "platform/picture_decode.h"
#include "platform/picture_file.h"
#include "model/compositor.h"
#include "model/layer_stack.h"
#include "model/picture_size.h"

namespace {

using namespace zorvek;

// The canvas of the canvas window as it first opens: client 866 x 566 in a tool frame
// of 6 x 24.
const QSize kCanvasOuter = canvas_size_in_window(QSize(866 + 6, 566 + 24));

struct World {
  LayerStack stack;
};
World* world = nullptr;
// ZORVEK_FUZZ_VERBOSE=1 in the environment: each input's outcome on standard error, for
// looking at one input by hand.
bool verbose = false;

bool is_program_format(const QImage& image) {
  return image.format() == (image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                    : QImage::Format_RGB32);
}

// The layers panel's open: the source kept, then stretched over the whole bitmap.
void open_into_layer(LayerStack& stack, int k, const QImage& picture) {
  LayerSlot& slot = stack.slot(k);
  slot.source = picture;
  slot.bitmap.paint_picture(slot.source, 0, 0, slot.bitmap.scale_width(),
                            slot.bitmap.scale_height(), 0, 0, slot.source.width(),
                            slot.source.height());
  slot.opacity = 255;
}

// The tool palette's open: drawn from (1, 1), scaled by the canvas's outer size over the
// holder's (picture + 2); layer 1 then lets it show through.
void open_background(LayerStack& stack, const QImage& picture) {
  stack.background = picture;
  const QSize outer = stack.canvas.outer_size();
  stack.canvas.paint_picture(stack.background, 1, 1, outer.width(), outer.height(), 0, 0,
                             stack.background.width() + 2, stack.background.height() + 2);
  stack.slot(1).opacity = 170;
}

}  // namespace

// One block larger than the largest picture (1 GiB) is refused, as a machine that cannot
// give it would refuse it: some readers ask for what a header says before reading it, and
// the program must come through that with the file refused. The fuzzer then reports only
// what the process really holds (-rss_limit_mb).
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1:max_allocation_size_mb=1100";
}

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** argv) {
  fuzz::start_application((*argv)[0]);
  static World w;
  world = &w;
  verbose = qEnvironmentVariableIntValue("ZORVEK_FUZZ_VERBOSE") != 0;
  fuzz::check(resize_picture(world->stack, kCanvasOuter), "canvas allocated");
  for (LayerSlot& slot : world->stack.layer_slots)
    slot.frame = Frame{0, 0, float(kCanvasOuter.width()), float(kCanvasOuter.height())};
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
  QBuffer file(&bytes);
  fuzz::check(file.open(QIODevice::ReadOnly), "input opened");
  // The budget of the reader process: what the system has free, the program's own copy
  // left out (it lives in another process there).
  DecodeBudget budget;
  budget.available_bytes = available_memory();
  const QImage picture = decode_picture(file, budget);
  if (verbose)
    std::fprintf(stderr, picture.isNull() ? "refused\n" : "loaded %d x %d, format %d\n",
                 picture.width(), picture.height(), int(picture.format()));
  if (picture.isNull()) return 0;  // a file that is no picture changes nothing
  fuzz::check(is_program_format(picture), "picture in ARGB32 or RGB32");
  fuzz::check(picture.width() >= 1 && picture.height() >= 1 &&
                  picture.width() <= kMaxPictureSide && picture.height() <= kMaxPictureSide,
              "picture within the size limit");

  LayerStack& stack = world->stack;
  // Each input starts from the same picture: the layer and canvas as a new picture has them.
  stack.slot(1).bitmap.cls();
  stack.canvas.cls();
  open_into_layer(stack, 1, picture);
  open_background(stack, picture);
  compose_canvas(stack);
  fuzz::check(stack.slot(1).bitmap.outer_size() == kCanvasOuter &&
                  stack.canvas.outer_size() == kCanvasOuter,
              "an open keeps the canvas and layer sizes");

  // Nothing holds the picture once the next input comes.
  stack.slot(1).source = QImage();
  stack.background = QImage();
  return 0;
}
