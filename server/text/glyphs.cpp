// Glyph search and the glyph a character is drawn with.
#include "server/text/glyphs.h"

#include <algorithm>

#include "server/text/font_cache.h"
#include "server/text/scripts.h"

namespace qe {
namespace {

struct Decomposition {
  qe_wchar code;
  qe_wchar parts[3];
};

// Canonical decompositions of U+1EA0..U+1EF9, by code.
constexpr Decomposition kVietnamese[] = {
    {0x1EA0, {0x0041, 0x0323, 0x0000}},
    {0x1EA1, {0x0061, 0x0323, 0x0000}},
    {0x1EA2, {0x0041, 0x0309, 0x0000}},
    {0x1EA3, {0x0061, 0x0309, 0x0000}},
    {0x1EA4, {0x0041, 0x0302, 0x0301}},
    {0x1EA5, {0x0061, 0x0302, 0x0301}},
    {0x1EA6, {0x0041, 0x0302, 0x0300}},
    {0x1EA7, {0x0061, 0x0302, 0x0300}},
    {0x1EA8, {0x0041, 0x0302, 0x0309}},
    {0x1EA9, {0x0061, 0x0302, 0x0309}},
    {0x1EAA, {0x0041, 0x0302, 0x0303}},
    {0x1EAB, {0x0061, 0x0302, 0x0303}},
    {0x1EAC, {0x0041, 0x0323, 0x0302}},
    {0x1EAD, {0x0061, 0x0323, 0x0302}},
    {0x1EAE, {0x0041, 0x0306, 0x0301}},
    {0x1EAF, {0x0061, 0x0306, 0x0301}},
    {0x1EB0, {0x0041, 0x0306, 0x0300}},
    {0x1EB1, {0x0061, 0x0306, 0x0300}},
    {0x1EB2, {0x0041, 0x0306, 0x0309}},
    {0x1EB3, {0x0061, 0x0306, 0x0309}},
    {0x1EB4, {0x0041, 0x0306, 0x0303}},
    {0x1EB5, {0x0061, 0x0306, 0x0303}},
    {0x1EB6, {0x0041, 0x0323, 0x0306}},
    {0x1EB7, {0x0061, 0x0323, 0x0306}},
    {0x1EB8, {0x0045, 0x0323, 0x0000}},
    {0x1EB9, {0x0065, 0x0323, 0x0000}},
    {0x1EBA, {0x0045, 0x0309, 0x0000}},
    {0x1EBB, {0x0065, 0x0309, 0x0000}},
    {0x1EBC, {0x0045, 0x0303, 0x0000}},
    {0x1EBD, {0x0065, 0x0303, 0x0000}},
    {0x1EBE, {0x0045, 0x0302, 0x0301}},
    {0x1EBF, {0x0065, 0x0302, 0x0301}},
    {0x1EC0, {0x0045, 0x0302, 0x0300}},
    {0x1EC1, {0x0065, 0x0302, 0x0300}},
    {0x1EC2, {0x0045, 0x0302, 0x0309}},
    {0x1EC3, {0x0065, 0x0302, 0x0309}},
    {0x1EC4, {0x0045, 0x0302, 0x0303}},
    {0x1EC5, {0x0065, 0x0302, 0x0303}},
    {0x1EC6, {0x0045, 0x0323, 0x0302}},
    {0x1EC7, {0x0065, 0x0323, 0x0302}},
    {0x1EC8, {0x0049, 0x0309, 0x0000}},
    {0x1EC9, {0x0069, 0x0309, 0x0000}},
    {0x1ECA, {0x0049, 0x0323, 0x0000}},
    {0x1ECB, {0x0069, 0x0323, 0x0000}},
    {0x1ECC, {0x004F, 0x0323, 0x0000}},
    {0x1ECD, {0x006F, 0x0323, 0x0000}},
    {0x1ECE, {0x004F, 0x0309, 0x0000}},
    {0x1ECF, {0x006F, 0x0309, 0x0000}},
    {0x1ED0, {0x004F, 0x0302, 0x0301}},
    {0x1ED1, {0x006F, 0x0302, 0x0301}},
    {0x1ED2, {0x004F, 0x0302, 0x0300}},
    {0x1ED3, {0x006F, 0x0302, 0x0300}},
    {0x1ED4, {0x004F, 0x0302, 0x0309}},
    {0x1ED5, {0x006F, 0x0302, 0x0309}},
    {0x1ED6, {0x004F, 0x0302, 0x0303}},
    {0x1ED7, {0x006F, 0x0302, 0x0303}},
    {0x1ED8, {0x004F, 0x0323, 0x0302}},
    {0x1ED9, {0x006F, 0x0323, 0x0302}},
    {0x1EDA, {0x004F, 0x031B, 0x0301}},
    {0x1EDB, {0x006F, 0x031B, 0x0301}},
    {0x1EDC, {0x004F, 0x031B, 0x0300}},
    {0x1EDD, {0x006F, 0x031B, 0x0300}},
    {0x1EDE, {0x004F, 0x031B, 0x0309}},
    {0x1EDF, {0x006F, 0x031B, 0x0309}},
    {0x1EE0, {0x004F, 0x031B, 0x0303}},
    {0x1EE1, {0x006F, 0x031B, 0x0303}},
    {0x1EE2, {0x004F, 0x031B, 0x0323}},
    {0x1EE3, {0x006F, 0x031B, 0x0323}},
    {0x1EE4, {0x0055, 0x0323, 0x0000}},
    {0x1EE5, {0x0075, 0x0323, 0x0000}},
    {0x1EE6, {0x0055, 0x0309, 0x0000}},
    {0x1EE7, {0x0075, 0x0309, 0x0000}},
    {0x1EE8, {0x0055, 0x031B, 0x0301}},
    {0x1EE9, {0x0075, 0x031B, 0x0301}},
    {0x1EEA, {0x0055, 0x031B, 0x0300}},
    {0x1EEB, {0x0075, 0x031B, 0x0300}},
    {0x1EEC, {0x0055, 0x031B, 0x0309}},
    {0x1EED, {0x0075, 0x031B, 0x0309}},
    {0x1EEE, {0x0055, 0x031B, 0x0303}},
    {0x1EEF, {0x0075, 0x031B, 0x0303}},
    {0x1EF0, {0x0055, 0x031B, 0x0323}},
    {0x1EF1, {0x0075, 0x031B, 0x0323}},
    {0x1EF2, {0x0059, 0x0300, 0x0000}},
    {0x1EF3, {0x0079, 0x0300, 0x0000}},
    {0x1EF4, {0x0059, 0x0323, 0x0000}},
    {0x1EF5, {0x0079, 0x0323, 0x0000}},
    {0x1EF6, {0x0059, 0x0309, 0x0000}},
    {0x1EF7, {0x0079, 0x0309, 0x0000}},
    {0x1EF8, {0x0059, 0x0303, 0x0000}},
    {0x1EF9, {0x0079, 0x0303, 0x0000}},
};
static_assert(sizeof kVietnamese / sizeof kVietnamese[0] == 90);

// Shaped Indic forms that take no advance of their own.
constexpr qe_wchar kNoAdvance[] = {0xE001, 0xE002, 0xE03C, 0xE041, 0xE042, 0xE043, 0xE044, 0xE045, 0xE046,
                                   0xE047, 0xE081, 0xE0BC, 0xE0C1, 0xE0C2, 0xE0C3, 0xE0C4, 0xE0CD, 0xE0E2, 0xE0E3};
// Forms whose advance is the ink run of their bottom-most inked row, from the left
// edge or from the right edge.
constexpr qe_wchar kRunFromLeft[] = {0xE03F, 0xE0BF};
constexpr qe_wchar kRunFromRight[] = {0xE040, 0xE04A, 0xE04B, 0xE04C, 0xE0C0, 0xE0D7};

template <size_t N>
bool listed(const qe_wchar (&list)[N], qe_wchar code) {
  return std::find(list, list + N, code) != list + N;
}

// Length of the ink run that starts in the lowest inked row of the edge column.
int edge_run(const qef_font* f, const glyph_metrics& m, const uint8_t* px, bool from_right) {
  const int edge = from_right ? m.width - 1 : 0;
  for (int row = m.rows - 1; row >= 0; --row) {
    if (!qef_pixel(f, m, px, edge, row)) continue;
    int run = 0;
    for (int c = edge; c >= 0 && c < m.width && qef_pixel(f, m, px, c, row); c += from_right ? -1 : 1) ++run;
    return run;
  }
  return 0;
}

bool complex_script(qe_wchar code) {
  return (code >= 0x0590 && code <= 0x109F) || (code >= 0xE000 && code <= 0xF000) || code > 0xFB00;
}

// Appends `units` and a terminator to the text in `buffer` when they fit.
void append_units(qe_wchar* buffer, int capacity, const qe_wchar* units, int n) {
  if (!buffer || capacity <= 0) return;
  int end = 0;
  while (end < capacity && buffer[end]) ++end;
  if (end + n + 1 > capacity) return;
  std::copy(units, units + n, buffer + end);
  buffer[end + n] = 0;
}

// The glyph of a single code standing alone.
const uint8_t* lookup_alone(font_entry* entry, qe_wchar code, font_entry** used) {
  const qe_wchar text[2] = {code, 0};
  return font_lookup_glyph(entry, text, 0, used, true);
}

}  // namespace

const uint8_t* font_search_code(const qef_font* font, qe_wchar code) {
  if (!font) return nullptr;
  if (code == 0x80) code = 0x20AC;
  if (code == 0x2010) code = u'-';
  // Power-of-two steps: `index` is the last entry known to hold a code not above
  // the one searched.
  int index = -1;
  for (int step = font->search_step; step > 0; step /= 2) {
    const int probe = index + step;
    if (probe < font->glyph_count && font->codes[probe] <= code) index = probe;
  }
  if (index < 0 || font->codes[index] != code) return nullptr;
  return qef_glyph_record(font, index);
}

bool vietnamese_decomposition(qe_wchar code, qe_wchar out[3]) {
  const auto* end = kVietnamese + sizeof kVietnamese / sizeof kVietnamese[0];
  const auto* hit = std::lower_bound(kVietnamese, end, code, [](const Decomposition& d, qe_wchar c) { return d.code < c; });
  if (hit == end || hit->code != code) return false;
  std::copy(hit->parts, hit->parts + 3, out);
  return true;
}

const uint8_t* font_glyph_or_fallback(font_entry* entry, const qe_wchar* text, int at, font_entry** used,
                                      glyph_metrics* m, qe_wchar* decomposition, int capacity,
                                      const uint8_t* found) {
  font_entry* font = entry;
  glyph_metrics local;
  glyph_metrics* out = m ? m : &local;
  *out = glyph_metrics{};
  if (used) *used = entry;
  if (!text || at < 0) return nullptr;
  const qe_wchar code = text[at];
  const uint8_t* record = found;
  if (!record) record = font_lookup_glyph(entry, text, at, &font, true);
  if (!record && code >= 0x100) {
    if (qe_wchar base = arabic_base_of_form(code)) record = lookup_alone(entry, base, &font);
  }
  qe_wchar parts[3];
  if (!record && code > 0xFF && vietnamese_decomposition(code, parts)) {
    record = lookup_alone(entry, parts[0], &font);
    if (record) append_units(decomposition, capacity, parts, parts[2] ? 3 : 2);
  }
  if (!record || !font || !font->bitmap) return nullptr;
  if (used) *used = font;
  const qef_font* f = font->bitmap;
  const uint8_t* pixels = decode_qef_glyph(f, record, out);
  if (!pixels) return nullptr;
  if (listed(kNoAdvance, code)) {
    out->advance = 0;
  } else if (listed(kRunFromLeft, code)) {
    out->advance = edge_run(f, *out, pixels, false);
  } else if (listed(kRunFromRight, code)) {
    out->advance = edge_run(f, *out, pixels, true);
    out->x = out->advance - out->width;
  }
  out->complex = complex_script(code) ? 1 : 0;
  return pixels;
}

int glyph_first_column(const qef_font* font, const glyph_metrics& m, const uint8_t* pixels, int mode) {
  if (!font || !pixels || m.width <= 0 || m.rows <= 0) return 0;
  switch (mode & 0x0f) {
    case 0:
    case 1: {
      const int column = (mode & 0x0f) == 0 ? 0 : m.width - 1;
      const bool upwards = mode & 0x40;
      for (int i = 0; i < m.rows; ++i) {
        const int row = upwards ? m.rows - 1 - i : i;
        if (qef_pixel(font, m, pixels, column, row)) return row * m.width + column;
      }
      return 0;
    }
    case 2:
    case 4: {
      const int row = (mode & 0x0f) == 2 ? 0 : m.rows - 1;
      const bool from_right = mode & 0x10;
      for (int i = 0; i < m.width; ++i) {
        const int column = from_right ? m.width - 1 - i : i;
        if (!qef_pixel(font, m, pixels, column, row)) continue;
        if (from_right && column > 0 && qef_pixel(font, m, pixels, column - 1, row)) return column - 1 + m.x;
        return column + m.x;
      }
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace qe
