// Device-independent bitmaps in and out of a Canvas. A DIB is checked against
// its buffer before any row is touched; the visible part is decoded into a
// temporary surface and drawn with blit, so clipping and conversion are those
// of every other copy.
#include <bit>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/gfx/internal.h"

namespace qe::platform {

size_t dib_row_bytes(int32_t width, int bit_count) {
  if (width < 1 || width > kMaxSurfaceSide) return 0;
  switch (bit_count) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return 0;
  }
  return (static_cast<size_t>(width) * static_cast<size_t>(bit_count) + 31) / 32 * 4;
}

namespace {

// One colour channel of a bit-field pixel.
struct Field {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
};

Field field_of(uint32_t mask) {
  if (!mask) return {};
  const int shift = std::countr_zero(mask);
  return {mask, shift, int(std::bit_width(mask >> shift))};
}

// A field value widened to 8 bits by repeating its bits (5-bit 31 -> 255).
uint32_t widen(uint32_t v, int bits) {
  if (bits <= 0) return 0;
  if (bits >= 8) return v >> (bits - 8);
  uint32_t r = 0;
  int n = 0;
  while (n < 8) {
    r = (r << bits) | v;
    n += bits;
  }
  return (r >> (n - 8)) & 0xff;
}

// An 8-bit channel narrowed (top bits kept) or widened to a field.
uint32_t narrow(uint32_t c, int bits) {
  if (bits <= 0) return 0;
  if (bits <= 8) return c >> (8 - bits);
  uint64_t r = c;
  int n = 8;
  while (n < bits) {
    r = (r << 8) | c;
    n += 8;
  }
  return uint32_t(r >> (n - bits));
}

struct Layout {
  size_t row_bytes = 0;
  int32_t rows = 0;
  Field r, g, b;
  int colors = 0;  // table entries for 1/4/8 bits
};

bool check(const Dib& d, const void* bits, size_t size, Layout* out) {
  if (!bits) return false;
  out->row_bytes = dib_row_bytes(d.width, d.bit_count);
  if (!out->row_bytes || d.height == 0 || d.height == INT32_MIN) return false;
  out->rows = d.rows();
  if (out->rows > kMaxSurfaceSide) return false;
  if (out->row_bytes * static_cast<size_t>(out->rows) > size) return false;
  if (d.compression == DibCompression::BitFields) {
    if (d.bit_count != 16 && d.bit_count != 32) return false;
    out->r = field_of(d.red_mask);
    out->g = field_of(d.green_mask);
    out->b = field_of(d.blue_mask);
  } else if (d.bit_count == 16) {
    out->r = field_of(0x7c00), out->g = field_of(0x3e0), out->b = field_of(0x1f);
  } else {
    out->r = field_of(0xff0000), out->g = field_of(0xff00), out->b = field_of(0xff);
  }
  if (d.bit_count <= 8) {
    const int full = 1 << d.bit_count;
    out->colors = d.color_count == 0 || d.color_count > full ? full : d.color_count;
  }
  return true;
}

// Storage of top-down image row i.
const uint8_t* dib_row(const Dib& d, const Layout& l, const void* bits, int32_t i) {
  const int32_t k = d.top_down() ? i : l.rows - 1 - i;
  return static_cast<const uint8_t*>(bits) + static_cast<size_t>(k) * l.row_bytes;
}
uint8_t* dib_row(const Dib& d, const Layout& l, void* bits, int32_t i) {
  const int32_t k = d.top_down() ? i : l.rows - 1 - i;
  return static_cast<uint8_t*>(bits) + static_cast<size_t>(k) * l.row_bytes;
}

uint32_t le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

PixelFormat decode_format(const Dib& d) {
  if (d.bit_count <= 8) return PixelFormat::Index8;
  if (d.bit_count == 24) return PixelFormat::Rgb888;
  if (d.bit_count == 32 && d.alpha == DibAlpha::Straight) return PixelFormat::Argb8888;
  if (d.bit_count == 32 && d.alpha == DibAlpha::Premultiplied) return PixelFormat::Argb8888Premul;
  return PixelFormat::Xrgb8888;
}

// Decodes image rectangle r of a checked DIB into a new surface.
std::unique_ptr<Surface> decode(const Dib& d, const Layout& l, const void* bits, const Rect& r) {
  const int32_t w = int32_t(r.width()), h = int32_t(r.height());
  auto s = Surface::create(decode_format(d), {w, h});
  if (!s) return nullptr;
  if (d.bit_count <= 8) {
    std::array<Rgb, 256> table{};
    for (auto& c : table) c = Rgb{0, 0, 0, 255};
    for (int i = 0; i < l.colors; ++i) table[size_t(i)] = d.colors[size_t(i)];
    s->set_palette(table);
  }
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* p = dib_row(d, l, bits, r.top + y);
    uint8_t* out = s->row(y);
    for (int32_t i = 0; i < w; ++i) {
      const int32_t x = r.left + i;
      switch (d.bit_count) {
        case 1: out[i] = (p[x >> 3] >> (7 - (x & 7))) & 1; break;
        case 4: out[i] = (p[x >> 1] >> ((x & 1) ? 0 : 4)) & 15; break;
        case 8: out[i] = p[x]; break;
        case 24: std::memcpy(out + size_t(i) * 3, p + size_t(x) * 3, 3); break;
        default: {
          const uint32_t v = d.bit_count == 16 ? uint32_t{p[size_t(x) * 2]} | uint32_t{p[size_t(x) * 2 + 1]} << 8
                                               : le32(p + size_t(x) * 4);
          uint32_t c = widen((v & l.r.mask) >> l.r.shift, l.r.bits) << 16 |
                       widen((v & l.g.mask) >> l.g.shift, l.g.bits) << 8 |
                       widen((v & l.b.mask) >> l.b.shift, l.b.bits);
          c |= (d.bit_count == 32 && d.alpha != DibAlpha::None) ? (v & 0xff000000u) : 0xff000000u;
          std::memcpy(out + size_t(i) * 4, &c, 4);
        }
      }
    }
  }
  return s;
}

