// Glyph strings: each glyph's ink becomes coverage records that are written in
// batches, so the pixel writer is set up once per character (or per full
// batch). Combining marks are placed on the glyph before them.
#include "server/vector/glyph_strings.h"

#include <algorithm>
#include <array>

#include "library/vectors/vector.h"
#include "server/objects/lookup.h"
#include "server/render/display_rec.h"
#include "server/render/draw_state.h"
#include "server/text/char_script.h"
#include "server/text/font_cache.h"
#include "server/text/glyphs.h"
#include "server/text/scripts.h"
#include "server/text/text_output.h"
#include "server/vector/coverage_pixels.h"
#include "server/vector/figure_text.h"
#include "server/vector/span.h"
#include "server/vector/standin_raster.h"
#include "server/win32/windows_fonts.h"

namespace qe {

const rotation_record* text_origin = nullptr;

namespace {

constexpr int kCoverageCapacity = 10000;
constexpr int kCoverageFlushAt = 9001;
constexpr int kFlagMeasureOnly = 258;
constexpr int kFlagOverrideColour = 21;
constexpr int kFlagKeepTextColour = 159;
constexpr int kFlagXorText = 64;
constexpr int kWindowsSpanUnits = 256;

// Placement word of a mark: anchor on the base, above, own alignment, below.
constexpr int kAnchorCentre = 1, kAnchorInkEnd = 2, kAnchorQuarter = 3, kAnchorThreeQuarters = 4;
constexpr int kAlignRightEdge = 1, kAlignCentre = 2;

struct clip_box {
  int32_t x0, y0, x1, y1;
};

// One run being drawn: the target, its colour and the pending coverage records.
class GlyphRun {
 public:
  // The window's rows count upwards, as do those of a bottom-up surface (a
  // window's own buffer): glyph rows are mirrored about the line's top
  // `window_top` there.
  GlyphRun(display_rec* d, uint32_t colour, int bold, bool slant, const clip_box& clip, int32_t window_top)
      : d_(d), colour_(colour), bold_(bold), slant_(slant), clip_(clip), window_top_(window_top),
        upwards_(!d || rows_count_upwards(d)) {}

  // The glyph's box has its bottom row m.y rows above the baseline row.
  void draw(const qef_font* font, const glyph_metrics& m, const uint8_t* pixels, int32_t x, int32_t baseline) {
    const int32_t top = baseline - m.y - m.rows + 1;
    const int32_t left = x + m.x;
    const int32_t lean = slant_ ? (m.rows - 1) / 3 : 0;
    const bool rotated = text_origin != nullptr;
    const bool grey = (font->type & kQefGreyGlyphs) != 0;
    if (!rotated && (left > clip_.x1 || left + m.width - 1 + lean < clip_.x0)) return;
    for (int row = 0; row < m.rows; ++row) {
      const int32_t py = target_row(top + row);
      if (!rotated && (py < clip_.y0 || py > clip_.y1)) continue;
      const int32_t shift = slant_ ? (m.rows - 1 - row) / 3 : 0;
      // decode_qef_glyph checked that all rows x width pixels lie in the font.
      const int64_t first = int64_t(row) * m.width;
      if (grey) {
        for (int col = 0; col < m.width; ++col)
          if (const int ink = pixels[first + col]) add(left + col + shift, py, ink);
        continue;
      }
      for (int col = 0; col < m.width; ++col) {
        const int64_t k = first + col;
        if ((pixels[k >> 3] >> (k & 7)) & 1) add(left + col + shift, py, 255);
      }
    }
    // A window takes every pixel in full colour whatever the order, so a
    // line's glyphs reach it in one batch and mark their damage once.
    if (d_) flush();
  }

