// A character's glyph in a cached bitmap font, with its fall-backs.
#include "server/text/font_cache.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "server/text/char_script.h"
#include "server/text/glyphs.h"

namespace qe {
namespace {

// Quotation marks drawn with the glyph of a plain one.
qe_wchar plain_quote(qe_wchar code) {
  if ((code >= 0x201C && code <= 0x201F) || code == 0x275D || code == 0x275E || code == 0x301E || code == 0x301F)
    return u'"';
  if (code == 0x2018) return u'`';
  if (code == 0x2019) return u'\'';
  return 0;
}

// Dense tables hold code c at index c - 33.
const uint8_t* direct_or_search(const qef_font* f, qe_wchar code) {
  if (code < f->glyph_count && f->codes[code - 33] == code) return qef_glyph_record(f, code - 33);
  return font_search_code(f, code);
}

// Probe characters of the charset rows: a font that has its row's probe already
// is that row's font.
constexpr qe_wchar kRowProbe[kCharsetRows] = {u'A', 0x0115, 0x03C1, 0x0414, 0x05DB, 0x0671, 0x4E00,
                                              0x4E00, 0x4E00, 0xAC00, 0x0915, 0x0995, 0x0E01};

bool diacritical(qe_wchar c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x2000 && c <= 0x2017) || (c >= 0x201A && c <= 0x202F) ||
         (c >= 0x2190 && c <= 0x28FF);
}

int row_of_class(int cls, qe_wchar code) {
  switch (cls) {
    case 5: return 6;
    case 7: return 7;
    case 6: return 8;
    case 8: return 9;
    case 13: return 2;
    case 14: return 3;
    case 18: return 5;
    case 26: return 11;
    case 41: return 10;
    case 73: return 12;
    default: return code < 256 ? 0 : 1;
  }
}

// Height of a substitute: the two digits the current font's file name ends
// with, else the line height.
int substitute_height(const font_entry* entry, qe_wchar code) {
  const char* base = entry->bitmap->base_name;
  const size_t n = std::strlen(base);
  int h = entry->bitmap->line_height;
  if (n >= 2 && base[n - 1] >= '0' && base[n - 1] <= '9' && base[n - 2] >= '0' && base[n - 2] <= '9')
    h = (base[n - 2] - '0') * 10 + (base[n - 1] - '0');
  return code > 0x3000 ? std::max(h, 12) : h;
}

int g_substitute_depth = 0;

// The glyph from a substitute font of the code's script or of the diacritical face.
const uint8_t* substitute_glyph(font_entry* entry, const qe_wchar* text, int at, font_entry** used) {
  const qe_wchar code = text[at];
  const qef_font* f = entry->bitmap;
  int32_t type;
  const bool marks = diacritical(code);
  if (marks) {
    type = kFamilyDiacritical;
  } else {
    const int row = row_of_class(char_script(text, at, 2), code);
    if (kRowProbe[row] != 0x4E00 && direct_or_search(f, kRowProbe[row])) return nullptr;
    type = kFontCharsetRow + 16 * row;
  }
  type |= entry->type & kFontStyleBits;
  // Serif and proportional faces are fields of a charset row only.
  if (!marks) {
    type |= f->type & kFontSerif;
    if (f->flags & kQefProportional) type |= kFontProportional;
  }
  if (!marks && !(f->flags & kQefProportional) && std::strncmp(f->base_name, "DeReded", 7) == 0)
    type = kFamilyCourier | (entry->type & kFontStyleBits);
  FontState& s = font_state();
  const FontState before = s;
  LoadFont(substitute_height(entry, code), nullptr, type);
  font_entry* sub = s.entry;
  if (!sub || sub == entry || std::u16string(sub->name) == entry->name) {
    select_font_entry(before.entry, before.height, before.type);
    return nullptr;
  }
  // A substitute's own fall-backs go one level deeper at most.
  ++g_substitute_depth;
  const uint8_t* record = font_lookup_glyph(sub, text, at, used, g_substitute_depth < 2);
  if (!record && !marks && g_substitute_depth < 2) record = font_lookup_glyph(sub, text, at, used, true);
  --g_substitute_depth;
  if (record) return record;
  select_font_entry(before.entry, before.height, before.type);
  if (used) *used = entry;
  return nullptr;
}

}  // namespace

const uint8_t* font_lookup_glyph(font_entry* entry, const qe_wchar* text, int at, font_entry** used, bool fallback) {
  if (used) *used = entry;
  if (!entry || !entry->bitmap || !text || at < 0) return nullptr;
  const qe_wchar code = text[at];
  if (code <= 32) return nullptr;
  const qef_font* f = entry->bitmap;
  if (const uint8_t* record = direct_or_search(f, code)) return record;
  if (code == 0xA0 || code == 0x3000 || code == 0x303F) return nullptr;
  if (!fallback) return nullptr;
  if (qe_wchar plain = plain_quote(code)) return direct_or_search(f, plain);
  if (g_substitute_depth >= 2) return nullptr;
  return substitute_glyph(entry, text, at, used);
}

}  // namespace qe