// The fixed tables used when an area has more colours than a DIB table holds.
std::vector<Rgb> fixed_table(int bits) {
  std::vector<Rgb> t;
  if (bits == 1) {
    t = {{0, 0, 0, 255}, {255, 255, 255, 255}};
  } else if (bits == 4) {
    t = {{0, 0, 0, 255},       {128, 0, 0, 255},   {0, 128, 0, 255},   {128, 128, 0, 255},
         {0, 0, 128, 255},     {128, 0, 128, 255}, {0, 128, 128, 255}, {192, 192, 192, 255},
         {128, 128, 128, 255}, {255, 0, 0, 255},   {0, 255, 0, 255},   {255, 255, 0, 255},
         {0, 0, 255, 255},     {255, 0, 255, 255}, {0, 255, 255, 255}, {255, 255, 255, 255}};
  } else {
    for (uint32_t i = 0; i < 256; ++i)  // 3-3-2 with the bits repeated
      t.push_back(Rgb{uint8_t(widen(i >> 5, 3)), uint8_t(widen((i >> 2) & 7, 3)),
                      uint8_t(widen(i & 3, 2)), 255});
  }
  return t;
}

}  // namespace

bool Canvas::put_dib(Point dst, const Dib& dib, const void* bits, size_t bits_size,
                     const Rect& src_rect) {
  Layout l;
  if (!check(dib, bits, bits_size, &l)) return false;
  const Rect image{0, 0, dib.width, l.rows};
  gfx::CopyPlan plan;
  if (!gfx::plan_copy(to_device(dst), src_rect.empty() ? image : src_rect, image, &plan))
    return true;
  const Rect visible = plan.dst.intersected(clip_.bounds());
  if (visible.empty()) return true;
  const Rect need = visible.translated(int32_t(plan.dx), int32_t(plan.dy));
  auto s = decode(dib, l, bits, need);
  if (!s) return false;
  blit_device({visible.left, visible.top}, *s, s->bounds());
  return true;
}

