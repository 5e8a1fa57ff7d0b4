// Drawing 8-bit coverage (glyphs, text masks) in the text colour: OVER with a
// solid source through the mask, as GDI draws anti-aliased text on a
// transparent background.
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QE_WIDE_BLEND 1
#endif

#include "platform/gfx/coverage_rows.h"
#include "platform/gfx/internal.h"

namespace qe::platform {
namespace {

// OVER of an opaque colour through coverage a: (c * a + d * (255 - a)) / 255
// per channel, rounded, two channels at a time.
uint32_t over(uint32_t src, uint32_t dst, uint32_t a) {
  const uint32_t ia = 255 - a;
  uint32_t rb = (src & 0xff00ffu) * a + (dst & 0xff00ffu) * ia + 0x800080u;
  rb = ((rb + ((rb >> 8) & 0xff00ffu)) >> 8) & 0xff00ffu;
  uint32_t ag = ((src >> 8) & 0xff00ffu) * a + ((dst >> 8) & 0xff00ffu) * ia + 0x800080u;
  ag = (ag + ((ag >> 8) & 0xff00ffu)) & 0xff00ff00u;
  return rb | ag;
}

#if defined(__SSE2__)
// Four pixels of OVER at once in 16-bit lanes, the same rounding as over()
// ((t + (t >> 8)) >> 8 is the high half of t * 257 for any 16-bit t); pixels
// of coverage 0 keep their stored value. Coverage byte k is pixel k's.
inline __attribute__((always_inline)) __m128i over_4(__m128i d, uint32_t cov, __m128i src, __m128i fill) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i a8 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(cov)), zero);  // a0..a3 in 16 bits
  const __m128i a16 = _mm_unpacklo_epi16(a8, a8);                            // a0 a0 a1 a1 a2 a2 a3 a3
  const __m128i a_lo = _mm_unpacklo_epi32(a16, a16), a_hi = _mm_unpackhi_epi32(a16, a16);
  const __m128i df = _mm_or_si128(d, fill);
  const __m128i s_lo = _mm_unpacklo_epi8(src, zero), s_hi = _mm_unpackhi_epi8(src, zero);
  const __m128i max = _mm_set1_epi16(255), half = _mm_set1_epi16(128), by257 = _mm_set1_epi16(257);
  auto blend = [&](__m128i s16, __m128i d16, __m128i a) {
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(s16, a), _mm_mullo_epi16(d16, _mm_sub_epi16(max, a)));
    return _mm_mulhi_epu16(_mm_add_epi16(t, half), by257);
  };
  const __m128i lo = blend(s_lo, _mm_unpacklo_epi8(df, zero), a_lo);
  const __m128i hi = blend(s_hi, _mm_unpackhi_epi8(df, zero), a_hi);
  const __m128i out = _mm_packus_epi16(lo, hi);
  const __m128i keep = _mm_cmpeq_epi32(_mm_unpacklo_epi16(a8, zero), zero);
  return _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, out));
}

// The last 1..3 pixels of a row, loaded and stored apart from the groups
// before them: a load overlapping a store just made waits for it.
inline __attribute__((always_inline)) void over_tail(uint32_t* row, const uint8_t* m, int32_t n, __m128i src,
                                                     __m128i fill) {
  uint32_t cov = m[0];
  __m128i d = _mm_cvtsi32_si128(int(row[0]));
  if (n >= 2) {
    cov |= uint32_t(m[1]) << 8;
    d = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row));
  }
  if (n == 3) {
    cov |= uint32_t(m[2]) << 16;
    d = _mm_unpacklo_epi64(d, _mm_cvtsi32_si128(int(row[2])));
  }
  if (cov == 0) return;
  const __m128i out = over_4(d, cov, src, fill);
  if (n == 1) {
    row[0] = uint32_t(_mm_cvtsi128_si32(out));
    return;
  }
  _mm_storel_epi64(reinterpret_cast<__m128i*>(row), out);
  if (n == 3) row[2] = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(out, 8)));
}
#endif

// Xrgb8888 pixels read as opaque whatever their top byte holds.
uint32_t fill_of(const Surface& d) {
  return d.format() == PixelFormat::Xrgb8888 ? 0xff000000u : 0;
}

#if defined(QE_WIDE_BLEND)
#define QE_WIDE __attribute__((target("avx2")))

// Eight pixels at a time where the processor has 256-bit integer vectors;
// per lane the same arithmetic as over_4.
struct Wide {
  __m256i zero, fill, max, half, by257, s_lo, s_hi;

  QE_WIDE Wide(uint32_t src, uint32_t fill_bits)
      : zero(_mm256_setzero_si256()), fill(_mm256_set1_epi32(int(fill_bits))), max(_mm256_set1_epi16(255)),
        half(_mm256_set1_epi16(128)), by257(_mm256_set1_epi16(257)),
        s_lo(_mm256_unpacklo_epi8(_mm256_set1_epi32(int(src)), zero)),
        s_hi(_mm256_unpackhi_epi8(_mm256_set1_epi32(int(src)), zero)) {}

