// The layered file's open path as File > Open layers… runs it: read_layered_file takes the
// input as a file (the zip, the layer list, every bound on what is unpacked), each layer
// picture decoded here by decode_picture instead of in the picture reader's process, so
// that the fuzzer's limits judge the decoders as well; then the picture goes into a layer
// stack, replacing the last one, and the canvas is composed, as the open does.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fuzz_support.h"
#include "model/compositor.h"
#include "model/layer_stack.h"
#include "model/layered_file.h"
#include "platform/picture_file.h"

namespace {

using namespace zorvek;

// As on a machine with this much free: the largest pictures are refused before any of
// them is had, so that an input stays within the fuzzer's memory limit.
constexpr std::int64_t kMemoryBytes = std::int64_t(384) << 20;

struct World {
  QTemporaryDir dir;
  QString path;
  LayerStack stack;
};
World* world = nullptr;
bool verbose = false;

bool program_format(const QImage& image) {
  return image.isNull() || image.format() == QImage::Format_ARGB32 ||
         image.format() == QImage::Format_RGB32;
}

}  // namespace

extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1:max_allocation_size_mb=1100";
}

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** argv) {
  fuzz::start_application((*argv)[0]);
  static World w;
  world = &w;
  fuzz::check(world->dir.isValid(), "a folder for the input");
  world->path = QDir(world->dir.path()).filePath(QStringLiteral("input.ora"));
  verbose = qEnvironmentVariableIntValue("ZORVEK_FUZZ_VERBOSE") != 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    QFile file(world->path);
    fuzz::check(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "input written");
    fuzz::check(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size),
                "input written");
  }
  LayeredReadLimits limits;
  limits.decode_here = true;
  limits.fits = [](std::int64_t bytes) { return bytes <= kMemoryBytes; };
  LayeredRead read = read_layered_file(world->path, limits);
  if (verbose)
    std::fprintf(stderr, read.picture ? "opened %d x %d\n" : "refused: %d\n",
                 read.picture ? read.picture->canvas.width() : int(read.error),
                 read.picture ? read.picture->canvas.height() : 0);
  if (!read.picture) {
    fuzz::check(read.error != LayeredError::none, "a refusal says why");
    return 0;
  }
  fuzz::check(read.error == LayeredError::none, "an open says no error");
  const LayeredPicture& p = *read.picture;
  const QSize area = p.canvas.size();
  fuzz::check(area.width() >= 3 && area.height() >= 3 && area.width() <= 16382 &&
                  area.height() <= 16382,
              "the canvas within its limits");
  fuzz::check(p.canvas.format() == QImage::Format_RGB32, "the canvas in RGB32");
  fuzz::check(p.target_index >= -1 && p.target_index < LayerStack::kSlots, "a target in range");
  fuzz::check(program_format(p.background), "the background in the program's formats");
  for (const LayeredPicture::Layer& layer : p.layers) {
    fuzz::check(layer.bitmap.size() == area - QSize(2, 2), "bitmaps of the canvas's size");
    fuzz::check(layer.bitmap.format() == QImage::Format_RGB32, "bitmaps in RGB32");
    fuzz::check(program_format(layer.source), "sources in the program's formats");
    fuzz::check(layer.opacity >= 0 && layer.opacity <= 255, "an opacity in range");
  }

  LayerStack& stack = world->stack;
  put_layered_picture(stack, std::move(*read.picture));
  compose_canvas(stack);
  fuzz::check(stack.canvas.area() == area && stack.canvas.outer_size() == area + QSize(2, 2),
              "the canvas takes the picture's size");
  fuzz::check(stack.slot(1).bitmap.outer_size() == stack.canvas.outer_size(),
              "a bitmap's outer size is the canvas's");
  return 0;
}
