// A Font: one face at one size, its glyphs rendered by FreeType into 8-bit
// coverage and kept in a per-font cache, measured and drawn without kerning.
#include <ft2build.h>
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <array>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include "platform/fonts/internal.h"
#include "platform/gfx.h"

namespace qe::platform {
namespace {

// Bounds of the cache of characters from U+0100 on; the first 256 are kept always.
constexpr size_t kMaxCachedGlyphs = 4096;
constexpr size_t kMaxCachedBytes = size_t{16} << 20;

// Windows-1252 bytes 0x80..0x9F, for FNT faces of the ANSI character set.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The byte an FNT face stores a character under; 0 when it has none.
uint32_t fnt_code(char32_t c, uint8_t charset) {
  if (c < 0x80) return c;
  if (charset == kAnsiCharset || charset == kDefaultCharset) {
    for (uint32_t i = 0; i < 32; ++i)
      if (kCp1252High[i] == c) return 0x80 + i;
    return c >= 0xA0 && c <= 0xFF ? c : 0;
  }
  return c <= 0xFF ? c : 0;
}

// Calls f with each code point of UTF-16 text; unpaired surrogates pass as they are.
template <class F>
void for_each_code_point(std::u16string_view t, F&& f) {
  for (size_t i = 0; i < t.size();) {
    char32_t c = t[i++];
    if (c >= 0xD800 && c < 0xDC00 && i < t.size() && t[i] >= 0xDC00 && t[i] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (t[i++] - 0xDC00);
    f(c);
  }
}

}  // namespace

struct Glyph {
  int32_t left = 0;     // ink position right of the pen
  int32_t top = 0;      // ink rows above the baseline
  int32_t advance = 0;
  bool present = false;
  std::unique_ptr<Surface> alpha;  // A8; null without ink
};

struct Font::Impl {
  std::shared_ptr<fonts::Face> face;
  FT_Size size = nullptr;
  std::string family;
  fonts::Sizing sizing;
  bool synthetic_bold = false;
  bool synthetic_italic = false;
  FT_Int32 load_flags = FT_LOAD_DEFAULT;
  FT_Render_Mode render_mode = FT_RENDER_MODE_NORMAL;
  bool cache_on = true;
  mutable std::array<std::unique_ptr<Glyph>, 256> low{};
  mutable std::unordered_map<char32_t, Glyph> high;
  mutable size_t high_bytes = 0;

  const TextMetrics& tm() const { return sizing.tm; }

  // The glyph index of a character and whether the face has its own glyph.
  std::pair<FT_UInt, bool> index_of(char32_t c) const {
    FT_Face f = face->ft;
    if (face->winfnt) {
      FT_UInt gi = 0;
      if (const uint32_t code = fnt_code(c, tm().charset)) gi = FT_Get_Char_Index(f, code);
      if (gi) return {gi, true};
      return {FT_Get_Char_Index(f, tm().default_char), false};
    }
    FT_UInt gi = FT_Get_Char_Index(f, c);
    if (!gi && face->symbol && c >= 0x20 && c <= 0xFF) gi = FT_Get_Char_Index(f, 0xF000 + c);
    return {gi, gi != 0};
  }

