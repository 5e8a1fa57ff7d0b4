// Fuzz harness of the .qef reader (libFuzzer, -DQE_FUZZ=ON): the input is a font
// file; every glyph is looked up, decoded and each of its pixels read. Run with
//   build-fuzz/tests/fuzz/qef_font_fuzz -max_total_time=60 build-fuzz/qef_corpus
// The corpus directory is seeded with hand-made fonts on the first run.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/text/glyphs.h"
#include "server/text/qef_font.h"
#include "tests/server/text/qef_writer.h"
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
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A block of exactly the input's size, so every read past the end is caught.
  auto* copy = static_cast<uint8_t*>(std::malloc(size ? size : 1));
  if (size) std::memcpy(copy, data, size);
  const char* path = size && (data[0] & 1) ? "/FONTS/Fuzz130.qef" : "/FONTS/Fuzz12.qef";
  qe::qef_font* font = qe::parse_qef_font(copy, size, path);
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
  qe::free_qef_font(font);
  return ink == -1;
}
