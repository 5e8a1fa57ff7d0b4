// Canvas: clip, fills, pixels, copies, blending and scrolling. The engine does
// fills, format conversion and OVER wherever its rules are GDI's; straight
// alpha, Index8 targets and buffers it cannot address go through the row
// codecs instead.
#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QE_WIDE_FILL 1
#endif

#include "platform/gfx/coverage_rows.h"
#include "platform/gfx/internal.h"

namespace qe::platform {
namespace {

using gfx::load_row;
using gfx::store_row;

bool memory_overlaps(const Surface& a, const Surface& b) {
  const uint8_t* a0 = a.row(0);
  const uint8_t* a1 = a.row(a.height() - 1) + a.stride();
  const uint8_t* b0 = b.row(0);
  const uint8_t* b1 = b.row(b.height() - 1) + b.stride();
  return a0 < b1 && b0 < a1;
}

bool same_table(const Surface& a, const Surface& b) {
  const auto ta = a.palette(), tb = b.palette();
  return ta.size() == tb.size() && std::equal(ta.begin(), ta.end(), tb.begin());
}

// Copies w x h stored pixels between surfaces of one format. Rows go bottom-up
// when `bottom_up`, so a copy downwards within one surface reads each row
// before it is overwritten; memmove covers overlap within a row.
void copy_raw(Surface& d, Point dp, const Surface& s, Point sp, int32_t w, int32_t h,
              bool bottom_up) {
  const PixelFormat f = s.format();
  for (int32_t i = 0; i < h; ++i) {
    const int32_t k = bottom_up ? h - 1 - i : i;
    if (bits_per_pixel(f) >= 8) {
      const size_t bpp = static_cast<size_t>(bits_per_pixel(f)) / 8;
      std::memmove(d.row(dp.y + k) + size_t(dp.x) * bpp, s.row(sp.y + k) + size_t(sp.x) * bpp,
                   size_t(w) * bpp);
    } else {
      // A1 within one surface only reaches here through a separate copy.
      for (int32_t x = 0; x < w; ++x)
        gfx::write_value(f, d.row(dp.y + k), dp.x + x, gfx::read_value(f, s.row(sp.y + k), sp.x + x));
    }
  }
}

// A separate copy of part of a surface, same format and table.
std::unique_ptr<Surface> copy_of(const Surface& s, const Rect& r) {
  auto t = Surface::create(s.format(), {int32_t(r.width()), int32_t(r.height())});
  if (!t) return nullptr;
  t->set_palette(s.palette());
  copy_raw(*t, {0, 0}, s, {r.left, r.top}, int32_t(r.width()), int32_t(r.height()), false);
  return t;
}

// Part r of s as a premultiplied surface.
std::unique_ptr<Surface> premultiplied_copy(const Surface& s, const Rect& r) {
  const int32_t w = int32_t(r.width()), h = int32_t(r.height());
  auto t = Surface::create(PixelFormat::Argb8888Premul, {w, h});
  if (!t) return nullptr;
  std::vector<uint32_t> buf(static_cast<size_t>(w));
  for (int32_t y = 0; y < h; ++y) {
    load_row(s, r.left, r.top + y, w, buf.data());
    gfx::convert_alpha(buf.data(), w, s.format(), PixelFormat::Argb8888Premul);
    store_row(*t, 0, y, w, buf.data());
  }
  return t;
}

}  // namespace

namespace gfx {

bool plan_copy(Point dst, const Rect& src_rect, const Rect& src_bounds, CopyPlan* out) {
  const Rect sr = src_rect.intersected(src_bounds);
  if (sr.empty()) return false;
  const int64_t x = int64_t{dst.x} + (int64_t{sr.left} - src_rect.left);
  const int64_t y = int64_t{dst.y} + (int64_t{sr.top} - src_rect.top);
  if (x > INT32_MAX || y > INT32_MAX) return false;
  const int32_t cx = x < INT32_MIN ? INT32_MIN : int32_t(x);
  const int32_t cy = y < INT32_MIN ? INT32_MIN : int32_t(y);
  out->dst = Rect{cx, cy, sat_add(cx, int32_t(sr.width())), sat_add(cy, int32_t(sr.height()))};
  out->dx = int64_t{sr.left} - x;
  out->dy = int64_t{sr.top} - y;
  return true;
}

}  // namespace gfx

namespace {

// Replaces the source of a planned copy by `copy` of the part that will be
// read; the plan then maps onto that copy. Null when memory runs out.
std::unique_ptr<Surface> set_aside(const Surface& src, gfx::CopyPlan& plan, const Rect& clip,
                                   std::unique_ptr<Surface> (*copy)(const Surface&, const Rect&)) {
  const Rect sr = plan.dst.intersected(clip).translated(int32_t(plan.dx), int32_t(plan.dy));
  auto aside = copy(src, sr);
  if (aside) {
    plan.dx -= sr.left;
    plan.dy -= sr.top;
  }
  return aside;
}

}  // namespace

using gfx::CopyPlan;
using gfx::plan_copy;

Canvas::Canvas(Surface& target) : surface_(&target), clip_(target.bounds()) {}

void Canvas::set_clip(const Rect& device) { clip_.set(device.intersected(surface_->bounds())); }

void Canvas::set_clip(const Region& device) {
  clip_ = device;
  clip_.intersect(surface_->bounds());
}

void Canvas::reset_clip() { clip_.set(surface_->bounds()); }

uint32_t Canvas::pixel_value(Color c) const {
  if (c.index >= 0) {
    if (surface_->format() == PixelFormat::Index8) return uint32_t(c.index);
    const size_t i = size_t(c.index);
    return surface_->encode(i < palette_.size() ? palette_[i] : Rgb{0, 0, 0, 255});
  }
  return surface_->encode(c.rgb);
}

namespace {

// Frame lines are most fills; the engine spends more per row on them than
// their pixels cost, so 32-bit fills this narrow or low are plain stores.
constexpr int32_t kNarrowFill = 4;

void fill_narrow(Surface& s, const Rect& b, uint32_t v) {
  const size_t stride = s.stride(), n = size_t(b.width());
  uint8_t* row = s.row(b.top) + size_t(b.left) * 4;
  for (int32_t y = b.top; y < b.bottom; ++y, row += stride)
    for (size_t i = 0; i < n; ++i) std::memcpy(row + i * 4, &v, 4);
}

// Rows this wide are filled by the processor's string store, which writes
// whole cache lines without reading them first; narrower ones go faster
// through the engine.
constexpr int32_t kWideFill = 512;

bool fill_wide(Surface& s, const Rect& b, uint32_t v) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  const size_t stride = s.stride(), n = size_t(b.width());
  uint8_t* row = s.row(b.top) + size_t(b.left) * 4;
  for (int32_t y = b.top; y < b.bottom; ++y, row += stride) {
    void* at = row;
    size_t count = n;
    asm volatile("rep stosl" : "+D"(at), "+c"(count) : "a"(v) : "memory");
  }
  return true;
#else
  (void)s, (void)b, (void)v;
  return false;
#endif
}

#if defined(QE_WIDE_FILL)
// Rows between the narrow and the wide ones (most object faces) with 256-bit
// stores: the engine stores 128 bits at a time and sets up each call. A row's
// last group overlaps the one before; it writes the same value.
__attribute__((target("avx2"))) void fill_rows_8(Surface& s, const Rect& b, uint32_t v) {
  const size_t stride = s.stride(), n = size_t(b.width());
  const __m256i v8 = _mm256_set1_epi32(int(v));
  uint8_t* row = s.row(b.top) + size_t(b.left) * 4;
  for (int32_t y = b.top; y < b.bottom; ++y, row += stride) {
    uint32_t* p = reinterpret_cast<uint32_t*>(row);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), v8);
    if (i < n) _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + n - 8), v8);
  }
}
#endif