  // The outline of a character cell without a glyph, always through the clip.
  void box(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (w < 1 || h < 1) return;
    if (!d_) {  // lines along the cell on the window
      for (int32_t k = 0; k < w; ++k) add(x + k, target_row(y), 255), add(x + k, target_row(y + h - 1), 255);
      for (int32_t row = y + 1; row < y + h - 1; ++row)
        add(x, target_row(row), 255), add(x + w - 1, target_row(row), 255);
      flush();
      return;
    }
    const int32_t clip_on = d_->clip_on;
    const int32_t saved[4] = {d_->clip_x0, d_->clip_y0, d_->clip_x1, d_->clip_y1};
    d_->clip_on = 1;
    d_->clip_x0 = std::max(clip_.x0, 0), d_->clip_y0 = std::max(clip_.y0, 0);
    d_->clip_x1 = std::min(clip_.x1, d_->width - 1), d_->clip_y1 = std::min(clip_.y1, d_->height - 1);
    surface_span(d_, target_row(y), x, colour_, w);
    if (h > 1) surface_span(d_, target_row(y + h - 1), x, colour_, w);
    for (int32_t row = y + 1; row < y + h - 1; ++row) {
      surface_span(d_, target_row(row), x, colour_, 1);
      if (w > 1) surface_span(d_, target_row(row), x + w - 1, colour_, 1);
    }
    d_->clip_on = clip_on;
    d_->clip_x0 = saved[0], d_->clip_y0 = saved[1], d_->clip_x1 = saved[2], d_->clip_y1 = saved[3];
  }

  void flush() {
    if (count_ > 0) draw_coverage_pixels(d_, list_.data(), count_, colour_, text_origin, bold_);
    count_ = 0;
  }

 private:
  // Checked before adding, so no glyph row overruns the list.
  void add(int32_t x, int32_t y, int ink) {
    if (count_ >= kCoverageFlushAt) flush();
    list_[count_++] = {x, y, ink};
  }

  // Shared by all runs (the raster engine runs on the drawing thread only).
  static inline std::array<coverage_pixel, kCoverageCapacity> list_;
  display_rec* d_;
  uint32_t colour_;
  int bold_;
  bool slant_;
  clip_box clip_;
  int32_t window_top_;
  bool upwards_;

  // A row counted downwards from the line's top, in the target's rows.
  int32_t target_row(int32_t row) const { return upwards_ ? 2 * window_top_ - row : row; }
  int32_t count_ = 0;
};

bool is_space(qe_wchar c) { return c == 0x20 || c == 0xA0 || c == 0x3000 || c == 0x303F; }
bool is_mark(qe_wchar c) { return c >= 0x300 && is_combining_char(c); }

uint16_t mark_placement(qe_wchar c) {
  switch (c) {
    case 0x0E31: case 0x0E47: case 0x0E49: case 0x0E4A: return 0x212;
    case 0x0E34: case 0x0E35: case 0x0E36: case 0x0E37: case 0x0E48:
    case 0x0E4B: case 0x0E4C: case 0x0E4D: case 0x0E4E: return 0x112;
    case 0x0E38: case 0x0E39: case 0x0E3A: return 0x1102;
    default: break;
  }
  if (c < 0x0300 || c > 0x036F) return 0;
  const bool below = (c >= 0x0316 && c <= 0x0319) || (c >= 0x031C && c <= 0x0333) || (c >= 0x0339 && c <= 0x033C) ||
                     c == 0x0345;
  return below ? 0x1201 : 0x211;
}

// Private-use mark forms of shaped Indic text; the scan row of their own ink.
bool pua_mark(qe_wchar c) {
  const bool listed = c == 0xE000 || c == 0xE001 || c == 0xE002 || (c >= 0xE041 && c <= 0xE048) || c == 0xE04D ||
                      c == 0xE056 || c == 0xE081 || (c >= 0xE0C1 && c <= 0xE0C4) || c == 0xE0CD || c == 0xE0E2 ||
                      c == 0xE0E3;
  return listed && is_combining_char(c);
}
int pua_scan(qe_wchar c) {
  return (c >= 0xE000 && c <= 0xE002) || (c >= 0xE045 && c <= 0xE047) || c == 0xE081 ? 4 : 2;
}

bool breve_letter(qe_wchar c) {
  switch (c) {
    case 0x0102: case 0x0103: case 0x0114: case 0x0115: case 0x012C: case 0x012D:
    case 0x014E: case 0x014F: case 0x016C: case 0x016D: return true;
    default: return false;
  }
}
bool tall_ascender(qe_wchar c) { return c == 0x0E1B || c == 0x0E1D || c == 0x0E1F; }

// Column after the last ink pixel of the glyph's middle row (0 without ink).
int ink_end_middle_row(const qef_font* f, const glyph_metrics& m, const uint8_t* px) {
  const int row = m.rows / 2;
  for (int col = m.width - 1; col >= 0; --col)
    if (qef_pixel(f, m, px, col, row)) return col + 1;
  return 0;
}

// A drawn glyph with what marks placed on it need.
struct Glyph {
  const qef_font* font = nullptr;
  glyph_metrics m{};
  const uint8_t* pixels = nullptr;
  int32_t x = 0;  // pen position it was drawn at
  qe_wchar code = 0;
};

// The glyph marks go on, and the marks it carries.
struct Base {
  Glyph glyph;
  bool present = false;
  int32_t advance = 0;
  int marks = 0;
  int32_t stack_top = 0;    // highest row (above the baseline) of the glyph and its above-marks
  int32_t running_top = 0;  // max(half line, top of the glyph and its marks)
};

// The characters of the text, with the decompositions queued in front.
class CharQueue {
 public:
  explicit CharQueue(const qe_wchar* text) : text_(text) {}
  // The next character, and the text and index to look it up at.
  bool next(qe_wchar* c, const qe_wchar** lookup, int* at) {
    if (head_ < count_) {
      single_[0] = queue_[head_++];
      single_[1] = 0;
      *c = single_[0], *lookup = single_, *at = 0;
      return true;
    }
    head_ = count_ = 0;
    const qe_wchar code = text_[at_];
    if (!code) return false;
    *lookup = text_, *at = at_;
    *c = code;
    ++at_;
    if (code == 0x0E33) {  // SARA AM: NIKHAHIT and SARA AA
      push(0x0E32);
      return substitute(0x0E4D, c, lookup, at);
    }
    if (is_mark(code) && text_[at_] == 0x0E33) {  // mark + SARA AM: NIKHAHIT, mark, SARA AA
      ++at_;
      push(code);
      push(0x0E32);
      return substitute(0x0E4D, c, lookup, at);
    }
    return true;
  }
  void push(qe_wchar c) {
    if (count_ < static_cast<int>(queue_.size())) queue_[count_++] = c;
  }