  QE_WIDE inline __attribute__((always_inline)) __m256i blend(__m256i s16, __m256i d16, __m256i a) const {
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(s16, a), _mm256_mullo_epi16(d16, _mm256_sub_epi16(max, a)));
    return _mm256_mulhi_epu16(_mm256_add_epi16(t, half), by257);
  }
  // The pixels whose coverage bytes are `cov`, lowest first, over `dst`.
  QE_WIDE inline __attribute__((always_inline)) __m256i over_8(__m256i dst, uint64_t cov) const {
    const __m256i a32 = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(int64_t(cov)));  // a_k in lane k
    const __m256i a16 = _mm256_or_si256(a32, _mm256_slli_epi32(a32, 16));         // a_k twice
    const __m256i df = _mm256_or_si256(dst, fill);
    const __m256i lo = blend(s_lo, _mm256_unpacklo_epi8(df, zero), _mm256_unpacklo_epi32(a16, a16));
    const __m256i hi = blend(s_hi, _mm256_unpackhi_epi8(df, zero), _mm256_unpackhi_epi32(a16, a16));
    return _mm256_blendv_epi8(_mm256_packus_epi16(lo, hi), dst, _mm256_cmpeq_epi32(a32, zero));
  }
};

// A glyph row is mostly one group; its end is loaded and stored under a lane
// mask, apart from the groups before it. The coverage bytes after a row's end
// are read with it where the mask's memory goes on (the next row's bytes),
// then masked off.
QE_WIDE void blend_rows_8(Surface& d, const Rect& b, const Surface& mask, int32_t mx, int32_t my, uint32_t src) {
  const uint32_t fill = fill_of(d);
  const int32_t w = int32_t(b.width());
  const size_t mask_stride = mask.stride(), d_stride = d.stride();
  const uint8_t* const mask_end = mask.row(mask.height() - 1) + mask.width();
  const Wide k(src, fill);
  const int32_t whole = w & ~7, rest = w - whole;
  const uint64_t rest_bytes = rest ? ~uint64_t{0} >> (8 * (8 - rest)) : 0;
  const __m256i in = _mm256_cmpgt_epi32(_mm256_set1_epi32(rest), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  uint8_t* drow = d.row(b.top) + size_t(b.left) * 4;
  const uint8_t* m = mask.row(my) + mx;
  for (int32_t y = b.top; y < b.bottom; ++y, drow += d_stride, m += mask_stride) {
    int32_t* row = reinterpret_cast<int32_t*>(drow);
    for (int32_t x = 0; x < whole; x += 8) {
      uint64_t cov;
      std::memcpy(&cov, m + x, 8);
      if (cov == 0) continue;
      __m256i* at = reinterpret_cast<__m256i*>(row + x);
      _mm256_storeu_si256(at, k.over_8(_mm256_loadu_si256(at), cov));
    }
    if (rest == 0) continue;
    const uint8_t* t = m + whole;
    uint64_t cov = 0;
    if (t + 8 <= mask_end) {
      std::memcpy(&cov, t, 8);
      cov &= rest_bytes;
    } else {
      for (int32_t i = rest - 1; i >= 0; --i) cov = cov << 8 | t[i];
    }
    if (cov == 0) continue;
    _mm256_maskstore_epi32(row + whole, in, k.over_8(_mm256_maskload_epi32(row + whole, in), cov));
  }
}
#endif

}  // namespace

namespace gfx {

bool wide_blend_available() {
#if defined(QE_WIDE_BLEND)
  static const bool wide = __builtin_cpu_supports("avx2");
  return wide;
#else
  return false;
#endif
}

void blend_coverage_8(Surface& d, const Rect& b, const Surface& mask, int32_t mx, int32_t my, uint32_t src) {
#if defined(QE_WIDE_BLEND)
  if (wide_blend_available()) {
    blend_rows_8(d, b, mask, mx, my, src);
    return;
  }
#endif
  blend_coverage_4(d, b, mask, mx, my, src);
}

void blend_coverage_4(Surface& d, const Rect& b, const Surface& mask, int32_t mx, int32_t my, uint32_t src) {
  const uint32_t fill = fill_of(d);
  const int32_t w = int32_t(b.width());
#if defined(__SSE2__)
  const __m128i src4 = _mm_set1_epi32(int(src)), fill4 = _mm_set1_epi32(int(fill));
#endif
  for (int32_t y = b.top; y < b.bottom; ++y) {
    uint32_t* __restrict row = reinterpret_cast<uint32_t*>(d.row(y)) + b.left;
    const uint8_t* __restrict m = mask.row(my + y - b.top) + mx;
#if defined(__SSE2__)
    int32_t x = 0;
    for (uint32_t cov; x + 4 <= w; x += 4) {
      std::memcpy(&cov, m + x, 4);
      if (cov == 0) continue;
      __m128i* at = reinterpret_cast<__m128i*>(row + x);
      _mm_storeu_si128(at, over_4(_mm_loadu_si128(at), cov, src4, fill4));
    }
    if (x < w) over_tail(row + x, m + x, w - x, src4, fill4);
#else
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t a = m[x];
      if (a == 255) row[x] = src;
      else if (a) row[x] = over(src, row[x] | fill, a);
    }
#endif
  }
}

}  // namespace gfx