// Rows of at least 8 pixels; false where the processor lacks 256-bit vectors.
bool fill_middle(Surface& s, const Rect& b, uint32_t v) {
#if defined(QE_WIDE_FILL)
  if (b.width() < 8 || !gfx::wide_blend_available()) return false;
  fill_rows_8(s, b, v);
  return true;
#else
  (void)s, (void)b, (void)v;
  return false;
#endif
}

}  // namespace

void Canvas::fill_rect(const Rect& r, Color c) {
  const uint32_t v = pixel_value(c);
  Surface& s = *surface_;
  pixman_image_t* img = SurfaceAccess::image(s);
  const int bpp = bits_per_pixel(s.format());
  for_each_visible(to_device(r), [&](const Rect& b) {
    const int32_t w = int32_t(b.width()), h = int32_t(b.height());
    if (bpp == 32 && w >= kWideFill && h > kNarrowFill && fill_wide(s, b, v)) {
      // filled
    } else if (bpp == 32 && fill_middle(s, b, v)) {
      // filled (rows of eight and more, frame lines among them)
    } else if (bpp == 32 && (w <= kNarrowFill || h <= kNarrowFill)) {
      fill_narrow(s, b, v);
    } else if (!(img && (bpp == 8 || bpp == 16 || bpp == 32) &&
                 pixman_fill(reinterpret_cast<uint32_t*>(s.row(0)), int(s.stride() / 4), bpp, b.left, b.top, w, h,
                             v))) {
      gfx::fill_row(s, b.left, b.top, w, v);
      if (!gfx::repeat_first_row(s, b))
        for (int32_t y = b.top + 1; y < b.bottom; ++y) gfx::fill_row(s, b.left, y, w, v);
    }
    s.mark_damage(b);
  });
}

