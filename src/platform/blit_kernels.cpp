// Stretch kernels, compiled once per SIMD tier (Highway re-includes this file for each).
//
// Pixels are 32-bit words, blended byte by byte at a constant alpha or by each source
// pixel's own alpha. Sampling is nearest neighbour with the centre rule, mirrored on
// request, computed with exact integer steps. Each destination row is visited once:
// every stretch's segment of that row is drawn while the row is in cache, the first one
// over the fill colour (so the fill costs no pass of its own), and an opaque copy over
// the whole width hides what comes before it. A stretch's columns are planned once per
// call: runs of destination pixels that read consecutive source pixels are drawn like a
// 1:1 copy; other groups of one vector's worth of pixels whose source columns fit in one
// or two vector loads are gathered by a lane shuffle; the rest fall back to scalar loads.
// The source row read next is prefetched while the current one is drawn.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/blit_kernels.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/cache_control.h"
#include "hwy/highway.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#if HWY_ARCH_X86
#include <emmintrin.h>
#endif

#include "platform/band_pool.h"
#include "platform/blit_kernels.h"

#ifndef ZORVEK_BLIT_KERNELS_COMMON
#define ZORVEK_BLIT_KERNELS_COMMON
namespace zorvek::blit::common {

// (t + 127) / 255 for every t = s*a + d*(255 - a) equals ((t + 128) * 257) >> 16, which
// is one 16-bit high multiply per lane.
constexpr bool exact_division_by_multiply() {
  for (std::uint32_t t = 0; t <= 255u * 255u; ++t) {
    if ((t + 127) / 255 != (((t + 128) * 257) >> 16)) return false;
  }
  return true;
}
static_assert(exact_division_by_multiply());

inline std::uint32_t blend_pixel(std::uint32_t s, std::uint32_t d, std::uint32_t a) {
  const std::uint32_t ia = 255 - a;
  std::uint32_t r = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const std::uint32_t t = ((s >> shift) & 0xFFu) * a + ((d >> shift) & 0xFFu) * ia;
    r |= ((t + 127) / 255) << shift;
  }
  return r;
}

// The first product of a stepper needs more than 64 bits for extreme rectangles.
__extension__ typedef __int128 Wide;

// Incremental floor(((2i + 1) * size) / (2 * span)) for i = first, first + 1, ...
// (0 <= first < span, so every quotient is below size.)
struct Stepper {
  std::int64_t q = 0, r = 0, den = 1, step_q = 0, step_r = 0;
  Stepper() = default;
  Stepper(std::int64_t first, std::int64_t size, std::int64_t span) {
    den = 2 * span;
    const Wide num = Wide(2 * first + 1) * size;
    q = std::int64_t(num / den);
    r = std::int64_t(num % den);
    step_q = (2 * size) / den;
    step_r = (2 * size) % den;
  }
  void advance() {
    q += step_q;
    r += step_r;
    if (r >= den) {
      r -= den;
      ++q;
    }
  }
};

// Source column or row `q` of a stretch's rectangle, counted from its far side when
// mirrored.
inline std::int64_t source_index(std::int64_t at, std::int64_t length, bool mirror,
                                 std::int64_t q) {
  return mirror ? at + length - 1 - q : at + q;
}

// How a group of destination pixels gets its source pixels. A contiguous group that
// starts a run also holds the run's length in groups, shifted left by 2.
enum GroupKind : std::int32_t { kContiguous = 0, kOneLoad = 1, kTwoLoads = 2, kScalar = 3 };

// Jobs drawn in bands on the pool so far.
inline std::atomic<std::uint64_t> banded_jobs{0};

}  // namespace zorvek::blit::common
#endif  // ZORVEK_BLIT_KERNELS_COMMON