  void render(char32_t c, Glyph* g) const;
  const Glyph& glyph(char32_t c, Glyph& scratch) const;
};

namespace {

// Copies a FreeType bitmap into 8-bit coverage; `bold` ORs each row with
// itself one pixel to the right (bitmap emboldening, one column wider).
std::unique_ptr<Surface> coverage_of(const FT_Bitmap& b, bool bold) {
  const int32_t w = int32_t(b.width) + (bold ? 1 : 0), h = int32_t(b.rows);
  if (b.width == 0 || h == 0 || w > kMaxSurfaceSide || h > kMaxSurfaceSide) return nullptr;
  auto s = Surface::create(PixelFormat::A8, {w, h});
  if (!s) return nullptr;
  const int pitch = b.pitch;
  const int grays = b.num_grays > 1 ? b.num_grays - 1 : 255;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* src = b.buffer + (pitch >= 0 ? ptrdiff_t(y) * pitch : ptrdiff_t(h - 1 - y) * -pitch);
    uint8_t* dst = s->row(y);
    for (uint32_t x = 0; x < b.width; ++x) {
      uint8_t v = 0;
      switch (b.pixel_mode) {
        case FT_PIXEL_MODE_MONO: v = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0; break;
        case FT_PIXEL_MODE_GRAY: v = grays == 255 ? src[x] : uint8_t(src[x] * 255 / grays); break;
        case FT_PIXEL_MODE_GRAY2: v = uint8_t(((src[x >> 2] >> (6 - 2 * (x & 3))) & 3) * 85); break;
        case FT_PIXEL_MODE_GRAY4: v = uint8_t(((src[x >> 1] >> (4 - 4 * (x & 1))) & 15) * 17); break;
        case FT_PIXEL_MODE_BGRA: v = src[x * 4 + 3]; break;
        default: break;
      }
      dst[x] = std::max(dst[x], v);
      if (bold) dst[x + 1] = v;
    }
  }
  return s;
}

}  // namespace

void Font::Impl::render(char32_t c, Glyph* g) const {
  FT_Activate_Size(size);
  FT_Face f = face->ft;
  auto [gi, present] = index_of(c);
  g->present = present;
  g->advance = tm().ave_char_width;
  if (FT_Load_Glyph(f, gi, load_flags) != 0 && (gi == 0 || FT_Load_Glyph(f, 0, load_flags) != 0)) return;
  FT_GlyphSlot slot = f->glyph;
  g->advance = int32_t((slot->advance.x + 32) >> 6) + sizing.bold_extra;
  bool bitmap_bold = false;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (synthetic_italic) FT_GlyphSlot_Oblique(slot);
    if (synthetic_bold) FT_Outline_EmboldenXY(&slot->outline, sizing.bold_strength, 0);
    if (FT_Render_Glyph(slot, render_mode) != 0) return;
  } else {
    bitmap_bold = synthetic_bold;
  }
  if (slot->format != FT_GLYPH_FORMAT_BITMAP) return;
  g->left = slot->bitmap_left;
  g->top = slot->bitmap_top;
  g->alpha = coverage_of(slot->bitmap, bitmap_bold);
}

const Glyph& Font::Impl::glyph(char32_t c, Glyph& scratch) const {
  if (cache_on) {
    if (c < 256) {
      if (low[c]) return *low[c];
    } else if (auto it = high.find(c); it != high.end()) {
      return it->second;
    }
  }
  Glyph g;
  {
    std::lock_guard<std::mutex> l(fonts::lock());
    render(c, &g);
  }
  if (!cache_on) {
    scratch = std::move(g);
    return scratch;
  }
  if (c < 256) {
    low[c] = std::make_unique<Glyph>(std::move(g));
    return *low[c];
  }
  const size_t bytes = g.alpha ? g.alpha->stride() * size_t(g.alpha->height()) : 0;
  if (high.size() >= kMaxCachedGlyphs || high_bytes + bytes > kMaxCachedBytes) {
    high.clear();
    high_bytes = 0;
  }
  high_bytes += bytes;
  return high.emplace(c, std::move(g)).first->second;
}

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Font::~Font() {
  std::lock_guard<std::mutex> l(fonts::lock());
  if (impl_->size) FT_Done_Size(impl_->size);
  impl_->face.reset();
}

std::unique_ptr<Font> Font::create(const FontRequest& request) {
  if (request.height < -kMaxFontHeight || request.height > kMaxFontHeight ||
      request.width < -kMaxFontHeight || request.width > kMaxFontHeight)
    return nullptr;
  std::lock_guard<std::mutex> l(fonts::lock());
  fonts::Match m;
  if (!fonts::resolve(request, &m)) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->face = fonts::open_face(m.path, m.index);
  if (!impl->face) return nullptr;
  if (FT_New_Size(impl->face->ft, &impl->size) != 0) {
    impl->size = nullptr;
    return nullptr;
  }
  FT_Activate_Size(impl->size);
  if (!fonts::size_face(*impl->face, request, m, &impl->sizing)) {
    FT_Done_Size(impl->size);
    return nullptr;
  }
  impl->family = m.family;
  impl->synthetic_bold = m.synthetic_bold;
  impl->synthetic_italic = m.synthetic_italic;
  if (request.quality == FontQuality::Mono) {
    impl->load_flags = FT_LOAD_TARGET_MONO;
    impl->render_mode = FT_RENDER_MODE_MONO;
  } else {
    impl->load_flags = FT_LOAD_TARGET_NORMAL;
    impl->render_mode = FT_RENDER_MODE_NORMAL;
  }
  return std::unique_ptr<Font>(new Font(std::move(impl)));
}

const std::string& Font::face() const { return impl_->family; }
const std::string& Font::file() const { return impl_->face->path; }
const TextMetrics& Font::metrics() const { return impl_->tm(); }
bool Font::scalable() const { return FT_IS_SCALABLE(impl_->face->ft); }
bool Font::symbol_encoded() const { return impl_->face->symbol; }
void Font::set_glyph_cache(bool on) { impl_->cache_on = on; }

