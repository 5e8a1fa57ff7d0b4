// Glyph strings: each glyph's ink becomes coverage records that are written in
// batches, so the pixel writer is set up once per character (or per full
// batch).
#include "server/vector/glyph_strings.h"

#include <algorithm>

#include "server/objects/lookup.h"
#include "server/render/display_rec.h"
#include "server/render/draw_state.h"
#include "server/text/font_cache.h"
#include "server/text/glyphs.h"
#include "server/text/scripts.h"
#include "server/vector/coverage_pixels.h"
#include "server/vector/span.h"
#include "server/win32/windows_fonts.h"

namespace qe {
namespace {

constexpr int kCoverageCapacity = 10000;
constexpr int kCoverageFlushAt = 9001;
constexpr int kFlagMeasureOnly = 258;
constexpr int kFlagFigureText = 67;  // texts inside figures draw no boxes
constexpr int kFlagOverrideColour = 21;
constexpr int kFlagKeepTextColour = 159;

struct clip_box {
  int32_t x0, y0, x1, y1;
};

// One run being drawn: the target, its colour and the pending coverage records.
class GlyphRun {
 public:
  GlyphRun(display_rec* d, uint32_t colour, int bold, bool slant) : d_(d), colour_(colour), bold_(bold), slant_(slant) {
    clip_ = d->clip_on ? clip_box{d->clip_x0, d->clip_y0, d->clip_x1, d->clip_y1}
                       : clip_box{0, 0, d->width - 1, d->height - 1};
  }

  // The glyph's box has its bottom row m.y rows above the baseline row.
  void draw(const qef_font* font, const glyph_metrics& m, const uint8_t* pixels, int32_t x, int32_t baseline) {
    const int32_t top = baseline - m.y - m.rows + 1;
    const int32_t left = x + m.x;
    const int32_t lean = slant_ ? (m.rows - 1) / 3 : 0;
    if (left > clip_.x1 || left + m.width - 1 + lean < clip_.x0) return;
    for (int row = 0; row < m.rows; ++row) {
      const int32_t py = top + row;
      if (py < clip_.y0 || py > clip_.y1) continue;
      const int32_t shift = slant_ ? (m.rows - 1 - row) / 3 : 0;
      for (int col = 0; col < m.width; ++col) {
        const int ink = qef_pixel(font, m, pixels, col, row);
        if (ink == 0) continue;
        list_[count_++] = {left + col + shift, py, ink};
        if (count_ >= kCoverageFlushAt) flush();
      }
    }
    flush();
  }

  // The outline of a character cell without a glyph, always through the clip.
  void box(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (w < 1 || h < 1) return;
    const int32_t clip_on = d_->clip_on;
    const int32_t saved[4] = {d_->clip_x0, d_->clip_y0, d_->clip_x1, d_->clip_y1};
    d_->clip_on = 1;
    d_->clip_x0 = clip_.x0, d_->clip_y0 = clip_.y0, d_->clip_x1 = clip_.x1, d_->clip_y1 = clip_.y1;
    surface_span(d_, y, x, colour_, w);
    if (h > 1) surface_span(d_, y + h - 1, x, colour_, w);
    for (int32_t row = y + 1; row < y + h - 1; ++row) {
      surface_span(d_, row, x, colour_, 1);
      if (w > 1) surface_span(d_, row, x + w - 1, colour_, 1);
    }
    d_->clip_on = clip_on;
    d_->clip_x0 = saved[0], d_->clip_y0 = saved[1], d_->clip_x1 = saved[2], d_->clip_y1 = saved[3];
  }

  void flush() {
    if (count_ > 0) draw_coverage_pixels(d_, list_, count_, colour_, nullptr, bold_);
    count_ = 0;
  }

 private:
  // Shared by all runs (the raster engine runs on the drawing thread only).
  static inline coverage_pixel list_[kCoverageCapacity];
  display_rec* d_;
  uint32_t colour_;
  int bold_;
  bool slant_;
  clip_box clip_{};
  int32_t count_ = 0;
};

bool is_space(qe_wchar c) { return c == 0x20 || c == 0xA0 || c == 0x3000 || c == 0x303F; }
bool is_mark(qe_wchar c) { return c >= 0x300 && is_combining_char(c); }

uint32_t text_colour() {
  if (test_state_flag(kFlagOverrideColour) && !test_state_flag(kFlagKeepTextColour))
    return uint32_t(override_text_colour);
  return uint32_t(font_state().text_colour);
}

}  // namespace

void draw_glyph_string(int32_t x, int32_t y, const qe_wchar* text) {
  FontState& fs = font_state();
  font_entry* entry = fs.entry;
  display_rec* d = vector_target ? vector_target : cur_shadow_display;
  if (entry && entry->windows) {
    if (d)
      draw_rotated_text(d, x, y, text);
    else
      gdi_text_out(x, y, text);
    return;
  }
  if (!entry || !entry->bitmap || !text || !*text || !d) return;
  const qef_font* font = entry->bitmap;
  const bool fixed = (font->flags & kQefProportional) == 0;
  const int bold = font->weight < 0 ? 1 : 0;
  const int32_t average = font->spacing + font->char_width + (fixed ? bold : 0);
  const int32_t cell = font->line_height;

  const FontState before = fs;  // a fall-back lookup may make a substitute current
  GlyphRun run(d, text_colour(), bold, (fs.type & 4) != 0);
  const bool draw = !test_state_flag(kFlagMeasureOnly);
  for (int at = 0; text[at]; ++at) {
    const qe_wchar c = text[at];
    int32_t advance;
    if (c == 0x3000 || c == 0x303F) {
      advance = fixed ? 2 * average : cell;
      if (c == 0x303F) advance /= 2;
    } else {
      font_entry* used = nullptr;
      glyph_metrics m{};
      // The lookup with fall-backs gives no glyph for spaces; the font's own space counts.
      const uint8_t* pixels = c <= 0x20 || c == 0xA0 ? decode_qef_glyph(font, font_search_code(font, c), &m)
                                                     : font_glyph_or_fallback(entry, text, at, &used, &m);
      if (!pixels) {
        advance = cell / 4;
        if (draw && !is_space(c) && !is_mark(c) && !test_state_flag(kFlagFigureText))
          run.box(x, y, advance - 1, cell - 1);
      } else {
        advance = fixed ? average : font->spacing + m.advance + bold;
        const qef_font* from = used && used->bitmap ? used->bitmap : font;
        if (draw && !is_space(c)) run.draw(from, m, pixels, x, y + font->ascent - 1);
      }
    }
    x += advance;
  }
  select_font_entry(before.entry, before.height, before.type);
}

}  // namespace qe