HWY_BEFORE_NAMESPACE();
namespace zorvek {
namespace blit {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;
using common::Stepper;

using D = hn::ScalableTag<std::uint32_t>;
using V = hn::Vec<D>;

// Rounds a count of pixels up to whole cache lines, so that threads' slots share none.
HWY_INLINE std::size_t whole_lines(std::size_t pixels) { return (pixels + 15) & ~std::size_t(15); }

// The first pixel of `p` (which has 15 to spare) that starts a cache line.
HWY_INLINE std::uint32_t* on_cache_line(std::uint32_t* p) {
  const std::uintptr_t skip = (64 - (reinterpret_cast<std::uintptr_t>(p) & 63)) & 63;
  return p + skip / sizeof(std::uint32_t);
}

// One stretch, planned for this call.
struct Plan {
  const Stretch* s = nullptr;
  int x0 = 0, n = 0;        // destination columns [x0, x0 + n)
  int y0 = 0, y1 = 0;       // destination rows [y0, y1)
  bool contiguous = false;  // source column of x0 + i is first_col + i
  int first_col = 0;
  // When not contiguous, into the scratch (offsets while planning, then pointers):
  std::size_t cols_at = 0, rel_at = 0, base_at = 0, kind_at = 0;
  const std::int32_t* cols = nullptr;  // n source columns
  const std::int32_t* rel = nullptr;   // per group: lane offsets from the group's base
  const std::int32_t* base = nullptr;  // per group: first source column loaded
  const std::int32_t* kind = nullptr;  // per group: GroupKind
  int groups = 0;
  bool covers_width = false;  // opaque copy over the whole writable width
  bool direct_runs = false;   // one-lane tier: runs long enough to draw one by one
  Stepper rows;
  // While a destination row is drawn: the source row it samples, or nullptr when the
  // plan draws nothing on it (outside its rows, or sampling outside the source image).
  const std::uint32_t* srow = nullptr;
  const std::uint32_t* ahead = nullptr;  // the source row read after srow
  // One-lane tier: gathered source pixels, valid for source row `line_source`.
  std::size_t line_at = 0;
  std::uint32_t* line = nullptr;
  const std::uint32_t* line_source = nullptr;
  // The source row drawn on the destination row before (nullptr when none).
  const std::uint32_t* prev_srow = nullptr;
  // Index of the first plan with the same column map (itself when none before it).
  std::size_t map = 0;
  // When not contiguous: the lowest and highest source column the columns sample.
  int lowest_col = 0, highest_col = 0;
};

struct Scratch {
  std::vector<std::int32_t> ints;
  std::vector<Plan> plans;
  // Each drawing thread's copy of the plans, whose row state it changes.
  std::vector<Plan> band_plans;
  std::vector<std::uint32_t> lines;
  // A row in source columns, where plans sharing a column map are drawn before they are
  // stretched into the destination row.
  std::vector<std::uint32_t> source_line;
  // Destination rows drawn in cache before they are streamed out (one per thread).
  std::vector<std::uint32_t> out_lines;
  // What stacks of plans draw with (one per thread).
  std::vector<std::uint32_t> stack_work;
};

Scratch& scratch() {
  static thread_local Scratch s;
  return s;
}

// This file is compiled once per SIMD target; the choice below is made again in each pass.
#undef ZORVEK_BLEND_MADDUBS
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_SSSE3
// x86 blends a byte pair (source, destination) with one multiply-add: both biased to
// signed by -128 and weighted (a, 255 - a); adding 0x8000 (mod 2^16) gives back
// t + 128 exactly, since the bias contributes -128 * 255 = -32640. The weights come as
// 16-bit pairs (a | (255 - a) << 8), one per byte pair: `weights_lo` for the bytes that
// the low unpack interleaves (pixels 0 and 1 of each 128-bit block), `weights_hi` for
// the high one (pixels 2 and 3).
#define ZORVEK_BLEND_MADDUBS 1
HWY_INLINE __m128i blend_raw(__m128i s, __m128i d, __m128i weights_lo, __m128i weights_hi) {
  const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
  s = _mm_xor_si128(s, bias);
  d = _mm_xor_si128(d, bias);
  const __m128i round = _mm_set1_epi16(static_cast<short>(0x8000));
  const __m128i m257 = _mm_set1_epi16(257);
  __m128i lo = _mm_add_epi16(_mm_maddubs_epi16(weights_lo, _mm_unpacklo_epi8(s, d)), round);
  __m128i hi = _mm_add_epi16(_mm_maddubs_epi16(weights_hi, _mm_unpackhi_epi8(s, d)), round);
  lo = _mm_mulhi_epu16(lo, m257);
  hi = _mm_mulhi_epu16(hi, m257);
  return _mm_packus_epi16(lo, hi);
}
#if HWY_TARGET <= HWY_AVX2
HWY_INLINE __m256i blend_raw(__m256i s, __m256i d, __m256i weights_lo, __m256i weights_hi) {
  const __m256i bias = _mm256_set1_epi8(static_cast<char>(0x80));
  s = _mm256_xor_si256(s, bias);
  d = _mm256_xor_si256(d, bias);
  const __m256i round = _mm256_set1_epi16(static_cast<short>(0x8000));
  const __m256i m257 = _mm256_set1_epi16(257);
  __m256i lo =
      _mm256_add_epi16(_mm256_maddubs_epi16(weights_lo, _mm256_unpacklo_epi8(s, d)), round);
  __m256i hi =
      _mm256_add_epi16(_mm256_maddubs_epi16(weights_hi, _mm256_unpackhi_epi8(s, d)), round);
  lo = _mm256_mulhi_epu16(lo, m257);
  hi = _mm256_mulhi_epu16(hi, m257);
  return _mm256_packus_epi16(lo, hi);
}
#endif
#if HWY_TARGET <= HWY_AVX3
HWY_INLINE __m512i blend_raw(__m512i s, __m512i d, __m512i weights_lo, __m512i weights_hi) {
  const __m512i bias = _mm512_set1_epi8(static_cast<char>(0x80));
  s = _mm512_xor_si512(s, bias);
  d = _mm512_xor_si512(d, bias);
  const __m512i round = _mm512_set1_epi16(static_cast<short>(0x8000));
  const __m512i m257 = _mm512_set1_epi16(257);
  __m512i lo =
      _mm512_add_epi16(_mm512_maddubs_epi16(weights_lo, _mm512_unpacklo_epi8(s, d)), round);
  __m512i hi =
      _mm512_add_epi16(_mm512_maddubs_epi16(weights_hi, _mm512_unpackhi_epi8(s, d)), round);
  lo = _mm512_mulhi_epu16(lo, m257);
  hi = _mm512_mulhi_epu16(hi, m257);
  return _mm512_packus_epi16(lo, hi);
}
#endif
// Per-pixel weights of one 32-bit word per pixel (its pair twice) spread to the pixels
// that each unpack covers.
HWY_INLINE __m128i weights_lo(__m128i w) { return _mm_unpacklo_epi32(w, w); }
HWY_INLINE __m128i weights_hi(__m128i w) { return _mm_unpackhi_epi32(w, w); }
#if HWY_TARGET <= HWY_AVX2
HWY_INLINE __m256i weights_lo(__m256i w) { return _mm256_unpacklo_epi32(w, w); }
HWY_INLINE __m256i weights_hi(__m256i w) { return _mm256_unpackhi_epi32(w, w); }
#endif
#if HWY_TARGET <= HWY_AVX3
HWY_INLINE __m512i weights_lo(__m512i w) { return _mm512_unpacklo_epi32(w, w); }
HWY_INLINE __m512i weights_hi(__m512i w) { return _mm512_unpackhi_epi32(w, w); }
#endif
#endif

#if HWY_TARGET != HWY_SCALAR && !defined(ZORVEK_BLEND_MADDUBS)
// (s*a + d*(255 - a) + 127) / 255 per byte, with a and 255 - a given per 16-bit lane:
// even bytes (blue, red) and odd bytes (green, alpha) each widened in place.
template <class V16>
HWY_INLINE V blend_widened(D d, V s, V dst, V16 a, V16 ia) {
  const hn::Repartition<std::uint16_t, D> d16;
  const auto low = hn::Set(d16, 0x00FF);
  const auto bias = hn::Set(d16, 128);
  const auto m257 = hn::Set(d16, 257);
  const auto sv = hn::BitCast(d16, s);
  const auto dv = hn::BitCast(d16, dst);
  const auto t_even =
      hn::Add(hn::Add(hn::Mul(hn::And(sv, low), a), hn::Mul(hn::And(dv, low), ia)), bias);
  const auto t_odd = hn::Add(
      hn::Add(hn::Mul(hn::ShiftRight<8>(sv), a), hn::Mul(hn::ShiftRight<8>(dv), ia)), bias);
  return hn::BitCast(
      d, hn::Or(hn::MulHigh(t_even, m257), hn::ShiftLeft<8>(hn::MulHigh(t_odd, m257))));
}
#endif

// What a stretch does with a source pixel s over a destination pixel.
struct CopyOp {
  static constexpr bool kReadsDestination = false;
  HWY_INLINE V apply(D, V s, V) const { return s; }
  HWY_INLINE std::uint32_t apply_one(std::uint32_t s, std::uint32_t) const { return s; }
  HWY_INLINE void row(std::uint32_t* HWY_RESTRICT out, const std::uint32_t* HWY_RESTRICT from,
                      int n) const {
    std::memcpy(out, from, std::size_t(n) * sizeof(std::uint32_t));
  }
};

struct KeyOp {
  static constexpr bool kReadsDestination = true;
  std::uint32_t key;  // low 24 bits
  HWY_INLINE V apply(D d, V s, V dst) const {
    return hn::IfThenElse(hn::Eq(hn::And(s, hn::Set(d, 0x00FFFFFFu)), hn::Set(d, key)), dst, s);
  }
  HWY_INLINE std::uint32_t apply_one(std::uint32_t s, std::uint32_t dst) const {
    return (s & 0x00FFFFFFu) == key ? dst : s;
  }
  // Plain loops for the one-lane tier, which the compiler vectorizes with the
  // architecture's baseline instructions.
  HWY_INLINE void row(std::uint32_t* HWY_RESTRICT out, const std::uint32_t* HWY_RESTRICT from,
                      int n) const {
    for (int i = 0; i < n; ++i) {
      const std::uint32_t v = from[i];
      out[i] = (v & 0x00FFFFFFu) == key ? out[i] : v;
    }
  }
};

struct BlendOp {
  static constexpr bool kReadsDestination = true;
  std::uint32_t alpha;  // 1..254
  HWY_INLINE V apply(D d, V s, V dst) const {
#if HWY_TARGET == HWY_SCALAR
    (void)d;
    return V(common::blend_pixel(hn::GetLane(s), hn::GetLane(dst), alpha));
#elif defined(ZORVEK_BLEND_MADDUBS)
    const hn::Repartition<std::uint16_t, D> d16;
    const auto weights =
        hn::BitCast(d, hn::Set(d16, static_cast<std::uint16_t>(alpha | ((255 - alpha) << 8))));
    return V{blend_raw(s.raw, dst.raw, weights.raw, weights.raw)};
#else
    const hn::Repartition<std::uint16_t, D> d16;
    return blend_widened(d, s, dst, hn::Set(d16, static_cast<std::uint16_t>(alpha)),
                         hn::Set(d16, static_cast<std::uint16_t>(255 - alpha)));
#endif
  }
  HWY_INLINE std::uint32_t apply_one(std::uint32_t s, std::uint32_t dst) const {
    return common::blend_pixel(s, dst, alpha);
  }
  HWY_INLINE void row(std::uint32_t* HWY_RESTRICT out, const std::uint32_t* HWY_RESTRICT from,
                      int n) const {
    // Even bytes (blue, red) and odd bytes (green, alpha) of each 16-bit half apart.
    auto* HWY_RESTRICT o = reinterpret_cast<std::uint16_t*>(out);
    const auto* HWY_RESTRICT f = reinterpret_cast<const std::uint16_t*>(from);
    const std::uint16_t a = static_cast<std::uint16_t>(alpha);
    const std::uint16_t ia = static_cast<std::uint16_t>(255 - alpha);
    for (int j = 0; j < 2 * n; ++j) {
      const std::uint16_t sv = f[j], dv = o[j];
      const auto even = static_cast<std::uint16_t>((sv & 0xFF) * a + (dv & 0xFF) * ia + 128);
      const auto odd = static_cast<std::uint16_t>((sv >> 8) * a + (dv >> 8) * ia + 128);
      o[j] = static_cast<std::uint16_t>(((std::uint32_t(even) * 257u) >> 16) |
                                        (((std::uint32_t(odd) * 257u) >> 16) << 8));
    }
  }
};

// Straight-alpha source pixels, each weighted by its own alpha byte; the result is opaque.
struct AlphaOp {
  static constexpr bool kReadsDestination = true;
  HWY_INLINE V apply(D d, V s, V dst) const {
#if HWY_TARGET == HWY_SCALAR
    (void)d;
    return V(apply_one(hn::GetLane(s), hn::GetLane(dst)));
#elif defined(ZORVEK_BLEND_MADDUBS)
    const V a = hn::ShiftRight<24>(s);
    const V pair = hn::Or(a, hn::ShiftLeft<8>(hn::Xor(a, hn::Set(d, 0xFFu))));
    const V w = hn::Or(pair, hn::ShiftLeft<16>(pair));
    const V blended{blend_raw(s.raw, dst.raw, weights_lo(w.raw), weights_hi(w.raw))};
    return hn::Or(blended, hn::Set(d, 0xFF000000u));
#else
    const hn::Repartition<std::uint16_t, D> d16;
    const V a = hn::ShiftRight<24>(s);
    const auto a16 = hn::BitCast(d16, hn::Or(a, hn::ShiftLeft<16>(a)));
    const auto ia16 = hn::Sub(hn::Set(d16, 255), a16);
    return hn::Or(blend_widened(d, s, dst, a16, ia16), hn::Set(d, 0xFF000000u));
#endif
  }
  HWY_INLINE std::uint32_t apply_one(std::uint32_t s, std::uint32_t dst) const {
    return common::blend_pixel(s, dst, s >> 24) | 0xFF000000u;
  }
  HWY_INLINE void row(std::uint32_t* HWY_RESTRICT out, const std::uint32_t* HWY_RESTRICT from,
                      int n) const {
    for (int i = 0; i < n; ++i) out[i] = apply_one(from[i], out[i]);
  }
};

// Where the destination pixels under a stretch come from: the row itself, or (for the
// first stretch on a row that is being filled) the fill colour.
struct InPlace {
  HWY_INLINE V load(D d, const std::uint32_t* p) const { return hn::LoadU(d, p); }
  HWY_INLINE std::uint32_t one(const std::uint32_t* p) const { return *p; }
};
struct OverFill {
  std::uint32_t pixel;
  HWY_INLINE V load(D d, const std::uint32_t*) const { return hn::Set(d, pixel); }
  HWY_INLINE std::uint32_t one(const std::uint32_t*) const { return pixel; }
};

template <class Op, class Under>
HWY_INLINE void put(D d, V s, std::uint32_t* HWY_RESTRICT out, const Op& op, const Under& under) {
  if constexpr (Op::kReadsDestination) {
    hn::StoreU(op.apply(d, s, under.load(d, out)), d, out);
  } else {
    hn::StoreU(s, d, out);
  }
}

// Fewer than one vector of pixels, through a vector on the stack.
template <class Op, class Under>
HWY_INLINE void put_partial(D d, const std::uint32_t* HWY_RESTRICT pixels, int count,
                            std::uint32_t* HWY_RESTRICT out, const Op& op, const Under& under) {
  HWY_ALIGN std::uint32_t s[HWY_MAX_BYTES / sizeof(std::uint32_t)] = {};
  HWY_ALIGN std::uint32_t t[HWY_MAX_BYTES / sizeof(std::uint32_t)] = {};
  for (int i = 0; i < count; ++i) {
    s[i] = pixels[i];
    t[i] = under.one(out + i);
  }
  hn::Store(op.apply(d, hn::Load(d, s), hn::Load(d, t)), d, t);
  for (int i = 0; i < count; ++i) out[i] = t[i];
}

// Contiguous source pixels [from, from + count) into out; `ahead` is the same place in
// the source row read next.
template <class Op, class Under>
HWY_INLINE void draw_run(std::uint32_t* HWY_RESTRICT out, const std::uint32_t* HWY_RESTRICT from,
                         const std::uint32_t* ahead, int count, const Op& op,
                         const Under& under) {
  const D d;
  const int lanes = static_cast<int>(hn::Lanes(d));
  const int per_line = std::max(1, 16 / lanes);  // vectors per 64-byte cache line
  int i = 0;
  for (; i + per_line * lanes <= count; i += per_line * lanes) {
    hwy::Prefetch(ahead + i);
    for (int k = 0; k < per_line; ++k) {
      put(d, hn::LoadU(d, from + i + k * lanes), out + i + k * lanes, op, under);
    }
  }
  for (; i + lanes <= count; i += lanes) put(d, hn::LoadU(d, from + i), out + i, op, under);
  if (i < count) put_partial(d, from + i, count - i, out + i, op, under);
}

#if HWY_TARGET == HWY_SCALAR
// The plan's source pixels of row `srow` side by side, gathered run by run; kept while
// the next destination row samples the same source row.
HWY_INLINE const std::uint32_t* gathered_line(Plan& p, const std::uint32_t* srow) {
  if (p.line_source == srow) return p.line;
  for (int g = 0; g < p.groups;) {
    const int run = p.kind[g] >> 2;
    std::memcpy(p.line + g, srow + p.base[g], std::size_t(run) * sizeof(std::uint32_t));
    g += run;
  }
  p.line_source = srow;
  return p.line;
}

template <class Op, class Under>
HWY_INLINE void draw_segment(Plan& p, std::uint32_t* HWY_RESTRICT row,
                             const std::uint32_t* HWY_RESTRICT srow, const std::uint32_t* ahead,
                             const Op& op, const Under& under) {
  std::uint32_t* HWY_RESTRICT out = row + p.x0;
  if constexpr (std::is_same_v<Under, OverFill> && Op::kReadsDestination) {
    std::fill_n(out, p.n, under.pixel);
  }
  (void)ahead;
  (void)under;
  if (p.contiguous) {
    op.row(out, srow + p.first_col, p.n);
  } else if (p.direct_runs) {
    for (int g = 0; g < p.groups;) {
      const int run = p.kind[g] >> 2;
      op.row(out + g, srow + p.base[g], run);
      g += run;
    }
  } else {
    op.row(out, gathered_line(p, srow), p.n);
  }
}
#else
// Draws plan `p` into destination row `row` from source row `srow`.
template <class Op, class Under>
HWY_INLINE void draw_segment(Plan& p, std::uint32_t* HWY_RESTRICT row,
                             const std::uint32_t* HWY_RESTRICT srow, const std::uint32_t* ahead,
                             const Op& op, const Under& under) {
  std::uint32_t* HWY_RESTRICT out = row + p.x0;
  if (p.contiguous) {
    draw_run(out, srow + p.first_col, ahead + p.first_col, p.n, op, under);
    return;
  }
  const D d;
  const int lanes = static_cast<int>(hn::Lanes(d));
  const hn::RebindToSigned<D> di;
  const auto top_lane = hn::Set(di, lanes - 1);
  const auto lane_count = hn::Set(di, lanes);
  const std::int32_t* HWY_RESTRICT cols = p.cols;
  const std::int32_t* HWY_RESTRICT kind = p.kind;
  const std::int32_t* HWY_RESTRICT base = p.base;
  const std::int32_t* HWY_RESTRICT rel = p.rel;
  const int groups = p.groups;
  std::uintptr_t fetched = 0;
  for (int g = 0; g < groups;) {
    const std::int32_t word = kind[g];
    const std::uint32_t* HWY_RESTRICT from = srow + base[g];
    std::uint32_t* HWY_RESTRICT to = out + g * lanes;
    switch (word & 3) {
      case common::kContiguous: {
        const int run = word >> 2;
        draw_run(to, from, ahead + base[g], run * lanes, op, under);
        g += run;
        continue;
      }
      case common::kOneLoad: {
        // One prefetch per cache line of the row read next.
        const std::uintptr_t line = reinterpret_cast<std::uintptr_t>(ahead + base[g]) >> 6;
        if (line != fetched) {
          hwy::Prefetch(ahead + base[g]);
          fetched = line;
        }
        const auto idx = hn::IndicesFromVec(d, hn::LoadU(di, rel + g * lanes));
        put(d, hn::TableLookupLanes(hn::LoadU(d, from), idx), to, op, under);
        break;
      }
      case common::kTwoLoads: {
        hwy::Prefetch(ahead + base[g]);
        hwy::Prefetch(ahead + base[g] + lanes);
        fetched = reinterpret_cast<std::uintptr_t>(ahead + base[g] + lanes) >> 6;
        const auto r = hn::LoadU(di, rel + g * lanes);
        const auto first = hn::TableLookupLanes(hn::LoadU(d, from),
                                                hn::IndicesFromVec(d, hn::Min(r, top_lane)));
        const auto second = hn::TableLookupLanes(
            hn::LoadU(d, from + lanes),
            hn::IndicesFromVec(d, hn::Sub(hn::Max(r, lane_count), lane_count)));
        const auto in_first = hn::RebindMask(d, hn::Lt(r, lane_count));
        put(d, hn::IfThenElse(in_first, first, second), to, op, under);
        break;
      }
      default: {
        HWY_ALIGN std::uint32_t gathered[HWY_MAX_BYTES / sizeof(std::uint32_t)];
        const std::int32_t* c = cols + g * lanes;
        for (int i = 0; i < lanes; ++i) gathered[i] = srow[c[i]];
        put(d, hn::Load(d, gathered), to, op, under);
        break;
      }
    }
    ++g;
  }
  const int done = groups * lanes;
  if (done < p.n) {
    HWY_ALIGN std::uint32_t gathered[HWY_MAX_BYTES / sizeof(std::uint32_t)];
    for (int i = done; i < p.n; ++i) gathered[i - done] = srow[cols[i]];
    put_partial(d, gathered, p.n - done, out + done, op, under);
  }
}
#endif

#if HWY_TARGET != HWY_SCALAR
// Plan p's columns copied from `line`, a row in source columns that is in cache: nothing
// to prefetch, and a loop of its own, so that its pointers stay in registers.
HWY_NOINLINE void stretch_line(const Plan& p, std::uint32_t* HWY_RESTRICT row,
                               const std::uint32_t* HWY_RESTRICT line) {
  const D d;
  const int lanes = static_cast<int>(hn::Lanes(d));
  const hn::RebindToSigned<D> di;
  const auto top_lane = hn::Set(di, lanes - 1);
  const auto lane_count = hn::Set(di, lanes);
  std::uint32_t* HWY_RESTRICT out = row + p.x0;
  const std::int32_t* HWY_RESTRICT kind = p.kind;
  const std::int32_t* HWY_RESTRICT base = p.base;
  const std::int32_t* HWY_RESTRICT rel = p.rel;
  const int groups = p.groups;
  for (int g = 0; g < groups;) {
    const std::int32_t word = kind[g];
    const std::uint32_t* HWY_RESTRICT from = line + base[g];
    std::uint32_t* HWY_RESTRICT to = out + g * lanes;
    switch (word & 3) {
      case common::kContiguous: {
        const int run = word >> 2;
        std::memcpy(to, from, std::size_t(run) * std::size_t(lanes) * sizeof(std::uint32_t));
        g += run;
        continue;
      }
      case common::kOneLoad:
        hn::StoreU(hn::TableLookupLanes(hn::LoadU(d, from),
                                        hn::IndicesFromVec(d, hn::LoadU(di, rel + g * lanes))),
                   d, to);
        break;
      case common::kTwoLoads: {
        const auto r = hn::LoadU(di, rel + g * lanes);
        const auto first = hn::TableLookupLanes(hn::LoadU(d, from),
                                                hn::IndicesFromVec(d, hn::Min(r, top_lane)));
        const auto second = hn::TableLookupLanes(
            hn::LoadU(d, from + lanes),
            hn::IndicesFromVec(d, hn::Sub(hn::Max(r, lane_count), lane_count)));
        hn::StoreU(hn::IfThenElse(hn::RebindMask(d, hn::Lt(r, lane_count)), first, second), d,
                   to);
        break;
      }
      default: {
        const std::int32_t* c = p.cols + g * lanes;
        for (int i = 0; i < lanes; ++i) to[i] = line[c[i]];
        break;
      }
    }
    ++g;
  }
  for (int i = groups * lanes; i < p.n; ++i) out[i] = line[p.cols[i]];
}
#endif

// Plans the columns and rows of `s` inside the writable part; false when it draws nothing.
bool plan_stretch(const Job& job, const Stretch& s, Plan& p, std::vector<std::int32_t>& ints) {
  const D d;
  const int lanes = static_cast<int>(hn::Lanes(d));
  std::int64_t x0 = std::max<std::int64_t>(s.dx, job.left);
  std::int64_t x1 = std::min<std::int64_t>(s.dx + s.dw, job.right);
  const std::int64_t y0 = std::max<std::int64_t>(s.dy, job.top);
  const std::int64_t y1 = std::min<std::int64_t>(s.dy + s.dh, job.bottom);
  if (x0 >= x1 || y0 >= y1) return false;
  p = Plan{};
  p.s = &s;
  p.y0 = int(y0);
  p.y1 = int(y1);
  p.rows = Stepper(y0 - s.dy, s.sh, s.dh);

  if (s.sw == s.dw && !s.mirror_x) {
    // One source column per destination column: trim to the source image directly.
    std::int64_t first = s.sx + (x0 - s.dx);
    if (first < 0) {
      x0 -= first;
      first = 0;
    }
    x1 = std::min<std::int64_t>(x1, x0 + (s.src_width - first));
    if (x0 >= x1) return false;
    p.x0 = int(x0);
    p.n = int(x1 - x0);
    p.contiguous = true;
    p.first_col = int(first);
    return true;
  }

  // Source column of every destination column (-1 left of the source image, its width
  // right of it), then trimmed to the source image: the mapping is monotonic, so the
  // columns that sample inside form one run.
  const std::size_t at = ints.size();
  const std::int64_t count = x1 - x0;
  ints.resize(at + std::size_t(count) * 2 + std::size_t(count / lanes + 1) * 2);
  std::int32_t* cols = ints.data() + at;
  const std::int32_t width = s.src_width;
  Stepper step(x0 - s.dx, s.sw, s.dw);
  for (std::int64_t i = 0; i < count; ++i, step.advance()) {
    const std::int64_t col = common::source_index(s.sx, s.sw, s.mirror_x, step.q);
    cols[i] = col < 0 ? -1 : col >= width ? width : std::int32_t(col);
  }
  auto outside = [width](std::int32_t col) { return col < 0 || col >= width; };
  std::int64_t lo = 0, hi = count;
  while (lo < hi && outside(cols[lo])) ++lo;
  while (hi > lo && outside(cols[hi - 1])) --hi;
  if (lo >= hi) return false;
  const int n = int(hi - lo);
  p.x0 = int(x0 + lo);
  p.n = n;
  // Offsets rather than pointers: `ints` may still grow for later plans.
  const std::size_t rel_at = at + std::size_t(count);
  const std::size_t base_at = rel_at + std::size_t(count);
  const int groups = n / lanes;
  const std::size_t kind_at = base_at + std::size_t(groups);
  p.cols_at = at + std::size_t(lo);
  p.rel_at = rel_at;
  p.base_at = base_at;
  p.kind_at = kind_at;
  p.groups = groups;
  const std::int32_t* c = cols + lo;
  p.lowest_col = std::min(c[0], c[n - 1]);
  p.highest_col = std::max(c[0], c[n - 1]);
  std::int32_t* rel = ints.data() + rel_at;
  std::int32_t* base = ints.data() + base_at;
  std::int32_t* kind = ints.data() + kind_at;
  for (int g = 0; g < groups; ++g) {
    const std::int32_t* gc = c + g * lanes;
    const std::int32_t first = gc[0];
    const std::int32_t last = gc[lanes - 1];
    std::int32_t* gr = rel + g * lanes;
    bool in_order = last - first == lanes - 1;
    for (int i = 1; in_order && i < lanes; ++i) in_order = gc[i] == first + i;
    if (in_order) {
      kind[g] = common::kContiguous;
      base[g] = first;
      continue;
    }
    // Mirrored groups run downwards: the loads must span from the lowest to the highest.
    const std::int32_t lowest = std::min(first, last);
    const std::int32_t highest = std::max(first, last);
    kind[g] = common::kScalar;
    base[g] = 0;
    for (int loads = 1; loads <= 2; ++loads) {
      // Load start, moved back at the right edge so the load stays inside the row.
      const std::int32_t reach = std::int32_t(loads * lanes);
      const std::int32_t start = std::min(lowest, width - reach);
      if (start >= 0 && highest - start < reach) {
        kind[g] = loads == 1 ? common::kOneLoad : common::kTwoLoads;
        base[g] = start;
        for (int i = 0; i < lanes; ++i) gr[i] = gc[i] - start;
        break;
      }
    }
  }
  // Contiguous groups that continue one another form runs, drawn like a 1:1 copy; the
  // first group of a run holds its length.
  for (int g = groups - 1, run = 0; g >= 0; --g) {
    if (kind[g] != common::kContiguous) {
      run = 0;
      continue;
    }
    const bool continued = run > 0 && base[g + 1] == base[g] + lanes;
    run = continued ? run + 1 : 1;
    kind[g] = common::kContiguous | (run << 2);
  }
  int runs = 0;
  for (int g = 0; g < groups; g += kind[g] >> 2) {
    if ((kind[g] & 3) != common::kContiguous) {
      runs = groups;
      break;
    }
    ++runs;
  }
  p.direct_runs = std::int64_t(runs) * 32 <= n;
  return true;
}

HWY_INLINE void fill_row(std::uint32_t* HWY_RESTRICT out, int n, std::uint32_t pixel) {
  if (n > 0) std::fill_n(out, n, pixel);
}

// Copies n pixels to `out` with stores that bypass the caches (the caller fences them),
// so that the destination's lines are not read before they are overwritten.
HWY_INLINE void stream_row(std::uint32_t* HWY_RESTRICT out, const std::uint32_t* HWY_RESTRICT from,
                           int n) {
#if HWY_TARGET == HWY_SCALAR
#if HWY_ARCH_X86
  int i = 0;
  for (; i < n && (reinterpret_cast<std::uintptr_t>(out + i) & 15) != 0; ++i) out[i] = from[i];
  for (; i + 4 <= n; i += 4) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
  }
  for (; i < n; ++i) out[i] = from[i];
#else
  std::memcpy(out, from, std::size_t(n) * sizeof(std::uint32_t));
#endif
#else
  const D d;
  const int lanes = static_cast<int>(hn::Lanes(d));
  const std::uintptr_t align = std::uintptr_t(lanes) * sizeof(std::uint32_t) - 1;
  int i = 0;
  for (; i < n && (reinterpret_cast<std::uintptr_t>(out + i) & align) != 0; ++i) out[i] = from[i];
  for (; i + 2 * lanes <= n; i += 2 * lanes) {
    hn::Stream(hn::LoadU(d, from + i), d, out + i);
    hn::Stream(hn::LoadU(d, from + i + lanes), d, out + i + lanes);
  }
  for (; i + lanes <= n; i += lanes) hn::Stream(hn::LoadU(d, from + i), d, out + i);
  for (; i < n; ++i) out[i] = from[i];
#endif
}

template <class Under>
HWY_INLINE void draw_plan(Plan& p, std::uint32_t* row, const std::uint32_t* srow,
                          const std::uint32_t* ahead, const Under& under) {
  const Stretch& s = *p.s;
  if (s.keyed) {
    draw_segment(p, row, srow, ahead, KeyOp{s.key & 0x00FFFFFFu}, under);
  } else if (s.source_alpha) {
    draw_segment(p, row, srow, ahead, AlphaOp{}, under);
  } else if (s.alpha >= 255) {
    draw_segment(p, row, srow, ahead, CopyOp{}, under);
  } else {
    draw_segment(p, row, srow, ahead, BlendOp{std::uint32_t(s.alpha)}, under);
  }
}

// A stack: the plans at the top of a row, each keyed or an opaque copy, that sample the
// same columns (one column map, or the same contiguous columns). It is drawn top down: a
// destination pixel comes from the topmost plan whose pixel is not its key, and the
// source pixels of a plan are read only for the vectors that those above it leave partly
// uncovered. (Drawing blended plans through one another a vector at a time was slower
// than plan by plan: it reads their source rows side by side.)
constexpr int kMaxStack = 8;

struct Stack {
  int count = 0;  // top down
  const std::uint32_t* srow[kMaxStack] = {};
  const std::uint32_t* ahead[kMaxStack] = {};  // each plan's next source row
  bool opaque[kMaxStack] = {};                 // an opaque copy, not keyed
  std::uint32_t key[kMaxStack] = {};           // keyed: low 24 bits
  void add(const Plan& p) {
    const Stretch& s = *p.s;
    srow[count] = p.srow;
    ahead[count] = p.ahead;
    opaque[count] = !s.keyed;
    key[count] = s.key & 0x00FFFFFFu;
    ++count;
  }
};

HWY_INLINE bool stacks(const Stretch& s) {
  return s.keyed || (!s.source_alpha && s.alpha >= 255);
}

// The plans sample the same source columns into the same destination columns.
HWY_INLINE bool same_columns(const Plan& p, const Plan& q) {
  if (p.x0 != q.x0 || p.n != q.n || p.contiguous != q.contiguous) return false;
  return p.contiguous ? p.first_col == q.first_col : p.map == q.map;
}

#if HWY_TARGET != HWY_SCALAR
// Source pixels of one destination vector (index v: pixels [v * lanes, v * lanes + lanes)
// of the plan's columns) from source row `srow`; at() and reach() say where they start
// and how many pixels the loads span, for prefetching.
struct RunFetch {  // contiguous columns from first_col
  int first_col;
  HWY_INLINE int at(D d, int v) const { return first_col + v * int(hn::Lanes(d)); }
  HWY_INLINE int reach(D d, int) const { return int(hn::Lanes(d)); }
  HWY_INLINE V operator()(D d, const std::uint32_t* srow, int v) const {
    return hn::LoadU(d, srow + first_col + v * int(hn::Lanes(d)));
  }
};
struct GroupFetch {  // the plan's column map, group by group
  const Plan* p;
  HWY_INLINE int at(D, int g) const { return p->base[g]; }
  HWY_INLINE int reach(D d, int g) const {
    return (p->kind[g] & 3) == common::kTwoLoads ? 2 * int(hn::Lanes(d)) : int(hn::Lanes(d));
  }
  HWY_INLINE V operator()(D d, const std::uint32_t* srow, int g) const {
    const int lanes = static_cast<int>(hn::Lanes(d));
    const hn::RebindToSigned<D> di;
    const std::uint32_t* from = srow + p->base[g];
    switch (p->kind[g] & 3) {
      case common::kContiguous:
        return hn::LoadU(d, from);
      case common::kOneLoad:
        return hn::TableLookupLanes(hn::LoadU(d, from),
                                    hn::IndicesFromVec(d, hn::LoadU(di, p->rel + g * lanes)));
      case common::kTwoLoads: {
        const auto r = hn::LoadU(di, p->rel + g * lanes);
        const auto lane_count = hn::Set(di, lanes);
        const auto first = hn::TableLookupLanes(
            hn::LoadU(d, from), hn::IndicesFromVec(d, hn::Min(r, hn::Set(di, lanes - 1))));
        const auto second = hn::TableLookupLanes(
            hn::LoadU(d, from + lanes),
            hn::IndicesFromVec(d, hn::Sub(hn::Max(r, lane_count), lane_count)));
        return hn::IfThenElse(hn::RebindMask(d, hn::Lt(r, lane_count)), first, second);
      }
      default: {
        HWY_ALIGN std::uint32_t gathered[HWY_MAX_BYTES / sizeof(std::uint32_t)];
        const std::int32_t* c = p->cols + g * lanes;
        for (int i = 0; i < lanes; ++i) gathered[i] = srow[c[i]];
        return hn::Load(d, gathered);
      }
    }
  }
};

// Fetches the lines that a vector's loads of source row `ahead` will touch.
template <class Fetch>
HWY_INLINE void prefetch_vector(D d, const Fetch& fetch, const std::uint32_t* ahead, int v) {
  const std::uint32_t* at = ahead + fetch.at(d, v);
  const int reach = fetch.reach(d, v);
  for (int k = 0; k < reach; k += 16) hwy::Prefetch(at + k);
  hwy::Prefetch(at + reach - 1);
}

// The last pixels of a row, fewer than a vector, one by one from the top of the stack.
template <class Under>
HWY_INLINE void stack_pixels(const Stack& st, std::uint32_t* HWY_RESTRICT out,
                             const std::int32_t* cols, int first_col, int count,
                             const Under& under) {
  for (int i = 0; i < count; ++i) {
    const std::int32_t col = cols != nullptr ? cols[i] : first_col + i;
    std::uint32_t v = under.one(out + i);
    for (int j = 0; j < st.count; ++j) {
      const std::uint32_t s = st.srow[j][col];
      if (st.opaque[j] || (s & 0x00FFFFFFu) != st.key[j]) {
        v = s;
        break;
      }
    }
    out[i] = v;
  }
}

// The stack's `vectors` whole vectors at `out`, plan by plan from the top: the topmost
// over the whole span, recording which lanes it covered; each plan below only over the
// vectors that are not yet covered in full, listed as it goes (without branching on the
// pixels, so that skipping costs no mispredicted jump). `covered` holds a vector per
// vector, `list` an index per vector.
template <class Fetch, class Under>
HWY_INLINE void stack_vectors(const Stack& st, std::uint32_t* HWY_RESTRICT out, int vectors,
                              const Fetch& fetch, const Under& under,
                              std::uint32_t* HWY_RESTRICT covered, std::int32_t* HWY_RESTRICT list) {
  const D d;
  const int lanes = static_cast<int>(hn::Lanes(d));
  const int per_line = std::max(1, 16 / lanes);  // vectors per 64-byte cache line
  const V colour = hn::Set(d, 0x00FFFFFFu);
  int listed = 0;
  {
    const V key = hn::Set(d, st.key[0]);
    const bool opaque = st.opaque[0];
    for (int v = 0; v < vectors; ++v) {
      // The topmost plan is read in full: its next row is fetched while this one is drawn.
      if (v % per_line == 0) prefetch_vector(d, fetch, st.ahead[0], v);
      const V s = fetch(d, st.srow[0], v);
      const auto mine = opaque ? hn::FirstN(d, lanes) : hn::Ne(hn::And(s, colour), key);
      hn::StoreU(hn::IfThenElse(mine, s, under.load(d, out + v * lanes)), d, out + v * lanes);
      hn::Store(hn::VecFromMask(d, mine), d, covered + v * lanes);
      list[listed] = v;
      listed += hn::AllTrue(d, mine) ? 0 : 1;
    }
  }
  for (int j = 1; j < st.count && listed > 0; ++j) {
    const V key = hn::Set(d, st.key[j]);
    const bool opaque = st.opaque[j];
    int next = 0;
    for (int t = 0; t < listed; ++t) {
      const int v = list[t];
      // Where a row is uncovered the next row mostly is too: it is fetched where this one
      // is read.
      prefetch_vector(d, fetch, st.ahead[j], v);
      const auto before = hn::MaskFromVec(hn::Load(d, covered + v * lanes));
      const V s = fetch(d, st.srow[j], v);
      const auto mine =
          opaque ? hn::Not(before) : hn::AndNot(before, hn::Ne(hn::And(s, colour), key));
      std::uint32_t* HWY_RESTRICT o = out + v * lanes;
      hn::StoreU(hn::IfThenElse(mine, s, hn::LoadU(d, o)), d, o);
      const auto now = hn::Or(before, mine);
      hn::Store(hn::VecFromMask(d, now), d, covered + v * lanes);
      list[next] = v;
      next += hn::AllTrue(d, now) ? 0 : 1;
    }
    listed = next;
  }
}

// The top of plans [from, to) that draw on this row, as far down as each is keyed or an
// opaque copy with the same columns as the topmost: its plans top down in `st`. Returns
// the index of its lowest plan, or `to` when fewer than two would be in it.
HWY_INLINE std::size_t find_stack(const Plan* plans, std::size_t from, std::size_t to,
                                  Stack& st) {
  st = Stack{};
  const Plan* top = nullptr;
  std::size_t at = to;
  for (std::size_t k = to; k-- > from;) {
    const Plan& q = plans[k];
    if (q.srow == nullptr) continue;
    if (!stacks(*q.s) || st.count == kMaxStack || (top != nullptr && !same_columns(*top, q)))
      break;
    if (top == nullptr) top = &q;
    st.add(q);
    at = k;
  }
  if (st.count < 2) return to;
  return at;
}

// Draws stack `st` into `row` with plan p's columns (those of its plans, or for a source
// line its contiguous columns); `work` has room for p.n pixels and as many indices, on a
// cache line.
template <class Under>
HWY_INLINE void draw_stack(const Plan& p, const Stack& st, std::uint32_t* row,
                           const Under& under, std::uint32_t* work) {
  const D d;
  const int lanes = static_cast<int>(hn::Lanes(d));
  std::uint32_t* HWY_RESTRICT out = row + p.x0;
  std::int32_t* list = reinterpret_cast<std::int32_t*>(work + whole_lines(std::size_t(p.n)));
  const int vectors = p.contiguous ? p.n / lanes : p.groups;
  if (p.contiguous) {
    stack_vectors(st, out, vectors, RunFetch{p.first_col}, under, work, list);
  } else {
    stack_vectors(st, out, vectors, GroupFetch{&p}, under, work, list);
  }
  const int done = vectors * lanes;
  stack_pixels(st, out + done, p.contiguous ? nullptr : p.cols + done, p.first_col + done,
               p.n - done, under);
}
#else
// The one-lane tier draws plan by plan.
HWY_INLINE std::size_t find_stack(const Plan*, std::size_t, std::size_t to, Stack&) {
  return to;
}
template <class Under>
HWY_INLINE void draw_stack(const Plan&, const Stack&, std::uint32_t*, const Under&,
                           std::uint32_t*) {}
#endif

// A job's rows [top, bottom) cut into bands that threads draw apart: each thread draws
// with its own copy of the plans (their row state) and its own lines, in slot `worker`.
struct Bands {
  const Job* job = nullptr;
  const Plan* plans = nullptr;
  std::size_t count = 0;
  int top = 0, bottom = 0, bands = 1;
  Plan* worker_plans = nullptr;      // count per worker
  std::uint32_t* lines = nullptr;    // line_stride per worker
  std::size_t line_stride = 0;
  std::uint32_t* source_lines = nullptr;  // source_stride per worker
  std::size_t source_stride = 0;
  std::uint32_t* out_lines = nullptr;     // out_stride per worker, when streaming
  std::size_t out_stride = 0;
  std::uint32_t* stack_work = nullptr;    // stack_stride per worker
  std::size_t stack_stride = 0;
};

// Draws destination rows [top, bottom) of the job with `plans`, whose row state is set
// here, so that any band of rows comes out as it does within the whole job. With an
// `out_line` (job.right pixels), a row that does not show what the destination held is
// drawn there, in cache, and streamed to the destination (the caller fences the stores).
void draw_rows(const Job& job, Plan* plans, std::size_t count, int top, int bottom,
               std::uint32_t* source_line, std::uint32_t* out_line, std::uint32_t* stack_work) {
  for (std::size_t k = 0; k < count; ++k) {
    Plan& p = plans[k];
    const Stretch& s = *p.s;
    p.rows = Stepper(std::max(top, p.y0) - s.dy, s.sh, s.dh);
    p.srow = nullptr;
    p.prev_srow = nullptr;
    p.line_source = nullptr;
  }
  Plan* const end_plans = plans + count;
  const int width = job.right - job.left;
  for (int y = top; y < bottom; ++y) {
    std::uint32_t* const dst_row = job.dst + std::ptrdiff_t(y) * job.dst_stride;
    std::uint32_t* row = dst_row;
    for (Plan* pp = plans; pp != end_plans; ++pp) {
      Plan& p = *pp;
      p.srow = nullptr;
      if (y < p.y0 || y >= p.y1) continue;
      const Stretch& s = *p.s;
      const std::int64_t sy = common::source_index(s.sy, s.sh, s.mirror_y, p.rows.q);
      p.rows.advance();
      if (sy < 0 || sy >= s.src_height) continue;
      p.srow = s.src + sy * s.src_stride;
      // The source row read next: that of the next destination row, or, where that
      // samples this one again (zoomed in), the one after it.
      std::int64_t next = common::source_index(s.sy, s.sh, s.mirror_y, p.rows.q);
      if (next == sy) next += s.mirror_y ? -1 : 1;
      p.ahead = y + 1 < p.y1 && next >= 0 && next < s.src_height ? s.src + next * s.src_stride
                                                                : p.srow;
    }
    // The last opaque copy over the whole writable width that draws on this row hides the
    // fill and the stretches before it.
    std::size_t first = 0;
    bool pending_fill = job.fill;
    bool covered = false;
    for (std::size_t i = count; i-- > 0;) {
      const Plan& p = plans[i];
      if (p.covers_width && p.srow != nullptr) {
        first = i;
        pending_fill = false;
        covered = true;
        break;
      }
    }
    // A row whose every plan samples the source row it sampled on the row before, over a
    // fill or an opaque copy across the width (so that what the row held does not show),
    // comes out as that row did.
    bool repeats = y > top && (job.fill || covered);
    for (Plan* pp = plans; pp != end_plans; ++pp) {
      repeats = repeats && pp->srow == pp->prev_srow;
      pp->prev_srow = pp->srow;
    }
    // Streamed rows are drawn in the out line, which then still holds the row drawn
    // before (a repeated row's previous row was drawn the same way).
    const bool streamed = out_line != nullptr && (job.fill || covered);
    if (repeats) {
      if (streamed) {
        stream_row(dst_row + job.left, out_line + job.left, width);
      } else {
        const std::uint32_t* above = row - job.dst_stride;
        std::memcpy(row + job.left, above + job.left, std::size_t(width) * sizeof(std::uint32_t));
      }
      continue;
    }
    if (streamed) row = out_line;
    std::size_t i = first;
    while (i < count && plans[i].srow == nullptr) ++i;
    if (i < count && (pending_fill || plans[i].covers_width)) {
      // Plans from here on that share the first one's column map, over nothing but the
      // fill: where the map zooms in (by 8/7 or more) they are drawn once per source
      // column, into the source line, which is then stretched into the row.
      const Plan& head = plans[i];
      std::size_t end = i;
      int drawn = 0;
      while (end < count && (plans[end].srow == nullptr || plans[end].map == head.map)) {
        drawn += plans[end].srow != nullptr;
        ++end;
      }
      const int span = head.contiguous ? 0 : head.highest_col - head.lowest_col + 1;
      // Near 1:1 the plans' runs are drawn like copies already: the source line would
      // only add a pass.
      const bool zooms_in = std::int64_t(span) * 8 <= std::int64_t(head.n) * 7;
      if (drawn >= 2 && !head.contiguous && zooms_in) {
        std::uint32_t* line = source_line;
        bool over_fill = pending_fill;
        Plan q;
        q.x0 = head.lowest_col;
        q.n = span;
        q.contiguous = true;
        q.first_col = head.lowest_col;
        Stack st;
        const std::size_t stack_at = find_stack(plans, i, end, st);
        for (std::size_t k = i; k < stack_at; ++k) {
          Plan& p = plans[k];
          if (p.srow == nullptr) continue;
          q.s = p.s;
          if (over_fill) {
            draw_plan(q, line, p.srow, p.ahead, OverFill{job.fill_pixel});
            over_fill = false;
          } else {
            draw_plan(q, line, p.srow, p.ahead, InPlace{});
          }
        }
        if (stack_at < end) {
          if (over_fill) {
            draw_stack(q, st, line, OverFill{job.fill_pixel}, stack_work);
          } else {
            draw_stack(q, st, line, InPlace{}, stack_work);
          }
        }
#if HWY_TARGET == HWY_SCALAR
        Plan stretch_out = head;
        stretch_out.line_source = nullptr;
        draw_segment(stretch_out, row, line, line, CopyOp{}, InPlace{});
#else
        stretch_line(head, row, line);
#endif
        // The one-lane tier gathered into the head's line: it no longer holds its row.
        plans[i].line_source = nullptr;
        if (pending_fill) {
          fill_row(row + job.left, head.x0 - job.left, job.fill_pixel);
          fill_row(row + head.x0 + head.n, job.right - (head.x0 + head.n), job.fill_pixel);
          pending_fill = false;
        }
        i = end;
      }
    }
    Stack st;
    const std::size_t stack_at = find_stack(plans, i, count, st);
    for (; i < stack_at; ++i) {
      Plan& p = plans[i];
      const std::uint32_t* srow = p.srow;
      if (srow == nullptr) continue;
      // The source row that this stretch reads next, fetched while this one is drawn.
      const std::uint32_t* ahead = p.ahead;
      if (pending_fill) {
        // The first stretch on the row draws over the fill colour; the fill itself covers
        // only the columns beside it.
        fill_row(row + job.left, p.x0 - job.left, job.fill_pixel);
        fill_row(row + p.x0 + p.n, job.right - (p.x0 + p.n), job.fill_pixel);
        draw_plan(p, row, srow, ahead, OverFill{job.fill_pixel});
        pending_fill = false;
      } else {
        draw_plan(p, row, srow, ahead, InPlace{});
      }
    }
    if (stack_at < count) {
      const Plan& p = plans[stack_at];
      if (pending_fill) {
        fill_row(row + job.left, p.x0 - job.left, job.fill_pixel);
        fill_row(row + p.x0 + p.n, job.right - (p.x0 + p.n), job.fill_pixel);
        draw_stack(p, st, row, OverFill{job.fill_pixel}, stack_work);
        pending_fill = false;
      } else {
        draw_stack(p, st, row, InPlace{}, stack_work);
      }
    }
    if (pending_fill) fill_row(row + job.left, job.right - job.left, job.fill_pixel);
    if (streamed) stream_row(dst_row + job.left, out_line + job.left, width);
  }
}

void DrawBand(void* context, int band, int worker) {
  const Bands& b = *static_cast<const Bands*>(context);
  const std::int64_t rows = b.bottom - b.top;
  const int top = b.top + int(rows * band / b.bands);
  const int bottom = b.top + int(rows * (band + 1) / b.bands);
  if (top >= bottom) return;
  Plan* plans = b.worker_plans + std::size_t(worker) * b.count;
  std::uint32_t* lines = b.lines + std::size_t(worker) * b.line_stride;
  for (std::size_t k = 0; k < b.count; ++k) {
    plans[k] = b.plans[k];
    if (!plans[k].contiguous) plans[k].line = lines + plans[k].line_at;
  }
  std::uint32_t* out_line =
      b.out_lines != nullptr ? b.out_lines + std::size_t(worker) * b.out_stride : nullptr;
  draw_rows(*b.job, plans, b.count, top, bottom,
            b.source_lines + std::size_t(worker) * b.source_stride, out_line,
            b.stack_work + std::size_t(worker) * b.stack_stride);
  if (out_line != nullptr) hwy::FlushStream();
}


void RunJob(const Job& job, BandPool* pool, std::int64_t banded_pixels,
            std::int64_t streamed_pixels) {
  if (job.left >= job.right || job.top >= job.bottom) return;
  Scratch& sc = scratch();
  sc.ints.clear();
  sc.plans.clear();
  for (int k = 0; k < job.stretch_count; ++k) {
    const Stretch& s = job.stretches[k];
    const bool constant_alpha = !s.keyed && !s.source_alpha;
    if (constant_alpha && s.alpha <= 0) continue;  // leaves the destination as it is
    Plan p;
    if (!plan_stretch(job, s, p, sc.ints)) continue;
    p.covers_width =
        constant_alpha && s.alpha >= 255 && p.x0 <= job.left && p.x0 + p.n >= job.right;
    sc.plans.push_back(p);
  }
  // Offsets become pointers now that the scratch has stopped growing.
  const std::int32_t* ints = sc.ints.data();
  std::size_t line_total = 0;
  for (Plan& p : sc.plans) {
    if (p.contiguous) continue;
    p.cols = ints + p.cols_at;
    p.rel = ints + p.rel_at;
    p.base = ints + p.base_at;
    p.kind = ints + p.kind_at;
    p.line_at = line_total;
    if (HWY_TARGET == HWY_SCALAR && !p.direct_runs) line_total += std::size_t(p.n);
  }
  // Plans whose columns sample the same source columns: same destination and source
  // columns, mirroring and source width give the same column map.
  std::size_t source_width = 0;
  for (std::size_t i = 0; i < sc.plans.size(); ++i) {
    Plan& p = sc.plans[i];
    p.map = i;
    if (p.contiguous) continue;
    const Stretch& s = *p.s;
    for (std::size_t j = 0; j < i; ++j) {
      const Plan& q = sc.plans[j];
      const Stretch& t = *q.s;
      if (!q.contiguous && q.x0 == p.x0 && q.n == p.n && t.dx == s.dx && t.dw == s.dw &&
          t.sx == s.sx && t.sw == s.sw && t.mirror_x == s.mirror_x &&
          t.src_width == s.src_width) {
        p.map = q.map;
        source_width = std::max(source_width, std::size_t(s.src_width));
        break;
      }
    }
  }

  int top = job.top, bottom = job.bottom;
  if (!job.fill) {
    if (sc.plans.empty()) return;
    top = bottom;
    int lowest = job.top;
    for (const Plan& p : sc.plans) {
      top = std::min(top, p.y0);
      lowest = std::max(lowest, p.y1);
    }
    bottom = lowest;
  }
  if (top >= bottom) return;

  // Large jobs are drawn in bands on every thread of the pool; each band is as tall as
  // the threads' count allows with a few bands each, so that a thread held up elsewhere
  // leaves its share to the others.
  const std::int64_t rows = bottom - top;
  const std::int64_t pixels = rows * std::int64_t(job.right - job.left);
  const int threads = pool != nullptr && pixels > banded_pixels ? pool->threads() : 1;
  Bands b;
  b.job = &job;
  b.plans = sc.plans.data();
  b.count = sc.plans.size();
  b.top = top;
  b.bottom = bottom;
  b.bands = threads > 1 ? int(std::min<std::int64_t>(rows, 4 * threads)) : 1;
  b.line_stride = whole_lines(line_total);
  b.source_stride = whole_lines(source_width);
  const std::size_t workers = std::size_t(threads);
  if (sc.band_plans.size() < workers * b.count) sc.band_plans.resize(workers * b.count);
  if (sc.lines.size() < workers * b.line_stride) sc.lines.resize(workers * b.line_stride);
  // Lines drawn in cache start on a cache line, so that whole vectors of them are never
  // split across two (16 pixels spare for that).
  if (sc.source_line.size() < workers * b.source_stride + 16)
    sc.source_line.resize(workers * b.source_stride + 16);
  // A destination far larger than what stays in cache is written with streaming stores:
  // its lines would be read from memory only to be overwritten, and leave the cache
  // before anything reads them back.
  const bool stream = pixels > streamed_pixels;
  b.out_stride = stream ? whole_lines(std::size_t(job.right)) : 0;
  if (stream && sc.out_lines.size() < workers * b.out_stride + 16)
    sc.out_lines.resize(workers * b.out_stride + 16);
  // Stacks of plans need a vector of coverage per vector and an index per vector.
  b.stack_stride = 2 * whole_lines(std::max(std::size_t(job.right), source_width));
  if (sc.stack_work.size() < workers * b.stack_stride + 16)
    sc.stack_work.resize(workers * b.stack_stride + 16);
  b.stack_work = on_cache_line(sc.stack_work.data());
  b.worker_plans = sc.band_plans.data();
  b.lines = sc.lines.data();
  b.source_lines = on_cache_line(sc.source_line.data());
  b.out_lines = stream ? on_cache_line(sc.out_lines.data()) : nullptr;
  if (b.bands > 1) {
    common::banded_jobs.fetch_add(1, std::memory_order_relaxed);
    pool->run(b.bands, &DrawBand, &b);
  } else {
    DrawBand(&b, 0, 0);
  }
}

std::int64_t CurrentTier() { return HWY_TARGET; }

}  // namespace HWY_NAMESPACE
}  // namespace blit
}  // namespace zorvek
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include <memory>
#include <mutex>