namespace {

// 32-bit premultiplied or opaque targets take a plain loop: glyphs are small,
// and setting up the engine costs more than their pixels.
void blend_32(Surface& d, const Rect& b, const Surface& mask, int32_t mx, int32_t my, uint32_t src) {
  if (gfx::wide_blend_available()) gfx::blend_coverage_8(d, b, mask, mx, my, src);
  else gfx::blend_coverage_4(d, b, mask, mx, my, src);
}

}  // namespace

void Canvas::draw_coverage(Point dst, const Surface& mask, const Rect& mask_rect) {
  if (mask.format() != PixelFormat::A8) return;
  gfx::CopyPlan plan;
  if (!gfx::plan_copy(to_device(dst), mask_rect, mask.bounds(), &plan)) return;
  if (clip_.bounds().intersected(plan.dst).empty()) return;

  Surface& d = *surface_;
  const PixelFormat df = d.format();
  const Rgb c = text_color_;
  pixman_image_t* mi = SurfaceAccess::image(mask);
  pixman_image_t* di = SurfaceAccess::image(d);
  pixman_image_t* solid = nullptr;
  const bool plain = df == PixelFormat::Xrgb8888 || df == PixelFormat::Argb8888Premul;
  // The engine blends the other premultiplied targets and those without alpha;
  // straight alpha and colour tables go through the row codecs.
  if (!plain && mi && di && df != PixelFormat::Argb8888 && df != PixelFormat::Index8) {
    const pixman_color_t pc{uint16_t(c.r * 257), uint16_t(c.g * 257), uint16_t(c.b * 257), 0xffff};
    solid = pixman_image_create_solid_fill(&pc);
  }
  const uint32_t src = gfx::argb_of(Rgb{c.r, c.g, c.b, 255});
  std::vector<uint32_t> buf;

  for_each_visible(plan.dst, [&](const Rect& b) {
    const int32_t w = int32_t(b.width()), h = int32_t(b.height());
    const int32_t mx = int32_t(b.left + plan.dx), my = int32_t(b.top + plan.dy);
    if (plain) {
      blend_32(d, b, mask, mx, my, src);
    } else if (solid) {
      pixman_image_composite32(PIXMAN_OP_OVER, solid, mi, di, 0, 0, mx, my, b.left, b.top, w, h);
    } else {
      buf.resize(size_t(w));
      for (int32_t y = 0; y < h; ++y) {
        const uint8_t* m = mask.row(my + y) + mx;
        gfx::load_row(d, b.left, b.top + y, w, buf.data());
        gfx::convert_alpha(buf.data(), w, df, PixelFormat::Argb8888Premul);
        for (int32_t x = 0; x < w; ++x)
          if (m[x]) buf[size_t(x)] = over(src, buf[size_t(x)], m[x]);
        gfx::convert_alpha(buf.data(), w, PixelFormat::Argb8888Premul, df);
        gfx::store_row(d, b.left, b.top + y, w, buf.data());
      }
    }
    // Text often lands on damage already marked; uniting costs more than asking.
    if (!d.damage().contains(b)) d.mark_damage(b);
  });
  if (solid) pixman_image_unref(solid);
}

Canvas::CoverageRun::CoverageRun(Canvas& canvas) : canvas_(canvas) {
  const PixelFormat df = canvas.surface_->format();
  direct_ = (df == PixelFormat::Xrgb8888 || df == PixelFormat::Argb8888Premul) && canvas.clip_.rect_count() == 1;
  if (!direct_) return;
  clip_ = canvas.clip_.bounds();
  const Rgb c = canvas.text_color_;
  src_ = gfx::argb_of(Rgb{c.r, c.g, c.b, 255});
}

void Canvas::CoverageRun::draw(Point dst, const Surface& mask) {
  if (!direct_) {
    canvas_.draw_coverage(dst, mask, mask.bounds());
    return;
  }
  if (mask.format() != PixelFormat::A8) return;
  const Point at = canvas_.to_device(dst);
  const Rect b = Rect::from_xywh(at.x, at.y, mask.width(), mask.height()).intersected(clip_);
  if (b.empty()) return;
  blend_32(*canvas_.surface_, b, mask, b.left - at.x, b.top - at.y, src_);
  drawn_ = drawn_.empty() ? b
                          : Rect{std::min(drawn_.left, b.left), std::min(drawn_.top, b.top),
                                 std::max(drawn_.right, b.right), std::max(drawn_.bottom, b.bottom)};
}

Canvas::CoverageRun::~CoverageRun() {
  Surface& d = *canvas_.surface_;
  if (!drawn_.empty() && !d.damage().contains(drawn_)) d.mark_damage(drawn_);
}

}  // namespace qe::platform
