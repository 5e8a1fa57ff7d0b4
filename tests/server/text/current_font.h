// A parsed test font made the current font for the duration of a test scope.
#ifndef QE_TESTS_SERVER_TEXT_CURRENT_FONT_H
#define QE_TESTS_SERVER_TEXT_CURRENT_FONT_H

#include <string>

#include "server/text/font_cache.h"
#include "tests/server/text/qef_writer.h"

namespace qe::test {

constexpr uint32_t kInk = 0xC8640000;  // rgb(200, 100, 0)

// A font entry over a parsed test font, made current with the text colour kInk.
struct CurrentFont {
  explicit CurrentFont(const TestFont& t, int32_t type = 0) {
    const auto image = qef_image(t);
    const std::string path = "/FONTS/Test" + std::to_string(t.nominal_height) + ".qef";
    entry.bitmap = parse_qef_font(image.data(), image.size(), path.c_str());
    saved = font_state();
    font_state().entry = &entry;
    font_state().type = type;
    font_state().text_colour = int32_t(kInk);
    if (const qef_font* f = entry.bitmap) {
      FontState& s = font_state();
      s.height = t.nominal_height;
      s.line_height = f->line_height;
      s.char_width = (f->flags & kQefProportional) ? f->char_width : f->char_width + f->spacing;
      s.ascent = f->ascent;
      s.descent = f->descent;
    }
  }
  ~CurrentFont() {
    font_state() = saved;
    free_qef_font(entry.bitmap);
  }
  CurrentFont(const CurrentFont&) = delete;
  CurrentFont& operator=(const CurrentFont&) = delete;
  font_entry entry{};
  FontState saved;
};

}  // namespace qe::test

#endif