namespace zorvek::blit {

HWY_EXPORT(RunJob);
HWY_EXPORT(CurrentTier);

namespace {
std::int64_t forced_tier = 0;
int thread_setting = 0;
std::int64_t banded_setting = kBandedPixels;
std::int64_t streamed_setting = kStreamedPixels;

// Made at the first large job, sized once; made again only when tests change the count.
std::unique_ptr<BandPool>& pool_holder() {
  static std::unique_ptr<BandPool> pool;
  return pool;
}

std::mutex& pool_lock() {
  static std::mutex lock;
  return lock;
}

BandPool* band_pool() {
  const std::lock_guard<std::mutex> hold(pool_lock());
  std::unique_ptr<BandPool>& pool = pool_holder();
  if (!pool) pool = std::make_unique<BandPool>(thread_count());
  return pool.get();
}
}  // namespace

void run(const Job& job) {
  const std::int64_t pixels =
      std::int64_t(job.right - job.left) * std::int64_t(job.bottom - job.top);
  BandPool* pool = pixels > banded_setting && thread_count() > 1 ? band_pool() : nullptr;
  HWY_DYNAMIC_DISPATCH(RunJob)(job, pool, banded_setting, streamed_setting);
}

void run_on_this_thread(const Job& job) { HWY_DYNAMIC_DISPATCH(RunJob)(job, nullptr, 0, streamed_setting); }

int thread_count() {
  static const int processors = BandPool::processor_count();
  return thread_setting > 0 ? thread_setting : processors;
}

void set_thread_count(int threads) {
  const std::lock_guard<std::mutex> hold(pool_lock());
  thread_setting = std::max(0, threads);
  std::unique_ptr<BandPool>& pool = pool_holder();
  if (pool && pool->threads() != thread_count()) pool.reset();
}

void set_banded_pixels(std::int64_t pixels) {
  banded_setting = pixels < 0 ? kBandedPixels : pixels;
}

std::uint64_t banded_jobs() { return common::banded_jobs.load(std::memory_order_relaxed); }

void set_streamed_pixels(std::int64_t pixels) {
  streamed_setting = pixels < 0 ? kStreamedPixels : pixels;
}

std::vector<std::int64_t> available_tiers() {
  hwy::SetSupportedTargetsForTest(0);
  const std::int64_t supported = hwy::SupportedTargets() & HWY_TARGETS;
  force_tier(forced_tier);
  std::vector<std::int64_t> tiers;
  for (std::int64_t t = supported; t != 0; t &= t - 1) tiers.push_back(t & -t);
  return tiers;
}

std::int64_t baseline_tier() { return HWY_STATIC_TARGET; }

void force_tier(std::int64_t tier) {
  forced_tier = tier;
  hwy::SetSupportedTargetsForTest(tier);
  hwy::GetChosenTarget().Update(hwy::SupportedTargets());
}

const char* tier_name() { return hwy::TargetName(HWY_DYNAMIC_DISPATCH(CurrentTier)()); }
const char* tier_name(std::int64_t tier) { return hwy::TargetName(tier); }

}  // namespace zorvek::blit
#endif  // HWY_ONCE