 private:
  bool substitute(qe_wchar code, qe_wchar* c, const qe_wchar** lookup, int* at) {
    first_[0] = code;
    first_[1] = 0;
    *c = code, *lookup = first_, *at = 0;
    return true;
  }
  const qe_wchar* text_;
  int at_ = 0;
  std::array<qe_wchar, 4> queue_{};
  int head_ = 0, count_ = 0;
  qe_wchar single_[2] = {};
  qe_wchar first_[2] = {};
};

uint32_t text_colour() {
  if (test_state_flag(kFlagOverrideColour) && !test_state_flag(kFlagKeepTextColour))
    return uint32_t(override_text_colour);
  uint32_t colour = uint32_t(font_state().text_colour);
  if (test_state_flag(kFlagXorText)) colour ^= uint32_t(xor_colour);
  return colour;
}

// The surface's clip, reaching further up and down by what the font's ascent
// exceeds the line's.
clip_box vertical_clip(const display_rec* d, int32_t extra) {
  // The window's own clip cuts what goes to it.
  if (!d) return {INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};
  clip_box c = d->clip_on ? clip_box{d->clip_x0, d->clip_y0, d->clip_x1, d->clip_y1}
                          : clip_box{0, 0, d->width - 1, d->height - 1};
  if (extra > 0) {
    c.y0 = std::max(0, c.y0 - extra);
    c.y1 = std::min(d->height - 1, c.y1 + extra);
  }
  return c;
}

// Grows the surface's bounds collector by a character cell.
void grow_bounds(display_rec* d, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!d || !d->changed_box) return;
  if (!text_origin) return extend_bounding_box(d, x, y, x + w, y + h);
  const rotation_record& r = *text_origin;
  const int32_t cx = r.cx >> 8 << 8, cy = r.cy >> 8 << 8;
  int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
  for (const auto& [px, py] : {std::pair{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}}) {
    int rx = int(int64_t(px) * 256 - cx), ry = int(int64_t(py) * 256 - cy);
    qe_vector_rotate(0, 0, r.angle, &rx, &ry);
    const int32_t ax = int32_t((int64_t(rx) + r.cx) >> 8), ay = int32_t((int64_t(ry) + r.cy) >> 8);
    x0 = std::min(x0, ax), x1 = std::max(x1, ax), y0 = std::min(y0, ay), y1 = std::max(y1, ay);
  }
  extend_bounding_box(d, x0, y0, x1, y1);
}

class GlyphString {
 public:
  GlyphString(display_rec* d, font_entry* entry, const qe_wchar* text, const clip_box& clip, int32_t y)
      : d_(d),
        entry_(entry),
        font_(entry->bitmap),
        text_(text),
        fixed_((font_->flags & kQefProportional) == 0),
        bold_(font_->type < 0 ? 1 : 0),
        average_(font_->spacing + font_->char_width + (fixed_ ? bold_ : 0)),
        cell_(font_->line_height),
        half_line_(font_->line_height / 2),
        draw_(!test_state_flag(kFlagMeasureOnly)),
        run_(d, text_colour(), bold_, (font_state().type & kFontItalic) != 0, clip, y) {}

