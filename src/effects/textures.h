#pragma once
// Texture passes: the results tiled into the 2 x 2 grid, the grid taken as the new
// source picture and painted into the source frame, the mirrors rebuilt, and a second
// grid composed into the preview.
#include <QImage>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

#include "effects/reflections.h"

namespace zorvek {

// The five texture buttons: "texture all", "textur 0", "texture 1", "texture 2",
// "texttur 3".
enum class TextureKind { all, r0, r1, r2, r3 };

// The results tiled into the first grid of a pass (top left, top right, bottom left,
// bottom right) and into the second.
struct TextureGrids {
  std::array<int, 4> first;
  std::array<int, 4> second;
};
TextureGrids texture_grids(TextureKind k);

// Passes asked for by the pass-count text: its leading number, whole passes only; none
// for 0, negatives or text that is no number; a count too large for 64 bits is the
// largest that fits.
std::int64_t texture_pass_count(const QString& text);

// One pass, in memory. `source` receives the first grid (the picture the scratch
// transfer would hand over) and `preview` ends holding the second grid.
void texture_pass(Results& r, QImage& source, Surface& preview, const Frame& frame,
                  TextureKind k);

// Reports (steps done, steps in all); returning false cancels the run.
using TextureProgress = std::function<bool(int done, int total)>;

// `count` passes with exactly the result of running texture_pass `count` times. A pass
// only moves pixels, so it is an index map over the four results; many passes are that
// map raised to a power by repeated squaring, and any count finishes promptly. A
// cancelled run leaves everything as it was and returns false.
bool run_texture_passes(Results& r, QImage& source, Surface& preview, const Frame& frame,
                        TextureKind k, std::int64_t count,
                        const TextureProgress& progress = {});

}  // namespace zorvek