void Canvas::set_pixel(Point p, Color c) {
  const Point d = to_device(p);
  if (!clip_.contains(d)) return;
  surface_->set_pixel(d, pixel_value(c));
  surface_->mark_damage(Rect{d.x, d.y, d.x + 1, d.y + 1});
}

void Canvas::fill_spans(std::span<const RowSpan> spans, Color c) {
  const uint32_t v = pixel_value(c);
  Rect bounds{};
  auto fill = [&](const Rect& r) {
    gfx::fill_row(*surface_, r.left, r.top, int32_t(r.width()), v);
    bounds = bounds.empty() ? r : Rect{std::min(bounds.left, r.left), std::min(bounds.top, r.top),
                                       std::max(bounds.right, r.right), std::max(bounds.bottom, r.bottom)};
  };
  // Glyph spans are a few pixels long: a one-rectangle clip is cut directly.
  const bool one_rect = clip_.rect_count() == 1;
  const Rect clip_box = clip_.bounds();
  for (const RowSpan& sp : spans) {
    const Point a = to_device(Point{sp.x0, sp.y}), b = to_device(Point{sp.x1, sp.y});
    const Rect row{a.x, a.y, b.x, sat_add(a.y, 1)};
    if (!one_rect) {
      for_each_visible(row, fill);
    } else if (const Rect r = clip_box.intersected(row); !r.empty()) {
      fill(r);
    }
  }
  if (!bounds.empty()) surface_->mark_damage(bounds);
}

std::optional<Rgb> Canvas::get_pixel(Point p) const {
  const Point d = to_device(p);
  if (!clip_.contains(d)) return std::nullopt;
  return surface_->decode(surface_->pixel(d));
}

void Canvas::write_span(int32_t y, int32_t x0, int32_t x1, uint32_t value, Rop2 op) {
  if (x1 <= x0) return;
  for_each_visible(Rect{x0, y, x1, sat_add(y, 1)}, [&](const Rect& b) {
    gfx::rop_row(*surface_, b.left, y, int32_t(b.width()), value, op);
  });
}

void Canvas::blit(Point dst, const Surface& src, const Rect& src_rect) {
  blit_device(to_device(dst), src, src_rect);
}

void Canvas::blit_device(Point dst, const Surface& src, const Rect& src_rect) {
  CopyPlan plan;
  if (!plan_copy(dst, src_rect, src.bounds(), &plan)) return;
  if (clip_.bounds().intersected(plan.dst).empty()) return;

  // A source sharing memory with the target is copied aside first.
  std::unique_ptr<Surface> aside;
  const Surface* from = &src;
  if (memory_overlaps(src, *surface_)) {
    aside = set_aside(src, plan, clip_.bounds(), copy_of);
    if (!aside) return;
    from = aside.get();
  }

  Surface& d = *surface_;
  const PixelFormat sf = from->format(), df = d.format();
  const bool raw = sf == df && (sf != PixelFormat::Index8 || same_table(*from, d)) &&
                   bits_per_pixel(sf) >= 8;
  pixman_image_t* si = SurfaceAccess::image(*from);
  pixman_image_t* di = SurfaceAccess::image(d);
  const bool engine = si && di && df != PixelFormat::Index8 && !gfx::alpha_conversion_needed(sf, df);
  const bool convert = gfx::alpha_conversion_needed(sf, df);
  std::vector<uint32_t> buf;

  for_each_visible(plan.dst, [&](const Rect& b) {
    const int32_t w = int32_t(b.width()), h = int32_t(b.height());
    const int32_t sx = int32_t(b.left + plan.dx), sy = int32_t(b.top + plan.dy);
    if (raw) {
      copy_raw(d, {b.left, b.top}, *from, {sx, sy}, w, h, false);
    } else if (engine) {
      pixman_image_composite32(PIXMAN_OP_SRC, si, nullptr, di, sx, sy, 0, 0, b.left, b.top, w, h);
    } else {
      buf.resize(size_t(w));
      for (int32_t y = 0; y < h; ++y) {
        load_row(*from, sx, sy + y, w, buf.data());
        if (convert) gfx::convert_alpha(buf.data(), w, sf, df);
        store_row(d, b.left, b.top + y, w, buf.data());
      }
    }
    d.mark_damage(b);
  });
}