  void run(int32_t x, int32_t y) {
    x_ = x;
    y_ = y;
    baseline_ = y + font_->ascent - 1;
    CharQueue chars(text_);
    qe_wchar c;
    const qe_wchar* lookup;
    int at;
    while (chars.next(&c, &lookup, &at)) {
      if (skip_ > 0) {  // drawn with a Windows-font span
        --skip_;
        continue;
      }
      one_char(c, lookup, at, chars);
    }
    run_.flush();
  }

 private:
  void one_char(qe_wchar c, const qe_wchar* lookup, int at, CharQueue& chars) {
    if (c == 0x3000 || c == 0x303F) {
      int32_t advance = fixed_ ? 2 * average_ : cell_;
      if (c == 0x303F) advance /= 2;
      finish_cell(c, advance, Glyph{});
      return;
    }
    font_entry* used = entry_;
    Glyph g;
    g.code = c;
    qe_wchar decomposition[kDecompositionUnits] = {};
    // The lookup with fall-backs gives no glyph for spaces; the font's own space counts.
    if (c <= 0x20 || c == 0xA0) {
      g.pixels = decode_qef_glyph(font_, font_search_code(font_, c), &g.m);
    } else {
      g.pixels = font_glyph_or_fallback(entry_, lookup, at, &used, &g.m, decomposition, kDecompositionUnits);
    }
    g.font = used && used->bitmap ? used->bitmap : font_;
    for (int k = 1; k < kDecompositionUnits && decomposition[0] && decomposition[k]; ++k) chars.push(decomposition[k]);
    if (is_mark(c) && base_.present) {
      if (g.pixels) place_mark(g);
      return;
    }
    if (!g.pixels) {
      missing(c, lookup, at, used);
      return;
    }
    int32_t advance;
    if (is_mark(c)) {
      // The first mark of a run stands as a glyph of its own.
      advance = g.m.advance ? font_->spacing + g.m.advance + bold_ : g.m.width;
    } else if (fixed_ && !g.m.complex) {
      advance = average_ < cell_ && is_wide_cjk_char(c) ? 2 * average_ : average_;
    } else {
      advance = font_->spacing + g.m.advance + bold_;
    }
    g.x = x_;
    if (draw_ && !is_space(c)) run_.draw(g.font, g.m, g.pixels, x_, baseline_);
    finish_cell(c, advance, g);
  }

  // Bounds, the pen and the base the next marks go on.
  void finish_cell(qe_wchar c, int32_t advance, const Glyph& g) {
    grow_bounds(d_, x_, y_, advance, cell_);
    base_ = Base{};
    base_.present = true;  // marks after a blank cell are centred over it
    base_.glyph = g;
    base_.glyph.code = c;
    base_.glyph.x = x_;
    base_.advance = advance;
    base_.stack_top = g.pixels ? g.m.y + g.m.rows - 1 : 0;
    base_.running_top = std::max(half_line_, g.pixels ? g.m.y + g.m.rows : 0);
    x_ += advance;
  }

