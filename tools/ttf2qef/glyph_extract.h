// Cutting one rendered glyph out of the canvas image: its ink box, the special
// forms (full-cell, Thai marks, CJK centring, combining marks, trimmed texts)
// and its pixels in the .qef layout.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "fontfile/qef_format.h"

namespace qe::ttf2qef {

// The canvas as read back: `width` × `height` pixels, top row first; 0 is
// background (one-bit rendering: any other value is ink; grey: 0x00RRGGBB).
struct GlyphImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> px;

  GlyphImage() = default;
  GlyphImage(int w, int h) : width(w), height(h), px(static_cast<size_t>(w) * h) {}
  uint32_t at(int x, int y) const {
    return x < 0 || y < 0 || x >= width || y >= height ? 0 : px[static_cast<size_t>(y) * width + x];
  }
  bool ink(int x, int y) const { return at(x, y) != 0; }
  void set(int x, int y, uint32_t v) {
    if (x >= 0 && y >= 0 && x < width && y < height) px[static_cast<size_t>(y) * width + x] = v;
  }
  bool has_ink() const;
  // Moves every row `n` columns to the left, the freed columns background.
  void shift_left(int n);
};

// Rows and columns holding ink, inclusive; empty when `right` < `left`.
struct InkBox {
  int left = 0, right = -1, top = 0, bottom = -1;
  bool empty() const { return right < left || bottom < top; }
  int width() const { return right - left + 1; }
  int rows() const { return bottom - top + 1; }
};
[[nodiscard]] InkBox ink_box(const GlyphImage& image, int first_row, int last_row);

// The dotted circle a renderer may draw with a lone Devanagari sign: its box
// in the canvas and its pixels (row-major over the box).
struct DottedCircle {
  bool present = false;
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> mask;
};
// The circle as `circle` shows it alone, recorded only when `sign` (the sign
// rendered alone) holds all of its pixels at the same place.
[[nodiscard]] DottedCircle record_dotted_circle(const GlyphImage& sign, const GlyphImage& circle);
// Clears the circle from a lone sign's image and moves the sign to the left
// edge; `advance` follows. Nothing happens without a circle or for other codes.
void clean_devanagari_sign(GlyphImage& image, char16_t code, const DottedCircle& circle, int* advance);

// What stays the same for all glyphs of one height.
struct ExtractSettings {
  int cell_height = 0;  // tmHeight of the main font
  int descent = 0;
  bool cut_top = false, cut_bottom = false;
  bool proportional = false;
  bool grey = false;
  int taller_fonts = 0;
};

// What glyphs leave for later ones: the touch counters and KO KAI's box.
struct ExtractState {
  int touch_top = 0, touch_bottom = 0;
  bool thai_box_known = false;
  int thai_top = 0, thai_bottom = 0;
  DottedCircle circle;
};

// One glyph: its code, its advance from measuring, and a trim (positive: the
// right part of that width is not this glyph's, negative: the left part).
struct GlyphJob {
  char16_t code = 0;
  int advance = 0;
  int trim = 0;
  bool mark = false;  // a mark without advance, drawn away from the canvas edge
};

// The glyph record, or none for an image without ink (the spaces excepted).
[[nodiscard]] std::optional<qef_glyph> extract_glyph(const GlyphImage& image, const GlyphJob& job,
                                                     const ExtractSettings& settings, ExtractState* state);

// Below the long-form height an advance takes 7 bits (bit 7 marks the short
// form): a wider one is held at 127, the box kept inside it.
void fit_advance(qef_glyph* glyph, int nominal_height);

}  // namespace qe::ttf2qef
