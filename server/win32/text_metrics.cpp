// Text widths and font metrics. Bitmap fonts are measured glyph by glyph with
// the advances the glyph drawer uses, so that a measured text fits its drawing.
#include "server/win32/text_metrics.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "server/text/font_cache.h"
#include "server/text/glyphs.h"
#include "server/text/scripts.h"
#include "server/text/text_output.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/windows_fonts.h"

namespace qe {
namespace {

bool is_mark(qe_wchar c) { return c >= 0x300 && is_combining_char(c); }

// The advance of one character of a bitmap font, as the glyph drawer gives it.
int32_t bitmap_advance(font_entry* entry, const qe_wchar* text, int at, int32_t* mark_width) {
  const qef_font* f = entry->bitmap;
  const bool fixed = (f->flags & kQefProportional) == 0;
  const int bold = f->type < 0 ? 1 : 0;
  const int32_t average = f->spacing + f->char_width + (fixed ? bold : 0);
  const int32_t cell = f->line_height;
  qe_wchar c = text[at];
  if (c == 0x3000 || c == 0x303F) return (fixed ? 2 * average : cell) / (c == 0x303F ? 2 : 1);
  if (c < 32 && c != 9) return special_char_width(c);
  qe_wchar alone[2] = {0x0E32, 0};  // SARA AM advances as SARA AA
  const qe_wchar* lookup = text;
  if (c == 0x0E33) lookup = alone, at = 0, c = 0x0E32;
  glyph_metrics m{};
  font_entry* used = entry;
  const uint8_t* px = c == 0x20 || c == 0xA0 || c == 9 ? decode_qef_glyph(f, font_search_code(f, c), &m)
                                                       : font_glyph_or_fallback(entry, lookup, at, &used, &m);
  if (is_mark(c)) {
    if (px) *mark_width = std::max(*mark_width, m.width);
    return 0;
  }
  if (!px) return cell / 4;
  if (fixed && !m.complex) return average < cell && is_wide_cjk_char(c) ? 2 * average : average;
  return f->spacing + m.advance + bold;
}

// The font type and height an inline escape {0xFFFF, a, b, c} selects; false
// for a type word that selects none.
bool escape_font(const qe_wchar* e, int32_t* type, int32_t* height) {
  const qe_wchar a = e[1], c = e[3];
  *height = -1;
  if (c >= 8240 && c <= 64559) {
    *height = (c - 48) >> 10;
    const int32_t zoom = text_object_flags().zoom;
    if (zoom > 0) *height = int32_t(int64_t(*height) * zoom / 10000);
  }
  const int32_t t = int32_t(a) - 48;
  const int32_t kind = t & 0x7F9;
  if (a == 0x20 || a == 0xA0 || a == 0x3000 || a == 0x303F || a == 303 || kind == 0x1F9 || kind == 0x2F9 ||
      kind == 0x4F9 || kind == 0x7F9)
    return false;
  *type = t & ~1;
  if ((t & 0xf8) == 0x80 || (t & 0xf8) == 0xA0)
    *type = t & 0x7f;
  else if (text_object_flags().bold)
    *type |= kFontBold;
  return true;
}

// Weight classes of the metric record.
int32_t weight_class(int32_t weight) {
  if (weight >= 900) return 3;
  if (weight >= 700) return 2;
  return weight > 400 ? 1 : 0;
}

// get_font_metrics of a Windows font.
int32_t windows_metrics(font_entry* e, int32_t* char_width, int32_t* line_height, font_metrics* record) {
  const platform::TextMetrics& m = e->windows->metrics;
  if (char_width) *char_width = m.ave_char_width;
  if (line_height) *line_height = m.height;
  if (!record) return 0;
  std::memset(record, 0, sizeof *record);
  const platform::Font* font = font_of(e->windows->handle);
  for (int code = 9; code < 256 && font; ++code) {
    const char16_t three[3] = {char16_t(code), char16_t(code), char16_t(code)};
    record->widths[code] = uint8_t(std::min(font->text_extent(std::u16string_view(three, 3)).w / 3, 255));
  }
  record->height = m.height;
  record->ascent = m.ascent;
  record->descent = m.descent;
  record->average_width = m.ave_char_width;
  record->maximum_width = m.max_char_width;
  record->weight_class = weight_class(m.weight);
  record->style = (m.weight >= 700 ? 2 : 0) | (m.italic ? 4 : 0) | ((m.pitch_and_family & platform::kPitchVariable) ? 0x80 : 0);
  record->charset = m.charset != 0 ? 255 : 0;
  record->last = 255;
  return 0;
}

}  // namespace

int32_t measure_run(font_entry* entry, const qe_wchar* text, int32_t length, int32_t* width) {
  if (width) *width = 0;
  if (!entry || !text) return 0;
  if (entry->windows) {
    const platform::Font* font = font_of(entry->windows->handle);
    if (!font) return 0;
    int32_t n = 0;
    while (n < length && text[n]) ++n;
    if (width) *width = font->text_extent(std::u16string_view(reinterpret_cast<const char16_t*>(text), size_t(n))).w;
    return 1;
  }
  if (!entry->bitmap) return 0;
  const FontState before = font_state();
  int32_t total = 0, widest_mark = 0;
  for (int32_t i = 0; i < length && text[i]; ++i) total += bitmap_advance(entry, text, i, &widest_mark);
  restore_font_state(before);
  if (width) *width = std::max(total, widest_mark);
  return 1;
}

int32_t text_width(const qe_wchar* text) {
  if (!text) return 0;
  const FontState before = font_state();
  std::u16string run;
  font_entry* run_entry = nullptr;  // the fall-back face of the run (Windows fonts)
  int32_t total = 0;
  auto flush = [&] {
    int32_t w = 0;
    if (!run.empty()) measure_run(run_entry ? run_entry : font_state().entry, run.c_str(), int32_t(run.size()), &w);
    total += w;
    run.clear();
    run_entry = nullptr;
  };
  for (size_t i = 0; text[i];) {
    const qe_wchar c = text[i];
    if (c == 0xFFFF && text[i + 1] && text[i + 2] && text[i + 3]) {
      flush();
      int32_t type = font_state().type, height = -1;
      // An escape that changes nothing keeps the font as it is.
      if (escape_font(text + i, &type, &height) || height != -1)
        LoadFont(std::max(8, height == -1 ? font_state().height : height), nullptr, type);
      i += 4;
    } else if (c == 0xFFFF || c == 4) {
      // Cut off by the end of the text: nothing of it shows.
      if (c == 0xFFFF) break;
      size_t n = 0;
      while (n < 8 && text[i + n]) ++n;
      if (n < 8) break;
      flush();
      total += std::max(16, font_state().line_height);
      i += 8;
    } else if (c == 12 || (c >= 156 && c <= 159)) {
      flush();
      total += font_state().char_width + 1;
      ++i;
    } else if (c < 9) {
      flush();
      total += special_char_width(c);
      ++i;
    } else if (c < 256 && run_entry && run_entry == font_state().entry) {
      // Below 256 a face keeps its own characters and no quote is replaced:
      // the run's face, already asked for, goes on.
      size_t end = i + 1;
      while (text[end] > 31 && text[end] < 156 && text[end] != 0xFFFF) ++end;
      run.append(text + i, end - i);
      i = end;
    } else if (font_entry* current = font_state().entry; current && current->windows) {
      const int style = font_state().type & (kFontBold | kFontItalic);
      font_entry* e = find_fallback_font(current, font_state().height, style, text + i);
      qe_wchar shown = c;
      if (!e) shown = u'?', e = run_entry ? run_entry : current;
      if (run_entry && e != run_entry) flush();
      run_entry = e;
      if (is_fancy_quote(shown) && !(e->windows && face_keeps_quotes(e->windows->face))) shown = u'"';
      run.push_back(shown);
      ++i;
    } else {
      run.push_back(c);
      ++i;
    }
  }
  flush();
  restore_font_state(before);
  return total;
}

int32_t get_font_metrics(int height, int32_t type, int32_t* char_width, int32_t* line_height, font_metrics* record) {
  int index = find_font(type, height);
  if (index >= 0)
    LoadFont(height, font_cache_at(index));
  else
    index = LoadFont(height, nullptr, type);
  const FontState& s = font_state();
  if (index >= 0 && s.entry && s.entry->windows) return windows_metrics(s.entry, char_width, line_height, record);
  if (index < 0 || !s.entry || !s.entry->bitmap) return -1;
  const qef_font* f = s.entry->bitmap;
  // Bold alone is emulated one pixel wider.
  if (char_width) *char_width = s.char_width + ((type & (kFontBold | kFontItalic)) == kFontBold ? 1 : 0);
  if (line_height) *line_height = f->line_height;
  if (!record) return 0;
  std::memset(record, 0, sizeof *record);
  record->height = f->line_height;
  record->ascent = f->ascent;
  record->descent = f->descent;
  record->average_width = s.char_width;
  record->maximum_width = f->max_width;
  record->weight_class = weight_class(f->weight);
  record->style = (type & (kFontBold | kFontItalic)) | ((f->flags & kQefProportional) ? 0x80 : 0);
  record->last = 255;
  font_entry* e = s.entry;
  for (int code = 0; code < 256; ++code) {
    const qe_wchar text[2] = {qe_wchar(code), 0};
    if (code == 0 || (code >= 33 && !font_search_code(f, qe_wchar(code)))) continue;
    int32_t w = 0;
    measure_run(e, text, 1, &w);
    record->widths[code] = uint8_t(std::min(w, 255));
  }
  return 0;
}

}  // namespace qe
