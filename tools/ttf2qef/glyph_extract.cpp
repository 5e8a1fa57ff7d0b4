#include "tools/ttf2qef/glyph_extract.h"

#include <algorithm>

namespace qe::ttf2qef {
namespace {

constexpr bool within(char32_t c, char32_t first, char32_t last) { return c >= first && c <= last; }

bool is_space(char16_t c) { return c == 0x0020 || c == 0x3000; }

// Box drawing and the full- and half-width forms fill their whole advance.
bool is_full_cell(char16_t c) {
  return within(c, 0x2500, 0x257F) || within(c, 0xFF00, 0xFF5F) || within(c, 0xFFE0, 0xFFE5) ||
         within(c, 0xFF61, 0xFFDF) || within(c, 0xFFE8, 0xFFEE);
}

bool is_thai_above(char16_t c) { return c == 0x0E31 || within(c, 0x0E34, 0x0E37) || within(c, 0x0E47, 0x0E4E); }
bool is_thai_below(char16_t c) { return within(c, 0x0E38, 0x0E3A); }
bool is_combining(char16_t c) { return within(c, 0x0300, 0x036F); }

// Signs whose circle lies left of them, and the two whose circle is their right part.
bool circle_left(char16_t c) {
  return within(c, 0xE000, 0xE003) || c == 0xE03C || c == 0xE03E || within(c, 0xE040, 0xE04D) ||
         within(c, 0xE051, 0xE055);
}
bool circle_right(char16_t c) { return c == 0xE03F || c == 0xE04E; }
constexpr char16_t kRephAfter = 0xE056;

int first_ink_column(const GlyphImage& img, int top, int bottom) {
  for (int x = 0; x < img.width; ++x)
    for (int y = top; y <= bottom; ++y)
      if (img.ink(x, y)) return x;
  return -1;
}

int last_ink_column(const GlyphImage& img, int from, int top, int bottom) {
  for (int x = std::min(from, img.width - 1); x >= 0; --x)
    for (int y = top; y <= bottom; ++y)
      if (img.ink(x, y)) return x;
  return -1;
}

bool column_empty(const GlyphImage& img, int x, int top, int bottom) {
  for (int y = top; y <= bottom; ++y)
    if (img.ink(x, y)) return false;
  return true;
}

void clear_circle(GlyphImage& img, const DottedCircle& c, int left) {
  for (int j = 0; j < c.height; ++j)
    for (int i = 0; i < c.width; ++i)
      if (c.mask[static_cast<size_t>(j) * c.width + i]) img.set(left + i, c.top + j, 0);
}

std::vector<uint8_t> copy_pixels(const GlyphImage& img, const InkBox& box, int width, bool grey) {
  const int rows = box.rows();
  std::vector<uint8_t> out(static_cast<size_t>(qef_pixel_bytes(grey, width, rows)));
  size_t k = 0;
  for (int y = box.top; y <= box.bottom; ++y)
    for (int x = box.left; x < box.left + width; ++x, ++k) {
      const uint32_t v = img.at(x, y);
      if (!v) continue;
      if (grey)
        out[k] = static_cast<uint8_t>((((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF)) / 3);
      else
        out[k / 8] = static_cast<uint8_t>(out[k / 8] | 1u << (k % 8));
    }
  return out;
}

}  // namespace

bool GlyphImage::has_ink() const {
  return std::any_of(px.begin(), px.end(), [](uint32_t v) { return v != 0; });
}

void GlyphImage::shift_left(int n) {
  if (n <= 0) return;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) set(x, y, at(x + n, y));
}

InkBox ink_box(const GlyphImage& img, int first_row, int last_row) {
  InkBox b{img.width, -1, img.height, -1};
  for (int y = std::max(0, first_row); y <= std::min(last_row, img.height - 1); ++y)
    for (int x = 0; x < img.width; ++x)
      if (img.ink(x, y)) {
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
      }
  return b;
}

DottedCircle record_dotted_circle(const GlyphImage& sign, const GlyphImage& circle) {
  DottedCircle c;
  const InkBox box = ink_box(circle, 0, circle.height - 1);
  if (box.empty()) return c;
  c.left = box.left;
  c.top = box.top;
  c.width = box.width();
  c.height = box.rows();
  c.mask.assign(static_cast<size_t>(c.width) * c.height, 0);
  for (int j = 0; j < c.height; ++j)
    for (int i = 0; i < c.width; ++i) {
      if (!circle.ink(c.left + i, c.top + j)) continue;
      if (!sign.ink(c.left + i, c.top + j)) return DottedCircle{};
      c.mask[static_cast<size_t>(j) * c.width + i] = 1;
    }
  c.present = true;
  return c;
}

void clean_devanagari_sign(GlyphImage& img, char16_t code, const DottedCircle& circle, int* advance) {
  if (!circle.present) return;
  const int top = circle.top, bottom = circle.top + circle.height - 1;
  if (circle_left(code)) {
    const int at = first_ink_column(img, top, bottom);
    if (at >= 0) clear_circle(img, circle, at);
  } else if (circle_right(code)) {
    const int last = last_ink_column(img, *advance - 1, top, bottom);
    if (last >= 0) clear_circle(img, circle, last - circle.width + 1);
  } else if (code == kRephAfter) {
    // The reph stands above the line; everything from the first row that
    // reaches the left edge down belongs to the letter under it.
    int from = 0;
    while (from < img.height && !img.ink(0, from)) ++from;
    for (int y = from; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) img.set(x, y, 0);
  } else {
    return;
  }
  const int first = first_ink_column(img, 0, img.height - 1);
  if (first >= 1 && first <= img.width / 2) {
    img.shift_left(first);
    *advance = last_ink_column(img, img.width - 1, 0, img.height - 1) + 1;
  }
}

std::optional<qef_glyph> extract_glyph(const GlyphImage& img, const GlyphJob& job, const ExtractSettings& s,
                                       ExtractState* st) {
  const char16_t c = job.code;
  const int h = img.height;
  int first_row = 0, last_row = h - 1;
  if (st->thai_box_known && is_thai_above(c)) last_row = st->thai_top - 1;
  if (st->thai_box_known && is_thai_below(c)) first_row = st->thai_bottom + 1;

  InkBox box = ink_box(img, first_row, last_row);
  if (!box.empty()) {
    if (box.top == 0) ++st->touch_top;
    if (box.bottom == h - 1) ++st->touch_bottom;
    if (c == 0x0E01) {
      st->thai_box_known = true;
      st->thai_top = box.top;
      st->thai_bottom = box.bottom;
    }
    if (s.cut_top && box.top == 0) box.top = 1;
    if (s.cut_bottom && box.bottom == h - 1) box.bottom = h - 2;
  }

  qef_glyph g;
  g.code = c;
  qef_box& m = g.box;
  m.advance = job.advance;
  if (is_space(c)) {
    g.box = {m.advance, 0, 0, 0, 0};
    return g;
  }
  if (box.empty()) return std::nullopt;

  const bool full_cell = is_full_cell(c);
  if (full_cell) {
    box.left = 0;
    box.right = m.advance - 1;
  } else {
    if (m.advance == 0) m.advance = box.width();
    if (job.trim > 0) {
      // The trimmed text's part ends at the first gap, else where the trimmed width begins.
      int end = -1;
      for (int x = box.left + 1; x <= box.right && end < 0; ++x)
        if (column_empty(img, x, box.top, box.bottom)) end = x;
      box.right = std::min(box.right, (end >= 0 ? end : job.advance - job.trim) - 1);
      // The trimmed part is not advanced over.
      m.advance = std::max(1, job.advance - job.trim);
    } else if (job.trim < 0) {
      box.left = std::max(box.left, -job.trim);
    }
    if (box.width() < 1) return std::nullopt;
  }
  m.width = box.width();
  m.rows = box.rows();
  m.x = box.left;
  int lowest = h - 1 - box.bottom;  // counted from the canvas bottom

  if (s.proportional && !full_cell) {
    m.x = 0;
    m.advance = m.width + 1;
  }
  if (s.taller_fonts >= 2 && c >= 0x3200 && c < 0xFB00) {
    if (m.x + m.width > s.cell_height) m.x = (s.cell_height - m.width) / 2;
    if (lowest + m.rows > s.cell_height) lowest = (s.cell_height - m.rows) / 2;
  }
  if (m.x + m.width > m.advance) m.x = m.advance - m.width;
  if (is_combining(c) || job.mark) {
    m.x = 0;
    m.advance = m.width;
  }
  if (job.trim < 0) {
    m.x = 0;
    m.advance = job.advance + job.trim;
  }
  m.y = lowest - s.descent - (s.cut_bottom ? 1 : 0);
  g.pixels = copy_pixels(img, box, m.width, s.grey);
  return g;
}

void fit_advance(qef_glyph* g, int nominal_height) {
  constexpr int kLongest = 127;
  if (nominal_height >= kQefLongFormHeight || g->box.advance <= kLongest) return;
  g->box.advance = kLongest;
  if (g->box.x + g->box.width > kLongest) g->box.x = std::max(0, kLongest - g->box.width);
}

}  // namespace qe::ttf2qef
