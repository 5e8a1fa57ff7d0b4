// Windows fonts through the platform font layer: requests, creation, the
// fall-back faces by script, and text output in runs of one face.
#include "server/win32/windows_fonts.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "library/trace/debug_channel.h"
#include "library/trace/trace.h"
#include "server/core/design_colors.h"
#include "server/core/memory.h"
#include "server/objects/lookup.h"
#include "server/objects/text_queries.h"
#include "server/render/display_rec.h"
#include "server/render/draw_state.h"
#include "server/text/char_script.h"
#include "server/text/font_cache.h"
#include "server/vector/coverage_pixels.h"
#include "server/vector/glyph_strings.h"
#include "server/win32/display_open.h"
#include "server/win32/draw_targets.h"
#include "server/win32/text_metrics.h"

namespace qe {
namespace {

constexpr int kFlagXorText = 64;
constexpr int kFlagHighlightText = 85;
constexpr int kFlagKeepTextColour = 159;
constexpr int32_t kMaxRun = 998;
constexpr size_t kFallbackFaceMax = 99;

// The face chosen last for a character the requested face cannot show.
struct FallbackCache {
  std::string face;
  font_entry* entry = nullptr;
  int height = 0;
  int32_t style = 0;
};
FallbackCache& fallback() {
  static FallbackCache c;
  return c;
}

bool g_gdi_fonts = true;
bool g_loading_fallback = false;  // find_fallback_font is making a face
bool g_white_pass = false;        // draw_rotated_text collects coverage
int32_t g_base_ascent = -1;       // ascent of the font gdi_text_out began with

std::string narrow(const qe_wchar* s) {
  std::string out;
  for (; s && *s; ++s) out.push_back(*s < 0x100 ? char(*s) : '?');
  return out;
}

bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }
bool starts(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Faces of the families below 64.
std::string family_face(int32_t type) {
  const int32_t family = type & ~kFontStyleBits;
  switch (family) {
    case 8: case 56: return "Times New Roman";
    case 16: return "Arial";
    case 24: return "MS Sans Serif";
    case 32: return "Courier New";
    case 40: return "Symbol";
    case 48: return interface_font().face.empty() ? "Arial" : interface_font().face;
    default: break;
  }
  const int row = (type >> 4) & 0xFF;
  if (row <= 12) return charset_face(row, 0);
  return interface_font().face.empty() ? "Tahoma" : interface_font().face;
}

uint8_t charset_of_face(const std::string& face) {
  if (contains(face, "Gothic") || contains(face, "Mincho")) return platform::kShiftJisCharset;
  if (contains(face, "MingLi")) return platform::kChineseBig5Charset;
  if (contains(face, "SimSun") || contains(face, "Song") || contains(face, "Hei")) return platform::kGb2312Charset;
  if (contains(face, "Batang") || contains(face, "Gulim")) return platform::kHangulCharset;
  return platform::kDefaultCharset;
}

int32_t dereded_bold_width(int height) {
  switch (height) {
    case 10: return 7;
    case 12: return 8;
    case 16: return 9;
    case 20: return 13;
    default: return 0;
  }
}

// Adds the bitmap font file once.
void add_bitmap_font_file() {
  if (bitmap_font_count() > 0) return;
  const std::string path = bitmap_font_file();
  errno = 0;
  if (platform::font_add_file(path) > 0) {
    bitmap_font_count() = 1;
    return;
  }
  qe_dll_printf("Sarvint9: AddFontResource(%s) failed, %s\n", path.c_str(), std::strerror(errno ? errno : ENOENT));
  bitmap_font_count() = -1;  // tried; not again
}

const platform::Font* platform_font(const font_entry* e) {
  return e && e->windows ? font_of(e->windows->handle) : nullptr;
}

void set_entry_name(font_entry* e, const std::string& name) {
  size_t n = std::min<size_t>(name.size(), 32);
  for (size_t i = 0; i < n; ++i) e->name[i] = qe_wchar(uint8_t(name[i]));
  e->name[n] = 0;
}

bool scanned_script(int script) {
  switch (script) {
    case 8: case 13: case 14: case 18: case 26: case 40: case 41: case 73: case 1000: return true;
    default: return false;
  }
}

int fallback_row(int script, qe_wchar c) {
  switch (script) {
    case 13: return 2;
    case 14: return 3;
    case 18: return 5;
    case 5: return 6;
    case 7: return 7;
    case 6: return 8;
    case 8: return 9;
    case 41: return 10;
    case 26: return 11;
    case 73: return 12;
    default: return c >= 256 ? 1 : 0;
  }
}

bool entry_alive(font_entry* e) { return e && find_font(e) >= 0; }

// The units of a run as written: inline codes taken out, two replacements.
std::u16string plain_run(const qe_wchar* text, int32_t length) {
  std::u16string out;
  out.reserve(size_t(std::max(length, 0)));
  for (int32_t i = 0; i < length && text[i]; ++i) {
    qe_wchar c = text[i];
    if (c == 0xFFFF) {
      int n = 1;
      while (n < 4 && i + n < length && text[i + n]) ++n;
      if (n < 4) break;  // a code cut off by the end ends the text
      i += 3;
      continue;
    }
    if (c == 0x80) c = 0x20AC;
    if (c == 0x2010) c = u'-';
    out.push_back(c);
  }
  return out;
}

}  // namespace

InterfaceFont& interface_font() {
  static InterfaceFont f;
  return f;
}

bool is_fancy_quote(qe_wchar c) {
  return (c >= 0x201C && c <= 0x201F) || c == 0x275D || c == 0x275E || c == 0x301E || c == 0x301F;
}
bool face_keeps_quotes(const std::string& face) { return starts(face, "Times") || starts(face, "Couri"); }

std::string bitmap_font_file() { return get_rscpath() + "/FONTS/Sarvint9.fon"; }

int32_t& bitmap_font_count() {
  static int32_t count = 0;
  return count;
}

void remove_bitmap_font_file() {
  if (bitmap_font_count() > 0) platform::font_remove_file(bitmap_font_file());
  bitmap_font_count() = 0;
}

bool find_face_exact(const platform::FontFamily& family, platform::FontRequest* lf) {
  if (family.name != lf->face) return true;
  lf->charset = family.charset;
  lf->weight = family.weight;
  lf->italic = family.italic;
  lf->pitch = (family.pitch_and_family & 3) == 1 ? platform::Pitch::Fixed
              : (family.pitch_and_family & 3) == 2 ? platform::Pitch::Variable
                                                   : platform::Pitch::Default;
  if (family.pixel_height) lf->height = family.pixel_height;
  return false;
}

int32_t build_logfont(platform::FontRequest* lf, const qe_wchar* face, int height, int32_t type) {
  *lf = platform::FontRequest{};
  const bool bold = type & kFontBold;
  if (face && *face) {
    lf->face = narrow(face);
    lf->charset = platform::kDefaultCharset;
    bool found = false;
    for (const platform::FontFamily& f : platform::font_families())
      if (!find_face_exact(f, lf)) {
        found = true;
        break;
      }
    if (!found) lf->charset = charset_of_face(lf->face);
    lf->weight = contains(lf->face, "ArialBlack") ? 900 : bold ? 700 : 400;
  } else if ((type & ~kFontStyleBits) >= 8) {
    lf->face = family_face(type);
    lf->charset = platform::kAnsiCharset;
    lf->pitch = (type & ~kFontStyleBits) == 32 ? platform::Pitch::Fixed : platform::Pitch::Default;
    lf->weight = bold ? 700 : 400;
  } else {
    add_bitmap_font_file();
    char name[32];
    std::snprintf(name, sizeof name, bold ? "DeRededB%d" : "DeReded%d", height);
    lf->face = name;
    lf->charset = platform::kDefaultCharset;
    lf->pitch = platform::Pitch::Fixed;
    lf->weight = 400;
    if (bold) lf->width = dereded_bold_width(height);
  }
  lf->italic = type & kFontItalic;
  lf->height = -height;
  if (starts(lf->face, "DeRededB")) lf->weight = 700;
  return 1;
}

GdiHandle create_counted_font(const platform::FontRequest& lf) { return create_font(lf); }

void free_gdi_font(gdi_font* font) {
  if (!font) return;
  FallbackCache& c = fallback();
  if (c.entry && c.entry->windows == font) c = FallbackCache{};
  if (font->handle) DeleteFont(font->handle);
  delete font;
}

void set_gdi_fonts_for_tests(bool on) { g_gdi_fonts = on; }

font_entry* create_gdi_font(int height, int32_t type, const qe_wchar* name) {
  if (!g_gdi_fonts) return nullptr;
  platform::FontRequest lf;
  GdiHandle handle = 0;
  if (interface_font().forced) {
    lf.face = interface_font().face.empty() ? "sans-serif" : interface_font().face;
    lf.height = interface_font().height;
    lf.weight = 400;
    handle = create_counted_font(lf);
  } else {
    build_logfont(&lf, name, height, type);
    handle = create_counted_font(lf);
    if (!handle && !(name && *name) && (type & ~kFontStyleBits) >= 8) {
      build_logfont(&lf, nullptr, height, type & kFontStyleBits);
      handle = create_counted_font(lf);
    }
  }
  const platform::Font* font = handle ? font_of(handle) : nullptr;
  if (!font) {
    if (handle) DeleteFont(handle);
    return nullptr;
  }
  auto* record = new gdi_font;
  record->handle = handle;
  record->face = lf.face;
  record->height = height;
  record->metrics = font->metrics();
  record->flags = type | (contains(record->face, "Serif") ? kGdiFontSerif : 0);
  if (g_loading_fallback) record->metrics.ave_char_width = font->text_extent(u"x").w;
  auto* e = static_cast<font_entry*>(mem_alloc(sizeof(font_entry)));
  if (!e) {
    free_gdi_font(record);
    return nullptr;
  }
  std::memset(e, 0, sizeof *e);
  if (name && *name) {
    set_entry_name(e, record->face);
  } else {
    font_name_from_id(type, height, e->name);
  }
  e->type = type;
  e->height = height;
  e->use_count = 1;
  e->windows = record;
  task_add_font(e);
  return e;
}

font_entry* find_fallback_font(font_entry* entry, int height, int32_t style, const qe_wchar* text) {
  FallbackCache& c = fallback();
  style &= kFontBold | kFontItalic;
  if (!entry) return nullptr;
  if (!entry->windows) {
    if (!text || !*text) return entry;
    font_entry* used = entry;
    return font_lookup_glyph(entry, text, 0, &used, true) ? used : nullptr;
  }
  if (!text || !*text) {
    if (c.height != height || c.style != style) c = FallbackCache{};
    return entry;
  }
  const qe_wchar ch = text[0];
  const std::string& face = entry->windows->face;
  // Below 256 every face keeps its own characters: no script to find.
  const int script = ch < 256 ? 0 : char_script(text, 0, 2);
  if ((ch < 256 || (ch <= 0x2FFF && !scanned_script(script))) &&
      (ch < 0x100 || ch > 0x24F || (!starts(face, "DeReded") && !contains(face, "Serif")))) {
    if (c.entry != entry || c.height != height || c.style != style) {
      c.face = face.substr(0, kFallbackFaceMax);
      c.entry = entry;
      c.height = height;
      c.style = style;
    }
    return entry;
  }
  const int row = fallback_row(script, ch);
  const int32_t flags = entry->windows->flags;
  const int slot = (flags & kGdiFontSwitch10) ? 9 : (flags & kGdiFontSwitch1) ? 6 : 8;
  const std::string want = charset_face(row, slot);
  if (want.empty() || (want == c.face && c.height == height && c.style == style))
    return entry_alive(c.entry) ? c.entry : nullptr;
  font_entry* found = nullptr;
  for (int i = 0; i < font_cache_count() && !found; ++i) {
    font_entry* e = font_cache_at(i);
    if (e->windows && e->height == height && (e->type & (kFontBold | kFontItalic)) == style && e->windows->face == want)
      found = e;
  }
  if (!found) {
    const std::u16string wide(want.begin(), want.end());
    g_loading_fallback = true;
    found = create_gdi_font(height, style, reinterpret_cast<const qe_wchar*>(wide.c_str()));
    g_loading_fallback = false;
    if (found) {
      found->windows->flags |= flags & (kGdiFontSwitch1 | kGdiFontSwitch10);
      add_cached_font(found);
    }
  }
  c.face = want.substr(0, kFallbackFaceMax);
  c.entry = found;
  c.height = height;
  c.style = style;
  return found;
}

int32_t text_out_plain(int32_t x, int32_t y, const qe_wchar* text, int32_t length) {
  platform::Canvas* canvas = current_canvas();
  const platform::Font* font = platform_font(font_state().entry);
  if (!canvas || !font || !text || length <= 0) return 0;
  const platform::Rgb saved = canvas->text_color();
  if (g_white_pass) canvas->set_text_color(platform::Rgb{255, 255, 255});
  const int32_t w = font->text_out(*canvas, {x, y}, std::u16string_view(text, size_t(length)));
  canvas->set_text_color(saved);
  return w;
}

int32_t text_out_run(int32_t x, int32_t y, const qe_wchar* text) {
  if (!text || !*text) return 0;
  if (!g_white_pass)
    if (display_rec* d = vector_target ? vector_target : cur_shadow_display) return draw_rotated_text(d, x, y, text);
  font_entry* e = font_state().entry;
  const platform::Font* font = platform_font(e);
  if (!font) return 0;
  const std::u16string run = plain_run(text, int32_t(std::char_traits<char16_t>::length(text)));
  // Runs far off the screen, or without a DC, are not written, but still
  // advance the line.
  const ScreenState& s = screen_state();
  if (!current_canvas() ||
      (!g_white_pass && (x < -10000 || x > s.width_1 || y < -10000 || y > s.height_1 + 100)))
    return font->text_extent(run).w;
  const DrawTargets& t = draw_targets();
  int32_t top = t.origin_y - y;
  // Fall-back faces of another size sit on the same baseline.
  if (g_base_ascent >= 0) top += g_base_ascent - font->metrics().ascent;
  // Drawing measures the run as it goes; only a width it had to clip at 0 is asked again.
  const int32_t drawn =
      text_out_plain(x - t.origin_x, top, reinterpret_cast<const qe_wchar*>(run.c_str()), int32_t(run.size()));
  return drawn > 0 ? drawn : font->text_extent(run).w;
}

int32_t gdi_text_out(int32_t x, int32_t y, const qe_wchar* text) {
  FontState& fs = font_state();
  font_entry* current = fs.entry;
  if (!current || !current->windows || !text) return 0;
  const FontState saved = fs;
  const int32_t saved_colour = fs.text_colour;
  bool colour_changed = false;
  if (!g_white_pass && test_state_flag(kFlagXorText)) {
    set_text_color(fs.text_colour ^ xor_colour, -1);
    colour_changed = true;
  } else if (!g_white_pass && test_state_flag(kFlagHighlightText) && !test_state_flag(kFlagKeepTextColour) &&
             design_state().highlight_text_color >= 0) {
    set_text_color(design_state().highlight_text_color, -1);
    colour_changed = true;
  }
  const bool outer = g_base_ascent < 0;
  if (outer) g_base_ascent = current->windows->metrics.ascent;
  const int style = fs.type & (kFontBold | kFontItalic);
  std::u16string run;
  font_entry* run_entry = current;
  int32_t total = 0;
  bool switched = false;
  auto flush = [&] {
    if (run.empty()) return;
    fs.entry = run_entry;
    const int32_t w = text_out_run(x + total, y, reinterpret_cast<const qe_wchar*>(run.c_str()));
    total += w;
    run.clear();
  };
  for (size_t i = 0; text[i];) {
    if (text[i] == 0xFFFF) {  // an inline code travels with the run, which drops it
      size_t n = 1;
      while (n < 4 && text[i + n]) ++n;
      if (n < 4) break;
      run.append(reinterpret_cast<const char16_t*>(text + i), 4);
      i += 4;
      continue;
    }
    font_entry* e = find_fallback_font(current, saved.height, style, text + i);
    qe_wchar c = text[i];
    if (!e) {
      c = u'?';
      e = run_entry;
    }
    if (e != run_entry || run.size() >= size_t(kMaxRun)) {
      flush();
      switched = switched || e != run_entry;
      run_entry = e;
    }
    if (is_fancy_quote(c) && !(e->windows && face_keeps_quotes(e->windows->face))) c = u'"';
    run.push_back(c);
    ++i;
  }
  flush();
  if (outer) g_base_ascent = -1;
  fs = saved;
  (void)switched;
  if (colour_changed) {
    set_text_color(saved_colour, -1);
    fs.text_colour = saved_colour;
  }
  return total;
}

namespace {

struct CoverageSurface {
  std::unique_ptr<platform::Surface> surface;
  std::unique_ptr<platform::Canvas> canvas;
};

CoverageSurface& shared_surface() {
  static CoverageSurface s;
  return s;
}

uint32_t coverage_colour() {
  uint32_t colour = uint32_t(font_state().text_colour);
  if (test_state_flag(kFlagXorText)) colour ^= uint32_t(xor_colour);
  return colour;
}

// A pixel's coverage: the mean of its channels. The surfaces here are
// Xrgb8888, read straight from their rows; others through their format.
int32_t coverage_at(const platform::Surface& s, const uint32_t* row, int32_t px, int32_t py) {
  if (!row) {
    const platform::Rgb c = s.decode(s.pixel({px, py}));
    return (c.r + c.g + c.b) / 3;
  }
  const uint32_t v = row[px];
  return int32_t(((v >> 16) & 0xff) + ((v >> 8) & 0xff) + (v & 0xff)) / 3;
}

// Every lit pixel of the surface as coverage at its place in the target.
// The surface's row `margin` is the line's top row `top`; on a target whose rows
// count upwards the rows below it are mirrored about it.
std::vector<coverage_pixel> collect(const platform::Surface& s, int32_t w, int32_t h, int32_t x, int32_t top,
                                    int32_t margin, const display_rec* d, bool keep_all) {
  const bool upwards = rows_count_upwards(d);
  const bool direct = s.format() == platform::PixelFormat::Xrgb8888;
  std::vector<coverage_pixel> out;
  for (int32_t py = 0; py < h; ++py) {
    const uint32_t* row = direct ? reinterpret_cast<const uint32_t*>(s.row(py)) : nullptr;
    for (int32_t px = 0; px < w; ++px) {
      if (row && (row[px] & 0xffffffu) == 0) continue;
      const int32_t alpha = coverage_at(s, row, px, py);
      if (!alpha) continue;
      const int64_t tx = int64_t(x) + px, ty = upwards ? int64_t(top) - (py - margin) : int64_t(top) - margin + py;
      if (!keep_all && (tx < 0 || ty < 0 || tx >= d->width || ty >= d->height)) continue;
      out.push_back({int32_t(tx), int32_t(ty), alpha});
    }
  }
  return out;
}

}  // namespace

int32_t draw_rotated_text(display_rec* d, int32_t x, int32_t y, const qe_wchar* text) {
  FontState& fs = font_state();
  if (!d || !text || !fs.entry || !fs.entry->windows) return 0;
  const FontState saved = fs;
  const int32_t width = text_width(text);
  if (width <= 0) return 0;
  // Room above and below the line for fall-back faces of other sizes.
  const int32_t line = std::max(1, fs.entry->windows->metrics.height);
  const int32_t margin = line / 2, height = line * 2;
  CoverageSurface temporary;
  CoverageSurface* target = &shared_surface();
  if (width > 1000 || height > 100) {
    target = &temporary;
  } else if (!target->surface) {
    target->surface = platform::Surface::create(platform::PixelFormat::Xrgb8888, {1000, 100});
    if (target->surface) target->canvas = std::make_unique<platform::Canvas>(*target->surface);
  }
  if (target == &temporary) {
    temporary.surface = platform::Surface::create(platform::PixelFormat::Xrgb8888, {width, height});
    if (temporary.surface) temporary.canvas = std::make_unique<platform::Canvas>(*temporary.surface);
  }
  if (!target->surface) return width;
  // Only the columns collect reads need clearing.
  const size_t cleared = size_t(std::min(width, target->surface->width())) * 4;
  for (int32_t row = 0; row < std::min(height, target->surface->height()); ++row)
    std::memset(target->surface->row(row), 0, std::min(cleared, target->surface->stride()));
  // Drawn white into the surface as into a DC, software targets off.
  display_rec* const saved_vector = vector_target;
  display_rec* const saved_shadow = cur_shadow_display;
  platform::Canvas* const saved_canvas = shadow_canvas();
  DrawTargets& t = draw_targets();
  const int32_t ox = t.origin_x, oy = t.origin_y;
  const bool flag_was = test_state_flag(kFlagKeepTextColour);
  vector_target = nullptr;
  cur_shadow_display = nullptr;
  set_shadow_canvas(target->canvas.get());
  t.origin_x = 0, t.origin_y = 0;
  set_state_flag(kFlagKeepTextColour);
  const bool was_white = g_white_pass;
  g_white_pass = true;
  gdi_text_out(0, -margin, text);
  g_white_pass = was_white;
  if (!flag_was) clear_state_flag(kFlagKeepTextColour);
  t.origin_x = ox, t.origin_y = oy;
  set_shadow_canvas(saved_canvas);
  vector_target = saved_vector;
  cur_shadow_display = saved_shadow;
  fs = saved;
  std::vector<coverage_pixel> px =
      collect(*target->surface, std::min(width, target->surface->width()), std::min(height, target->surface->height()),
              x, y, margin, d, text_origin != nullptr);
  if (px.empty()) return width;
  // A transparent text style draws in its mode at the style's opacity.
  const int16_t mode = d->draw_mode, alpha = d->alpha;
  if (fs.transparency > 0 && fs.draw_mode != 0) {
    d->draw_mode = fs.draw_mode;
    d->alpha = int16_t(255 - std::min(fs.transparency, 255));
  }
  draw_coverage_pixels(d, px.data(), int32_t(px.size()), coverage_colour(), text_origin, 0);
  d->draw_mode = mode;
  d->alpha = alpha;
  return width;
}

void free_font_cache() {
  fallback() = FallbackCache{};
  CoverageSurface& s = shared_surface();
  s.canvas.reset();
  s.surface.reset();
  free_cached_fonts();
}

}  // namespace qe
