// Fuzz harness of the .qef reader and the glyph drawer (libFuzzer, -DQE_FUZZ=ON):
// the input is a font file; every glyph is looked up, decoded and each of its
// pixels read, then a run of its codes with marks is drawn onto a small
// surface, slanted or not. The font editor's import of the older layout reads
// the same input. Run with
//   build-fuzz/tests/fuzz/qef_font_fuzz -max_total_time=60 build-fuzz/qef_corpus
// The corpus directory is seeded with hand-made fonts on the first run.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <vector>

#include "server/render/display_rec.h"
#include "server/render/draw_state.h"
#include "server/text/font_cache.h"
#include "server/text/glyphs.h"
#include "server/text/qef_font.h"
#include "server/vector/glyph_strings.h"
#include "fontfile/qef_old_layout.h"
#include "server/vector/surface.h"
#include "tests/server/text/qef_writer.h"
#include "tests/tools/QeShowFont/old_layout_fixture.h"
#include "tests/support/fixtures.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string corpus = QE_BINARY_DIR "/qef_corpus";
  mkdir(corpus.c_str(), 0700);
  using qe::test::TestFont;
  TestFont small = qe::test::small_font();
  TestFont big = small;
  big.big_endian = true;
  TestFont grey = small;
  grey.style = 0x100;
  TestFont huge = qe::test::small_font(130);
  huge.glyphs.push_back({'W', 260, 0, 0, 200, 1, {}});
  const TestFont seeds[] = {small, big, grey, huge};
  int n = 0;
  for (const auto& f : seeds) {
    const auto image = qe::test::qef_image(f);
    qe::test::write_file(corpus + "/seed" + std::to_string(n++) + ".qef",
                         std::vector<unsigned char>(image.begin(), image.end()));
  }
  const std::vector<qe::test::OldGlyph> old{{'A', 8, 1, 0, {"#..#", "####"}}, {'~', 4, 0, 2, {"#.#.#.#.#"}}};
  for (bool big : {false, true}) {
    const auto image = qe::test::old_layout_image(1, old, big);
    qe::test::write_file(corpus + "/seed" + std::to_string(n++) + ".qef",
                         std::vector<unsigned char>(image.begin(), image.end()));
  }
  return 0;
}

namespace {

// The font's codes with marks, Thai vowels and spaces between them, drawn on a
// 32-bit surface of 64 x 48 whose buffer is exactly its size.
void draw_codes(qe::qef_font* font, uint8_t flags) {
  std::vector<qe_wchar> text;
  const qe_wchar extra[] = {0x0301, 0x0E33, 0x0E49, 0x3000, 0xE001, 0x20, 0x4E00};
  for (int i = 0; i < font->glyph_count && text.size() < 200; ++i) {
    text.push_back(font->codes[i]);
    text.push_back(extra[i % 7]);
  }
  text.push_back(0);
  qe::font_entry entry{};
  entry.bitmap = font;
  qe::FontState& s = qe::font_state();
  const qe::FontState saved = s;
  s.entry = &entry;
  s.type = flags & 4;
  s.ascent = font->ascent;
  constexpr int32_t kW = 64, kH = 48;
  std::vector<uint8_t> pixels(size_t(kW) * kH * 4);
  qe::display_rec d{};
  d.bits_per_pixel = 32;
  d.bytes_per_line = kW * 4;
  d.width = kW;
  d.height = kH;
  d.row_mode = 1;
  qe::surface_set_depth(pixels.data(), 0, &d);
  qe::vector_target = &d;
  qe::draw_glyph_string((flags & 8) ? -20 : 2, (flags & 16) ? -30 : 3, text.data());
  qe::vector_target = nullptr;
  qe::surface_free_bits(&d);
  s = saved;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A block of exactly the input's size, so every read past the end is caught.
  auto* copy = static_cast<uint8_t*>(std::malloc(size ? size : 1));
  if (size) std::memcpy(copy, data, size);
  const char* path = size && (data[0] & 1) ? "/FONTS/Fuzz130.qef" : "/FONTS/Fuzz12.qef";
  qe::qef_font* font = qe::parse_qef_font(copy, size, path);
  qe::qef_header old_header;
  std::vector<qe::qef_glyph> old_glyphs;
  if (qe::import_qef_old_layout(copy, size, &old_header, &old_glyphs))
    for (const qe::qef_glyph& g : old_glyphs)
      if (static_cast<int64_t>(g.pixels.size()) != qe::qef_pixel_bytes(false, g.box.width, g.box.rows)) std::abort();
  std::free(copy);
  if (!font) return 0;
  long ink = 0;
  for (int i = 0; i < font->glyph_count; ++i) {
    qe::glyph_metrics m;
    const uint8_t* pixels = qe::decode_qef_glyph(font, qe::qef_glyph_record(font, i), &m);
    if (!pixels) continue;
    for (int r = 0; r < m.rows; ++r)
      for (int c = 0; c < m.width; ++c) ink += qe::qef_pixel(font, m, pixels, c, r);
    for (int mode : {0, 1, 2, 4, 0x40, 0x12, 0x14}) ink += qe::glyph_first_column(font, m, pixels, mode);
    // Every code but the two searched as others finds its own record.
    const uint16_t code = font->codes[i];
    if (code != 0x80 && code != 0x2010 && qe::font_search_code(font, code) != qe::qef_glyph_record(font, i))
      std::abort();
  }
  (void)qe::font_search_code(font, 0x80);
  (void)qe::font_search_code(font, 0xffff);
  draw_codes(font, size ? data[size - 1] : 0);
  qe::free_qef_font(font);
  return ink == -1;
}