  // A character without a glyph: a Windows-font span, a box or nothing.
  void missing(qe_wchar c, const qe_wchar* lookup, int at, font_entry* used) {
    if (used && used != entry_ && used->windows && !is_mark(c)) {
      windows_span(lookup, at, used);
      return;
    }
    const int32_t advance = cell_ / 4;
    if (draw_ && !is_space(c) && !is_mark(c) && !test_state_flag(kFlagFigureText))
      run_.box(x_, y_, advance - 1, cell_ - 1);
    if (is_mark(c)) return;
    finish_cell(c, advance, Glyph{});
  }

  // The characters of the same script from `at` on, drawn in one span with the
  // Windows font of the fall-back entry.
  void windows_span(const qe_wchar* lookup, int at, font_entry* used) {
    qe_wchar span[kWindowsSpanUnits];
    const int script = char_script(lookup, at, 2);
    int n = 0;
    while (n < kWindowsSpanUnits - 1 && lookup[at + n] && char_script(lookup, at + n, 2) == script) {
      span[n] = lookup[at + n];
      ++n;
    }
    span[n] = 0;
    run_.flush();  // the glyphs before it lie under it
    const FontState saved = font_state();
    font_state().entry = used;
    const int32_t width = !draw_ ? 0 : d_ ? draw_rotated_text(d_, x_, y_, span) : gdi_text_out(x_, y_, span);
    font_state() = saved;
    finish_cell(span[0], width, Glyph{});
    // The rest of the span was drawn with it.
    skip_ = n - 1;
  }

  void place_mark(Glyph& mark) {
    const bool pua = pua_mark(mark.code);
    int32_t left;    // column of the mark's box
    int32_t bottom;  // its bottom row above the baseline
    if (pua) {
      place_pua(mark, &left, &bottom);
    } else if (uint16_t word = mark_placement(mark.code)) {
      place_by_table(mark, word, &left, &bottom);
    } else {
      place_centred(mark, &left, &bottom);
    }
    mark.m.y = bottom;
    ++base_.marks;
    base_.running_top = std::max(base_.running_top, bottom + mark.m.rows);
    if (draw_) run_.draw(mark.font, mark.m, mark.pixels, left - mark.m.x, baseline_);
  }

  void place_by_table(const Glyph& mark, uint16_t word, int32_t* left, int32_t* bottom) {
    const Glyph& b = base_.glyph;
    int anchor = word & 0xf;
    int align = (word >> 8) & 0xf;
    const bool above = ((word >> 4) & 0xf) == 1;
    const bool below = ((word >> 12) & 0xf) == 1;
    const qe_wchar c = mark.code;
    if (base_.marks > 0) {
      if (c == 0x0300 || c == 0x0340) anchor = kAnchorQuarter, align = kAlignRightEdge;
      if (c == 0x0301 || c == 0x0341) anchor = kAnchorThreeQuarters, align = 0;
      if (c == 0x0309) base_.stack_top = b.m.y + b.m.rows - 1 + (base_.stack_top - (b.m.y + b.m.rows - 1)) / 2;
    }
    const int32_t base_left = b.x + b.m.x;
    const int32_t w = b.pixels ? b.m.width : base_.advance;
    int32_t ax;
    switch (anchor) {
      case kAnchorInkEnd: ax = base_left + (b.pixels ? ink_end_middle_row(b.font, b.m, b.pixels) : w); break;
      case kAnchorQuarter: ax = base_left + w / 4; break;
      case kAnchorThreeQuarters: ax = base_left + 3 * w / 4; break;
      default: ax = base_left + w / 2; break;
    }
    int32_t l = ax;
    if (align == kAlignRightEdge) l -= mark.m.width;
    if (align == kAlignCentre) l -= mark.m.width / 2;
    if (tall_ascender(b.code) && base_.marks == 0 && anchor == kAnchorInkEnd) {
      // The ascender's stroke is the ink end: the mark keeps its own place.
      l = c == 0x0E31 ? ax - 1 - mark.m.width : x_ + mark.m.x;
    }
    int32_t bot;
    if (above) {
      bot = base_.marks == 0 ? base_.stack_top + 1 : base_.stack_top + 2;
      if (breve_letter(b.code) && (c == 0x0300 || c == 0x0301)) {
        bot -= 1;
        if (c == 0x0301) l += 1;
      }
      base_.stack_top = bot + mark.m.rows - 1;
    } else {
      bot = -1 - (mark.m.rows - 1);  // its top row just under the baseline
      if (!below) bot = -1;
    }
    *left = l;
    *bottom = bot;
  }

