#pragma once
// The four result surfaces of the effects window and what is made of them: the source
// picture stretched into the source frame on result 0, the three mirrors of result 0,
// and the compositions of results that the preview window shows.
#include <QImage>
#include <QSize>
#include <array>
#include <vector>

#include "platform/surface.h"
#include "model/layer_stack.h"

namespace zorvek {

// Outer size of every result surface; the drawing area is two pixels smaller each way.
constexpr int kResultWidth = 505;
constexpr int kResultHeight = 326;

// Results by number: 0 `p1` (the source in its frame), 1 `p2` (left-right mirror),
// 2 `p4` (top-bottom mirror), 3 `p3` (both ways).
using Results = std::array<Surface, 4>;

// Four blank results with a flat border in the system window colour.
Results make_results();

// Rebuilds results 1, 2 and 3 from result 0. Column d of result 1 is column
// W - 5 - d of result 0 up to d = W - 5, and the two columns past that repeat result 0's
// columns 1 and 2 (rows of result 2 likewise with H); result 3 is result 2 mirrored as
// result 1 is mirrored from result 0. Row copies and one column map per width, no
// per-strip copies.
void build_reflections(Results& r);

// Stretches the whole source picture, with its holder's one-pixel border on each side
// counted in the source size, into `frame` on result 0, without clearing it first.
void paint_source(Surface& p1, const QImage& source, const Frame& frame);

// One copy into the preview picture: result `result` from its 0, 0 at x, y (drawing-area
// pixels of the preview) with the copy size w x h, clipped at both surfaces.
struct Tile {
  int result = 0;
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool operator==(const Tile&) const = default;
};

struct PreviewLayout {
  QSize outer;  // the preview picture's outer size
  std::vector<Tile> tiles;
};

// The nine save buttons.
enum class SaveVariant { all, r0, r1, r2, r3, r01, r02, r13, r23 };
PreviewLayout save_layout(SaveVariant v);
// The 2 x 2 grid of "save all" with the given results top left, top right, bottom left,
// bottom right.
PreviewLayout grid_layout(const std::array<int, 4>& sources);

// Sizes `preview` (flat border) to the layout's outer size and copies the tiles in order.
// False when the preview cannot take that size (it is then left as it was).
bool compose_preview(Surface& preview, const Results& r, const PreviewLayout& layout);

}  // namespace zorvek
