// A small .qef writer for tests: builds file images from glyph descriptions the
// way the font tools write them (short headers where they fit, long otherwise).
#ifndef QE_TESTS_SERVER_TEXT_QEF_WRITER_H
#define QE_TESTS_SERVER_TEXT_QEF_WRITER_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace qe::test {

struct TestGlyph {
  uint16_t code;
  int advance;
  int x, y, width, rows;
  std::vector<uint8_t> ink;  // width * rows coverage values, top row first (0 = none)
};

// A glyph whose box is filled with ink from a picture: '#' ink, '.' none, rows top first.
inline TestGlyph picture_glyph(uint16_t code, int advance, int x, int y, const std::vector<std::string>& rows) {
  TestGlyph g{code, advance, x, y, rows.empty() ? 0 : static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), {}};
  for (const auto& r : rows)
    for (char c : r) g.ink.push_back(c == '#' ? 255 : 0);
  return g;
}

struct TestFont {
  int nominal_height = 12;
  int cell_height = 12, avg_width = 6, max_width = 8, ascent = 9, descent = 3;
  int spacing = 0, flags = 0, style = 0, weight = 400;
  bool big_endian = false;
  std::vector<TestGlyph> glyphs;
};

inline void put32(std::vector<uint8_t>& out, size_t at, uint32_t v, bool big) {
  for (int i = 0; i < 4; ++i) out[at + (big ? 3 - i : i)] = static_cast<uint8_t>(v >> (8 * i));
}

// Header bytes of one glyph record, as the writers encode them.
inline std::vector<uint8_t> glyph_header(const TestFont& f, const TestGlyph& g) {
  const int ay = std::abs(g.y);
  if (f.nominal_height < 128 && g.advance <= 63 && ay <= 15 && g.x >= 0 && g.x <= 15 && g.width >= 1 &&
      g.width <= 16 && g.rows >= 1 && g.rows <= 16)
    return {static_cast<uint8_t>(0x80 + g.advance + (g.y < 0 ? 0x40 : 0)), static_cast<uint8_t>(g.x * 16 + ay),
            static_cast<uint8_t>((g.width - 1) * 16 + (g.rows - 1))};
  return {static_cast<uint8_t>(g.advance & 0xff), static_cast<uint8_t>(static_cast<int8_t>(g.x)),
          static_cast<uint8_t>(static_cast<int8_t>(g.y)), static_cast<uint8_t>(g.width),
          static_cast<uint8_t>(g.rows)};
}

inline std::vector<uint8_t> glyph_record(const TestFont& f, const TestGlyph& g) {
  std::vector<uint8_t> rec = glyph_header(f, g);
  const size_t n = static_cast<size_t>(g.width) * static_cast<size_t>(g.rows);
  if (f.style & 0x100) {
    for (size_t k = 0; k < n; ++k) rec.push_back(k < g.ink.size() ? g.ink[k] : 0);
  } else {
    std::vector<uint8_t> bits((n + 7) / 8);
    for (size_t k = 0; k < n && k < g.ink.size(); ++k)
      if (g.ink[k]) bits[k / 8] |= static_cast<uint8_t>(1u << (k % 8));
    rec.insert(rec.end(), bits.begin(), bits.end());
  }
  return rec;
}

inline std::vector<uint8_t> qef_image(const TestFont& f) {
  std::vector<uint8_t> area;
  std::vector<uint32_t> offsets;
  for (const auto& g : f.glyphs) {
    offsets.push_back(static_cast<uint32_t>(area.size()));
    auto rec = glyph_record(f, g);
    area.insert(area.end(), rec.begin(), rec.end());
  }
  const size_t n = f.glyphs.size();
  std::vector<uint8_t> out(492 + 6 * n);
  const bool big = f.big_endian;
  put32(out, 0, 2, big);
  std::snprintf(reinterpret_cast<char*>(&out[4]), 256, "Test-%d", f.nominal_height);
  std::snprintf(reinterpret_cast<char*>(&out[260]), 32, "Test");
  const int words[] = {f.cell_height, f.avg_width, f.max_width, f.ascent, f.descent, static_cast<int>(n),
                       f.spacing,     f.flags,     f.style,     f.weight, static_cast<int>(area.size())};
  for (size_t i = 0; i < sizeof words / sizeof words[0]; ++i) put32(out, 448 + 4 * i, static_cast<uint32_t>(words[i]), big);
  for (size_t i = 0; i < n; ++i) {
    const uint16_t c = f.glyphs[i].code;
    out[492 + 2 * i + (big ? 1 : 0)] = static_cast<uint8_t>(c);
    out[492 + 2 * i + (big ? 0 : 1)] = static_cast<uint8_t>(c >> 8);
    put32(out, 492 + 2 * n + 4 * i, offsets[i], big);
  }
  out.insert(out.end(), area.begin(), area.end());
  return out;
}

// Adds glyphs to a font, keeping the codes in ascending order.
inline void add_glyphs(TestFont& f, const std::vector<TestGlyph>& more) {
  for (const TestGlyph& g : more) {
    auto it = f.glyphs.begin();
    while (it != f.glyphs.end() && it->code < g.code) ++it;
    if (it != f.glyphs.end() && it->code == g.code) *it = g;
    else f.glyphs.insert(it, g);
  }
}

// A small proportional font of a few Latin glyphs.
inline TestFont small_font(int nominal_height = 12) {
  TestFont f;
  f.nominal_height = nominal_height;
  f.flags = 1;
  f.glyphs = {
      {0x20, 4, 0, 0, 0, 0, {}},
      picture_glyph('-', 5, 1, 3, {"###"}),
      picture_glyph('A', 7, 0, 0, {"..#..", ".#.#.", "#####", "#...#"}),
      picture_glyph('a', 6, 0, 0, {"###", "#.#", "###"}),
      picture_glyph(0x20AC, 8, 0, 0, {"####", "#...", "####"}),
  };
  return f;
}

}  // namespace qe::test

#endif