  void place_centred(const Glyph& mark, int32_t* left, int32_t* bottom) {
    const int32_t gap = base_.advance - mark.m.width;
    *left = base_.glyph.x + gap / 2 + (gap & 1);
    int32_t bot = mark.m.y;
    if (mark.m.y + mark.m.rows > font_state().height / 2) {
      bot = std::max(bot, base_.running_top);
      if (bot + mark.m.rows >= cell_) bot -= 1;
    }
    *bottom = bot;
  }

  void place_pua(const Glyph& mark, int32_t* left, int32_t* bottom) {
    qe_wchar base_code = base_.glyph.code;
    // Alternative forms of the base are scanned as their plain letters.
    if (base_code >= 0xE600 && base_code <= 0xE67F) base_code = qe_wchar((base_code + 0x2300) & 0xffff);
    else if (base_code >= 0xE680 && base_code <= 0xE6FF) base_code = qe_wchar((base_code + 0x2280) & 0xffff);
    const qe_wchar alone[2] = {base_code, 0};
    font_entry* used = entry_;
    glyph_metrics bm{};
    const uint8_t* bpx = font_glyph_or_fallback(entry_, alone, 0, &used, &bm);
    const qef_font* bf = used && used->bitmap ? used->bitmap : font_;
    const int scan = pua_scan(mark.code);
    const int base_col = bpx ? glyph_first_column(bf, bm, bpx, 0x14) : 0;
    const int mark_col = glyph_first_column(mark.font, mark.m, mark.pixels, scan);
    *left = x_ - base_.advance + base_col - mark_col + mark.m.x;
    *bottom = mark.m.y;
    if (mark.code > 0xE07F) {
      const Glyph& b = base_.glyph;
      *bottom = scan == 4 ? (b.pixels ? b.m.y + b.m.rows : 0) : -mark.m.rows;
    }
  }

  display_rec* d_;
  font_entry* entry_;
  const qef_font* font_;
  const qe_wchar* text_;
  const bool fixed_;
  const int bold_;
  const int32_t average_;
  const int32_t cell_;
  const int32_t half_line_;
  const bool draw_;
  GlyphRun run_;
  Base base_;
  int32_t x_ = 0, y_ = 0, baseline_ = 0;
  int skip_ = 0;
};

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
  if (!entry || !entry->bitmap || !text || !*text) return;
  const FontState before = fs;  // a fall-back lookup may make a substitute current
  const clip_box clip = vertical_clip(d, entry->bitmap->ascent - (fs.ascent ? fs.ascent : entry->bitmap->ascent));
  if (!d) {
    GlyphString(nullptr, entry, text, clip, y).run(x, y);
    font_state() = before;
    return;
  }
  const int16_t mode = d->draw_mode, alpha = d->alpha;
  if (fs.transparency > 0 && fs.draw_mode != 0) {
    d->draw_mode = fs.draw_mode;
    d->alpha = int16_t(255 - std::min(fs.transparency, 255));
  }
  // The widened rows must reach the pixel writers too.
  const int32_t saved_clip[3] = {d->clip_on, d->clip_y0, d->clip_y1};
  if (d->clip_on) d->clip_y0 = clip.y0, d->clip_y1 = clip.y1;
  GlyphString(d, entry, text, clip, y).run(x, y);
  d->clip_on = saved_clip[0], d->clip_y0 = saved_clip[1], d->clip_y1 = saved_clip[2];
  font_state() = before;
  d->draw_mode = mode;
  d->alpha = alpha;
}

}  // namespace qe