bool Canvas::get_dib(const Rect& area, Dib& dib, void* bits, size_t bits_size) const {
  if (area.empty() || area.width() > kMaxSurfaceSide || area.height() > kMaxSurfaceSide)
    return false;
  Dib out = dib;
  out.width = int32_t(area.width());
  out.height = dib.height < 0 ? -int32_t(area.height()) : int32_t(area.height());
  Layout l;
  if (!check(out, bits, bits_size, &l)) return false;

  const Surface& s = *surface_;
  const Rect dev = to_device(area);
  const int32_t w = out.width;
  const PixelFormat sf = s.format();
  const uint32_t outside = has_alpha(sf) ? 0u : 0xff000000u;
  // Working colours of image row i, in the DIB's alpha convention.
  std::vector<uint32_t> buf(static_cast<size_t>(w));
  auto colors_of = [&](int32_t i) {
    std::fill(buf.begin(), buf.end(), outside);
    const int32_t y = dev.top + i;
    const Rect in = Rect{dev.left, y, dev.right, y + 1}.intersected(s.bounds());
    if (!in.empty()) gfx::load_row(s, in.left, y, int32_t(in.width()), buf.data() + (in.left - dev.left));
    if (out.alpha == DibAlpha::Straight && gfx::alpha_conversion_needed(sf, PixelFormat::Argb8888))
      gfx::convert_alpha(buf.data(), w, sf, PixelFormat::Argb8888);
    if (out.alpha == DibAlpha::Premultiplied && sf == PixelFormat::Argb8888)
      gfx::convert_alpha(buf.data(), w, sf, PixelFormat::Argb8888Premul);
  };

  std::memset(bits, 0, l.row_bytes * size_t(l.rows));

  if (out.bit_count >= 16) {
    for (int32_t i = 0; i < l.rows; ++i) {
      colors_of(i);
      uint8_t* p = dib_row(out, l, bits, i);
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t c = buf[size_t(x)];
        if (out.bit_count == 24) {
          p[x * 3] = uint8_t(c), p[x * 3 + 1] = uint8_t(c >> 8), p[x * 3 + 2] = uint8_t(c >> 16);
          continue;
        }
        uint32_t v = narrow((c >> 16) & 0xff, l.r.bits) << l.r.shift |
                     narrow((c >> 8) & 0xff, l.g.bits) << l.g.shift |
                     narrow(c & 0xff, l.b.bits) << l.b.shift;
        if (out.bit_count == 16) {
          p[x * 2] = uint8_t(v), p[x * 2 + 1] = uint8_t(v >> 8);
        } else {
          if (out.alpha != DibAlpha::None) v = (v & 0x00ffffffu) | (c & 0xff000000u);
          for (int k = 0; k < 4; ++k) p[x * 4 + k] = uint8_t(v >> (8 * k));
        }
      }
    }
    dib = out;
    return true;
  }

  // 1, 4 and 8 bits: pick a table, then map every pixel to an index in it.
  const int limit = 1 << out.bit_count;
  std::vector<Rgb> table;
  std::vector<std::vector<uint8_t>> indices(size_t(l.rows), std::vector<uint8_t>(size_t(w)));
  const bool own_table = sf == PixelFormat::Index8 && out.bit_count == 8;
  if (own_table) {
    table.assign(s.palette().begin(), s.palette().end());
    const uint8_t black = uint8_t(SurfaceAccess::nearest_index(s, 0xff000000u));
    for (int32_t i = 0; i < l.rows; ++i) {
      const int32_t y = dev.top + i;
      for (int32_t x = 0; x < w; ++x) {
        const Point p{dev.left + x, y};
        indices[size_t(i)][size_t(x)] = s.bounds().contains(p) ? uint8_t(s.pixel(p)) : black;
      }
    }
  } else {
    std::unordered_map<uint32_t, uint8_t> found;
    bool fits = true;
    for (int32_t i = 0; i < l.rows && fits; ++i) {
      colors_of(i);
      for (uint32_t c : buf) {
        const uint32_t rgb = c & 0xffffffu;
        if (found.count(rgb)) continue;
        if (int(found.size()) == limit) {
          fits = false;
          break;
        }
        const uint8_t idx = uint8_t(found.size());
        found.emplace(rgb, idx);
        table.resize(size_t(idx) + 1);
        table[idx] = gfx::rgb_of(rgb | 0xff000000u);
      }
    }
    if (!fits) table = fixed_table(out.bit_count);
    // The nearest-colour search of an Index8 surface maps the rest.
    auto mapper = Surface::create(PixelFormat::Index8, {1, 1});
    if (!mapper) return false;
    mapper->set_palette(table);
    for (int32_t i = 0; i < l.rows; ++i) {
      colors_of(i);
      for (int32_t x = 0; x < w; ++x)
        indices[size_t(i)][size_t(x)] =
            fits ? found[buf[size_t(x)] & 0xffffffu]
                 : uint8_t(SurfaceAccess::nearest_index(*mapper, buf[size_t(x)]));
    }
  }

  for (int32_t i = 0; i < l.rows; ++i) {
    uint8_t* p = dib_row(out, l, bits, i);
    const auto& row = indices[size_t(i)];
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t v = row[size_t(x)];
      if (out.bit_count == 8) p[x] = v;
      else if (out.bit_count == 4) p[x >> 1] |= uint8_t((v & 15) << ((x & 1) ? 0 : 4));
      else p[x >> 3] |= uint8_t((v & 1) << (7 - (x & 7)));
    }
  }
  out.color_count = uint16_t(table.size());
  for (size_t i = 0; i < 256; ++i) out.colors[i] = i < table.size() ? table[i] : Rgb{0, 0, 0, 255};
  dib = out;
  return true;
}

}  // namespace qe::platform
