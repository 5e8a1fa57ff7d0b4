// Fuzz harness (libFuzzer): any bytes as a font file for font_add_file; faces
// it accepts are also sized, measured and drawn, then removed again.
// Seeds: run once with QE_FONT_FUZZ_SEEDS=<dir> to write the test fonts there.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/font.h"
#include "platform/gfx.h"
#include "tests/platform/font_files.h"

using namespace qe::platform;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* seeds = std::getenv("QE_FONT_FUZZ_SEEDS")) {
    const std::string dir = seeds;
    qe::test::write_file(dir + "/seed.fnt", qe::test::as_file(qe::test::make_fnt()));
    qe::test::write_file(dir + "/seed.ttf", qe::test::as_file(qe::test::make_ttf("QeFuzz", 'a', false)));
    qe::test::write_file(dir + "/symbol.ttf", qe::test::as_file(qe::test::make_ttf("QeFuzzSym", 0xF061, true)));
  }
  qe::test::use_test_font_config();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/qe-font-fuzz-" + std::to_string(getpid()) + ".font";
  if (!qe::test::write_file(path, std::vector<unsigned char>(data, data + size))) return 0;
  if (font_add_file(path) > 0) {
    auto surface = Surface::create(PixelFormat::Xrgb8888, {64, 32});
    Canvas canvas(*surface);
    canvas.set_text_color(Rgb{255, 255, 255});
    for (const FontFamily& f : font_families()) {
      if (!f.private_file) continue;
      for (int32_t h : {-12, 20}) {
        FontRequest r;
        r.face = f.name;
        r.height = h;
        r.weight = h < 0 ? 700 : 400;
        r.italic = h > 0;
        if (auto font = Font::create(r)) {
          font->text_extent(u"Ag\u00e9\u4e2d");
          font->text_out(canvas, {2, 2}, u"AXa?\u20ac");
          font->coverage_mask(u"Wg");
          std::vector<uint8_t> table;
          (void)font->file_data(0x4f532f32, &table);
        }
      }
    }
    font_remove_file(path);
  }
  unlink(path.c_str());
  return 0;
}