bool Font::has_glyph(char32_t c) const {
  if (impl_->cache_on && c < 256 && impl_->low[c]) return impl_->low[c]->present;
  std::lock_guard<std::mutex> l(fonts::lock());
  return impl_->index_of(c).second;
}

int32_t Font::advance(char32_t c) const {
  Glyph scratch;
  return impl_->glyph(c, scratch).advance;
}

Size Font::text_extent(std::u16string_view text) const {
  int64_t w = 0;
  Glyph scratch;
  for_each_code_point(text, [&](char32_t c) { w += impl_->glyph(c, scratch).advance; });
  if (!text.empty()) w += impl_->tm().overhang;
  return {int32_t(std::min<int64_t>(w, INT32_MAX)), impl_->tm().height};
}

int32_t Font::text_out(Canvas& canvas, Point pos, std::u16string_view text) const {
  const TextMetrics& tm = impl_->tm();
  const int32_t baseline = sat_add(pos.y, tm.ascent);
  int64_t x = pos.x;
  Glyph scratch;
  {
    Canvas::CoverageRun run(canvas);
    for_each_code_point(text, [&](char32_t c) {
      const Glyph& g = impl_->glyph(c, scratch);
      const int64_t gx = x + g.left;
      if (g.alpha && gx > INT32_MIN && gx < INT32_MAX) run.draw({int32_t(gx), sat_add(baseline, -g.top)}, *g.alpha);
      x += g.advance;
    });
  }
  const int32_t width = int32_t(std::clamp<int64_t>(x - pos.x + (text.empty() ? 0 : tm.overhang), 0, INT32_MAX));
  const fonts::Sizing& s = impl_->sizing;
  if (tm.underlined && width > 0)
    canvas.fill_rect(Rect::from_xywh(pos.x, sat_add(baseline, s.underline_top), width, s.underline_size),
                     canvas.text_color());
  if (tm.struck_out && width > 0)
    canvas.fill_rect(Rect::from_xywh(pos.x, sat_add(baseline, -s.strike_top), width, s.strike_size),
                     canvas.text_color());
  return width;
}

CoverageMask Font::coverage_mask(std::u16string_view text) const {
  CoverageMask out;
  const int32_t ascent = impl_->tm().ascent;
  // Two passes, the ink box and then the glyphs into it (overlaps combined as
  // OVER); the second asks the cache again, which may have been emptied.
  struct Placed {
    char32_t c;
    int64_t x;
  };
  std::vector<Placed> placed;
  int64_t x = 0, left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
  Glyph scratch;
  for_each_code_point(text, [&](char32_t c) {
    const Glyph& g = impl_->glyph(c, scratch);
    if (g.alpha) {
      placed.push_back({c, x});
      left = std::min(left, x + g.left);
      top = std::min<int64_t>(top, ascent - g.top);
      right = std::max(right, x + g.left + g.alpha->width());
      bottom = std::max<int64_t>(bottom, ascent - g.top + g.alpha->height());
    }
    x += g.advance;
  });
  out.advance = int32_t(std::min<int64_t>(x + (text.empty() ? 0 : impl_->tm().overhang), INT32_MAX));
  if (placed.empty() || right - left > kMaxSurfaceSide || bottom - top > kMaxSurfaceSide ||
      left < INT32_MIN || right > INT32_MAX)
    return out;
  out.alpha = Surface::create(PixelFormat::A8, {int32_t(right - left), int32_t(bottom - top)});
  if (!out.alpha) return out;
  out.box = Rect{int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
  for (const Placed& p : placed) {
    const Glyph& g = impl_->glyph(p.c, scratch);
    const Surface& a = *g.alpha;
    const int32_t ox = int32_t(p.x + g.left - left), oy = int32_t(ascent - g.top - top);
    for (int32_t y = 0; y < a.height(); ++y) {
      const uint8_t* src = a.row(y);
      uint8_t* dst = out.alpha->row(oy + y) + ox;
      for (int32_t i = 0; i < a.width(); ++i) dst[i] = uint8_t(src[i] + (dst[i] * (255 - src[i]) + 127) / 255);
    }
  }
  return out;
}

bool Font::file_data(uint32_t table, std::vector<uint8_t>* out) const {
  out->clear();
  std::lock_guard<std::mutex> l(fonts::lock());
  FT_Face f = impl_->face->ft;
  if (FT_IS_SFNT(f)) {
    FT_ULong len = 0;
    if (FT_Load_Sfnt_Table(f, table, 0, nullptr, &len) != 0) return false;
    out->resize(len);
    return len == 0 || FT_Load_Sfnt_Table(f, table, 0, out->data(), &len) == 0;
  }
  if (table != 0) return false;
  std::ifstream in(impl_->face->path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace qe::platform
