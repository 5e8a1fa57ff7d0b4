// Surfaces: pixel memory plus, where the engine can address it (rows 4-byte
// aligned), an engine image over the same memory for fills and composition.
#include <cstdlib>
#include <cstring>

#include "platform/gfx/internal.h"

namespace qe::platform {

// The colour table of an Index8 surface, the engine's copy of it, and a small
// cache for the nearest-colour search of writes.
struct Surface::IndexTable {
  std::array<Rgb, 256> colors{};
  pixman_indexed_t engine{};
  static constexpr size_t kCacheSize = 1024;
  std::array<uint32_t, kCacheSize> cache_key{};  // colour | 1 << 24 marks a used slot
  std::array<uint8_t, kCacheSize> cache_index{};

  IndexTable() {
    for (auto& c : colors) c = Rgb{0, 0, 0, 255};
    sync();
  }
  void sync() {
    engine.color = 1;
    for (size_t i = 0; i < 256; ++i) engine.rgba[i] = gfx::argb_of(colors[i]) | 0xff000000u;
    cache_key.fill(0);
  }
  uint8_t nearest(uint32_t argb) {
    const uint32_t rgb = argb & 0xffffffu;
    const size_t slot = ((rgb * 2654435761u) >> 22) & (kCacheSize - 1);
    if (cache_key[slot] == (rgb | 1u << 24)) return cache_index[slot];
    const int r = int(rgb >> 16), g = int((rgb >> 8) & 0xff), b = int(rgb & 0xff);
    int best = 0;
    int best_d = INT32_MAX;
    for (int i = 0; i < 256 && best_d > 0; ++i) {
      const int dr = colors[i].r - r, dg = colors[i].g - g, db = colors[i].b - b;
      const int d = dr * dr + dg * dg + db * db;
      if (d < best_d) best_d = d, best = i;  // the first of equal entries wins
    }
    cache_key[slot] = rgb | 1u << 24;
    cache_index[slot] = uint8_t(best);
    return uint8_t(best);
  }
};

int bits_per_pixel(PixelFormat f) {
  switch (f) {
    case PixelFormat::Xrgb8888:
    case PixelFormat::Argb8888:
    case PixelFormat::Argb8888Premul: return 32;
    case PixelFormat::Rgb888: return 24;
    case PixelFormat::Rgb565:
    case PixelFormat::Xrgb1555: return 16;
    case PixelFormat::Index8:
    case PixelFormat::A8: return 8;
    case PixelFormat::A1: return 1;
  }
  return 32;
}

bool has_alpha(PixelFormat f) {
  return f == PixelFormat::Argb8888 || f == PixelFormat::Argb8888Premul || f == PixelFormat::A8 ||
         f == PixelFormat::A1;
}

namespace {

bool size_ok(Size s) {
  return s.w >= 1 && s.h >= 1 && s.w <= kMaxSurfaceSide && s.h <= kMaxSurfaceSide;
}

size_t row_bytes(PixelFormat f, int32_t w) {
  return (static_cast<size_t>(w) * static_cast<size_t>(bits_per_pixel(f)) + 7) / 8;
}

}  // namespace

Surface::Surface(PixelFormat f, Size s, uint8_t* pixels, size_t stride)
    : format_(f), size_(s), pixels_(pixels), stride_(stride) {
  if (f == PixelFormat::Index8) table_ = std::make_unique<IndexTable>();
  const bool addressable = reinterpret_cast<uintptr_t>(pixels) % 4 == 0 && stride % 4 == 0 &&
                           stride <= static_cast<size_t>(INT32_MAX);
  if (addressable) {
    image_ = pixman_image_create_bits_no_clear(gfx::pixman_format(f), s.w, s.h,
                                               reinterpret_cast<uint32_t*>(pixels), int(stride));
    if (image_ && table_) pixman_image_set_indexed(image_, &table_->engine);
  }
}

Surface::~Surface() {
  if (image_) pixman_image_unref(image_);
  std::free(owned_);
}

std::unique_ptr<Surface> Surface::create(PixelFormat f, Size s) {
  if (!size_ok(s)) return nullptr;
  const size_t stride = (row_bytes(f, s.w) + 3) & ~size_t{3};
  void* mem = std::calloc(static_cast<size_t>(s.h), stride);
  if (!mem) return nullptr;
  std::unique_ptr<Surface> surface(new (std::nothrow) Surface(f, s, static_cast<uint8_t*>(mem), stride));
  if (!surface) {
    std::free(mem);
    return nullptr;
  }
  surface->owned_ = mem;
  return surface;
}

std::unique_ptr<Surface> Surface::wrap(PixelFormat f, Size s, void* pixels, size_t stride,
                                       size_t buffer_bytes) {
  if (!size_ok(s) || !pixels) return nullptr;
  const size_t row = row_bytes(f, s.w);
  if (stride < row) return nullptr;
  // (h - 1) full strides plus one row must fit.
  size_t span = 0;
  if (__builtin_mul_overflow(static_cast<size_t>(s.h) - 1, stride, &span) ||
      __builtin_add_overflow(span, row, &span) || span > buffer_bytes)
    return nullptr;
  return std::unique_ptr<Surface>(new (std::nothrow) Surface(f, s, static_cast<uint8_t*>(pixels), stride));
}

uint32_t Surface::pixel(Point p) const {
  if (!bounds().contains(p)) return 0;
  return gfx::read_value(format_, row(p.y), p.x);
}

void Surface::set_pixel(Point p, uint32_t value) {
  if (!bounds().contains(p)) return;
  gfx::write_value(format_, row(p.y), p.x, value);
}

Rgb Surface::decode(uint32_t value) const {
  if (table_) return table_->colors[value & 0xff];
  return gfx::rgb_of(gfx::decode_direct(format_, value));
}

uint32_t Surface::encode(Rgb c) const {
  if (table_) return table_->nearest(gfx::argb_of(c));
  return gfx::encode_direct(format_, gfx::argb_of(c));
}

uint32_t SurfaceAccess::nearest_index(const Surface& s, uint32_t argb) {
  return s.table_ ? s.table_->nearest(argb) : 0;
}

std::span<const Rgb> Surface::palette() const {
  if (!table_) return {};
  return table_->colors;
}

void Surface::set_palette(std::span<const Rgb> colors) {
  if (!table_) return;
  const size_t n = colors.size() < 256 ? colors.size() : 256;
  for (size_t i = 0; i < n; ++i) table_->colors[i] = Rgb{colors[i].r, colors[i].g, colors[i].b, 255};
  table_->sync();
}

void Surface::mark_damage(const Rect& r) { damage_.unite(r.intersected(bounds())); }

void Surface::mark_damage(const Region& r) {
  Region cut(r);
  cut.intersect(bounds());
  damage_.unite(cut);
}

Region Surface::take_damage() {
  Region out(std::move(damage_));
  damage_.clear();
  return out;
}

}  // namespace qe::platform
