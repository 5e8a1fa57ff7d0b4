// Bitmap font files (.qef) in the server: the in-memory font image that the
// loader builds from a file, and the decoding of one glyph record.
#pragma once
#include <cstddef>
#include <cstdint>

#include "fontfile/qef_format.h"

namespace qe {

// A loaded font: one block holding these fields, the offset table, the code table
// and the glyph area. Free it with free_qef_font.
struct qef_font {
  int32_t version;
  char base_name[40];       // file name without directory and extension
  int16_t height;           // requested pixel height (set by the loader)
  int16_t line_height;
  int32_t char_width;       // proportional fonts: sum of advances / N - 1
  int32_t max_width;
  int32_t ascent;
  int32_t descent;
  int32_t glyph_count;
  int32_t spacing;
  int32_t flags;
  int32_t type;             // loaded type word: style bit 8 plus what the loader adds
  int32_t weight;
  int32_t bitmap_size;
  int32_t search_step;
  // Height in the file name (the line height when the name carries none): it
  // decides whether short glyph headers may occur.
  int32_t nominal_height;
  const uint32_t* offsets;
  const uint16_t* codes;
  const uint8_t* glyphs;
  uint8_t advances[256];    // filled by the loader
};

// Decoded metrics of one glyph.
struct glyph_metrics {
  int32_t advance;
  int32_t y;        // rows from the baseline to the box's bottom row, up positive
  int32_t x;        // columns from the cell's left edge to the box
  int32_t width;
  int32_t rows;
  int32_t complex;  // complex-script flag
};

// Builds a font from a whole file image; null for a file that is truncated or
// inconsistent (sizes that do not fit, codes not strictly ascending). `path`
// gives the base name and the nominal height.
[[nodiscard]] qef_font* parse_qef_font(const uint8_t* data, size_t size, const char* path);
// The same from an open file id (qe_openA); the file is read from its current
// position and not closed.
[[nodiscard]] qef_font* read_qef_font(int file, const char* path);
void free_qef_font(qef_font* font);

// The glyph record of table entry `index`, or null when the index or its offset
// lies outside the font.
[[nodiscard]] const uint8_t* qef_glyph_record(const qef_font* font, int index);
// Decodes the record's header into `m` and returns its pixel data, or null (and
// `m` cleared) when the header or the pixel data would lie outside the glyph area.
const uint8_t* decode_qef_glyph(const qef_font* font, const uint8_t* record, glyph_metrics* m);
// Bytes of pixel data of a box.
[[nodiscard]] int64_t qef_pixel_bytes(const qef_font* font, int32_t width, int32_t rows);
// Ink of pixel (column, row) of a decoded glyph: 0..255 (1-bit glyphs give 0 or 255).
[[nodiscard]] int qef_pixel(const qef_font* font, const glyph_metrics& m, const uint8_t* pixels, int column, int row);

}  // namespace qe
