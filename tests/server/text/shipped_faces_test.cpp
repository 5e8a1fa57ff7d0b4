// The bitmap faces the build ships as .qef files draw exactly like the same
// faces of FONTS/Sarvint9.fon: every Latin-1 character, read back through the
// server's screen copy.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/files/files.h"
#include "server/render/server_palette.h"
#include "server/text/font_cache.h"
#include "server/vector/glyph_strings.h"
#include "server/win32/display_open.h"
#include "server/win32/draw_targets.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/primitives.h"
#include "server/win32/screen_pixels.h"
#include "server/win32/windows.h"

namespace qe {
namespace {

constexpr int32_t kWidth = 700, kHeight = 150;
constexpr int kCharsPerLine = 48;

// Without its .qef file a DeReded face comes from Sarvint9.fon.
int refuse_qef(const char* path, int mode) {
  const std::string p = path;
  if (p.size() > 4 && p.compare(p.size() - 4, 4, ".qef") == 0) {
    errno = ENOENT;
    return -1;
  }
  return qe_openA(path, mode);
}

class ShippedFaces : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SARVINT9", QE_BINARY_DIR, 1);
    const char* argv[] = {"Sarvint9", "-ram", "-vga=800x600"};
    ASSERT_EQ(open_display(3, const_cast<char**>(argv)), 0);
    window_ = OpenWindow(0, 0, kWidth, kHeight, 0, kModeNormal, nullptr, 0);
    ASSERT_EQ(select_window_dc(window_), 1);
  }
  void TearDown() override {
    clear_font_cache_for_tests();
    set_font_opener(nullptr);
    fill_brush().color = 0;
    if (screen_state().display) close_display();
    unsetenv("SARVINT9");
  }

  // The window after drawing the printable Latin-1 characters in the face,
  // as the screen copy reads it (32 bits, bottom-up rows).
  std::vector<uint8_t> drawn(int height, int32_t type, bool from_qef) {
    clear_font_cache_for_tests();
    set_font_opener(from_qef ? nullptr : refuse_qef);
    fill_brush().color = int32_t(0xFFFFFF00u);  // white
    const int32_t area[4] = {0, 0, kWidth, kHeight};
    EXPECT_EQ(fill_rect(area), 1);
    set_font(height, type);
    const font_entry* e = font_state().entry;
    EXPECT_NE(e, nullptr);
    if (!e) return {};
    EXPECT_EQ(e->bitmap != nullptr && e->windows == nullptr, from_qef);
    font_state().text_colour = 0;  // black
    text_background_colour = -1;
    std::u16string line;
    int32_t y = kHeight - height - 2;
    auto flush = [&] {
      draw_glyph_string(2, y, line.c_str());
      line.clear();
      y -= height + 1;
    };
    for (char16_t c = 0x21; c <= 0xFF; ++c) {
      if (c >= 0x7F && c <= 0xA0) continue;
      line += c;
      if (int(line.size()) == kCharsPerLine) flush();
    }
    flush();
    std::vector<uint8_t> pixels(size_t(dib_line_bytes(kWidth, 32)) * kHeight);
    EXPECT_NE(read_screen_pixels(0, 0, kWidth, kHeight, pixels.data(), 32), nullptr);
    return pixels;
  }

  platform::WindowId window_ = 0;
};

TEST_F(ShippedFaces, EachDrawsLikeItsFaceInTheServersFaceFile) {
  for (int height : {8, 10, 12, 14, 16, 20})
    for (int32_t type : {0, kFontBold}) {
      SCOPED_TRACE(testing::Message() << height << (type ? " bold" : ""));
      const std::vector<uint8_t> qef = drawn(height, type, true);
      const std::vector<uint8_t> fon = drawn(height, type, false);
      ASSERT_FALSE(qef.empty());
      size_t ink = 0, differ = 0;
      for (size_t i = 0; i < qef.size(); ++i) ink += qef[i] != 0xFF, differ += qef[i] != fon[i];
      EXPECT_GT(ink, 0u) << "something was drawn";
      EXPECT_EQ(differ, 0u);
    }
}

}  // namespace
}  // namespace qe
