// The cache of loaded fonts and the glyph search through it.
#pragma once
#include <cstdint>

#include "library/qe_types.h"
#include "server/text/qef_font.h"

namespace qe {

struct gdi_font;

// One cached font: a bitmap font or a Windows font.
struct font_entry {
  qe_wchar name[33];   // face name as requested or as built from the type
  int32_t type;        // requested type (italic cleared for bitmap fonts)
  int32_t height;      // requested height in pixels
  int32_t use_count;
  int32_t flags;       // 3: the Windows menu font
  qef_font* bitmap;
  gdi_font* windows;
};

// The glyph record of text[at] in `entry`, or null. With `fallback` a quotation
// mark may borrow the glyph of its plain form and a character may come from a
// substitute font; `used` receives the entry the record belongs to.
const uint8_t* font_lookup_glyph(font_entry* entry, const qe_wchar* text, int at, font_entry** used, bool fallback);

}  // namespace qe