void Canvas::alpha_blend(Point dst, const Surface& src, const Rect& src_rect,
                         uint8_t constant_alpha) {
  alpha_blend_device(to_device(dst), src, src_rect, constant_alpha);
}

void Canvas::alpha_blend_device(Point dst, const Surface& src, const Rect& src_rect,
                                uint8_t constant_alpha) {
  if (constant_alpha == 0) return;
  CopyPlan plan;
  if (!plan_copy(dst, src_rect, src.bounds(), &plan)) return;
  if (clip_.bounds().intersected(plan.dst).empty()) return;

  // The engine composites premultiplied colours only; straight sources, sources
  // it cannot address and sources sharing the target's memory become a
  // premultiplied copy.
  std::unique_ptr<Surface> aside;
  const Surface* from = &src;
  if (src.format() == PixelFormat::Argb8888 || !SurfaceAccess::image(src) ||
      memory_overlaps(src, *surface_)) {
    aside = set_aside(src, plan, clip_.bounds(), premultiplied_copy);
    if (!aside) return;
    from = aside.get();
  }

  pixman_image_t* mask = nullptr;
  if (constant_alpha < 255) {
    const pixman_color_t c{0, 0, 0, uint16_t(constant_alpha * 257)};
    mask = pixman_image_create_solid_fill(&c);
    if (!mask) return;
  }

  Surface& d = *surface_;
  pixman_image_t* si = SurfaceAccess::image(*from);
  pixman_image_t* di = SurfaceAccess::image(d);
  const PixelFormat df = d.format();
  const bool engine = di && df != PixelFormat::Argb8888 && df != PixelFormat::Index8;
  std::vector<uint32_t> buf;

  for_each_visible(plan.dst, [&](const Rect& b) {
    const int32_t w = int32_t(b.width()), h = int32_t(b.height());
    const int32_t sx = int32_t(b.left + plan.dx), sy = int32_t(b.top + plan.dy);
    if (engine) {
      pixman_image_composite32(PIXMAN_OP_OVER, si, mask, di, sx, sy, 0, 0, b.left, b.top, w, h);
    } else {
      // Blend into a premultiplied copy of the target rows, then store back.
      auto t = premultiplied_copy(d, b);
      if (!t) return;
      pixman_image_composite32(PIXMAN_OP_OVER, si, mask, SurfaceAccess::image(*t), sx, sy, 0, 0,
                               0, 0, w, h);
      buf.resize(size_t(w));
      for (int32_t y = 0; y < h; ++y) {
        load_row(*t, 0, y, w, buf.data());
        gfx::convert_alpha(buf.data(), w, PixelFormat::Argb8888Premul, df);
        store_row(d, b.left, b.top + y, w, buf.data());
      }
    }
    d.mark_damage(b);
  });
  if (mask) pixman_image_unref(mask);
}

Region Canvas::scroll(const Rect& area, int32_t dx, int32_t dy) {
  Region visible(clip_);
  visible.intersect(to_device(area));
  // A distance beyond the surface moves nothing (and keeps -dx, -dy defined).
  const bool far = dx <= -kMaxSurfaceSide || dx >= kMaxSurfaceSide || dy <= -kMaxSurfaceSide ||
                   dy >= kMaxSurfaceSide;
  Region moved;
  if (!far) {
    moved = visible;
    moved.translate(dx, dy);
    moved.intersect(visible);
  }

  Surface& s = *surface_;
  if (!moved.empty()) {
    if (moved.rect_count() == 1 && bits_per_pixel(s.format()) >= 8) {
      // One rectangle: move in place, rows in the order that reads each row
      // before it is overwritten.
      const Rect b = moved.bounds();
      copy_raw(s, {b.left, b.top}, s, {b.left - dx, b.top - dy}, int32_t(b.width()),
               int32_t(b.height()), dy > 0);
    } else {
      // Several rectangles may feed each other: read all sources first.
      Region sources(moved);
      sources.translate(-dx, -dy);
      const Rect sb = sources.bounds();
      auto aside = copy_of(s, sb);
      if (aside) {
        for (const Rect& b : moved.rects())
          copy_raw(s, {b.left, b.top}, *aside, {b.left - dx - sb.left, b.top - dy - sb.top},
                   int32_t(b.width()), int32_t(b.height()), false);
      } else {
        moved.clear();  // nothing moved: all of it needs repainting
      }
    }
    s.mark_damage(moved);
  }

  Region uncovered(visible);
  uncovered.subtract(moved);
  uncovered.translate(-origin_.x, -origin_.y);
  return uncovered;
}

}  // namespace qe::platform
