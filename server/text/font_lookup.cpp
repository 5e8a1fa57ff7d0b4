// A character's glyph in a cached bitmap font, with its fall-backs.
#include "server/text/font_cache.h"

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
  return nullptr;
}

}  // namespace qe
