// Script classes, the East Asian vote over cjk.tbl, and glyphs from substitute fonts.
#include "server/text/char_script.h"

#include <gtest/gtest.h>

#include "server/win32/windows_fonts.h"
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "server/core/server.h"
#include "server/text/font_cache.h"
#include "tests/server/text/qef_writer.h"
#include "tests/support/fixtures.h"

namespace qe {
namespace {

constexpr qe_wchar kIdeograph = 0x4E2D;

class CharScript : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SARVINT9", dir_.path().c_str(), 1);
    mkdir((dir_.path() + "/FONTS").c_str(), 0700);
    mkdir((dir_.path() + "/CONFIG").c_str(), 0700);
    reset_char_script_state();
    clear_font_cache_for_tests();
    set_gdi_fonts_for_tests(false);  // the bitmap faces alone
    server_state().language = 0;
  }
  void TearDown() override {
    set_gdi_fonts_for_tests(true);
    clear_font_cache_for_tests();
    reset_char_script_state();
    server_state().language = -1;
    unsetenv("SARVINT9");
  }
  // cjk.tbl with every ideograph for no class but kIdeograph for all four.
  void write_table(size_t size = 20992) {
    std::vector<unsigned char> t(size, 0);
    if (size > kIdeograph - 0x4E00) t[kIdeograph - 0x4E00] = 0x0f;
    ASSERT_TRUE(test::write_file(dir_.path() + "/CONFIG/cjk.tbl", t));
  }
  void install(const std::string& name, const std::vector<uint16_t>& codes) {
    test::TestFont f = test::small_font();
    f.glyphs.clear();
    for (uint16_t c : codes) f.glyphs.push_back(test::picture_glyph(c, 9, 0, 0, {"##", "##"}));
    const auto image = test::qef_image(f);
    ASSERT_TRUE(test::write_file(dir_.path() + "/FONTS/" + name, std::vector<unsigned char>(image.begin(), image.end())));
  }
  test::TempDir dir_;
};

TEST_F(CharScript, ClassesOfSingleCharacters) {
  struct Case {
    std::u16string text;
    int at;
    int want;
  };
  const Case cases[] = {
      {u"A", 0, 0},          {u"\u00E9", 0, 0},     {u"\u03C1", 0, 13},    {u"\u0414", 0, 14},
      {u"\u05DB", 0, 40},    {u"\u0671", 0, 18},    {u"\uFE91", 0, 18},    {u"\u02BE", 0, 18},
      {u"\u0915", 0, 41},    {u"\u0995", 0, 26},    {u"\uE010", 0, 41},    {u"\uE100", 0, 26},
      {u"\u0915\u0964", 1, 41}, {u"\u0995\u0996\u0915\u0964", 3, 26}, {u"\u0964", 0, 41},
      {u"\u0E01", 0, 73},    {u"\u1100", 0, 8},     {u"\u0300", 0, 0},     {u"\u2010", 0, 0},
      {u"\u3042", 0, 5},     {u"\uAC00", 0, 8},     {u"\u3105", 0, 7},
  };
  // No whole-text class and language 0: characters outside the vote take the language.
  for (const auto& c : cases) EXPECT_EQ(char_script(c.text.c_str(), c.at, 2), c.want) << c.text.size() << " " << c.at;
  server_state().language = 14;
  EXPECT_EQ(char_script(u"\u2010", 0, 2), 14);
}

TEST_F(CharScript, KanaFollowTheLanguageWithoutAWholeTextClass) {
  struct Case {
    int32_t language;
    int want;
  };
  const Case cases[] = {{0x501D, 6}, {6, 6}, {0x731D, 6}, {7, 7}, {0x021D, 7}, {5, 5}, {0, 5}, {8, 5}};
  for (const auto& c : cases) {
    server_state().language = c.language;
    EXPECT_EQ(char_script(u"\u30A2", 0, 2), c.want) << std::hex << c.language;
  }
}

TEST_F(CharScript, WholeTextVote) {
  write_table();
  const std::u16string kana_and_ideograph = std::u16string(u"\u3042") + kIdeograph;
  const std::u16string hangul_and_ideograph = std::u16string(u"\uAC00\uAC01") + kIdeograph;
  EXPECT_EQ(char_script(kana_and_ideograph.c_str(), 0, 0), 5);
  EXPECT_EQ(char_script(hangul_and_ideograph.c_str(), 0, 0), 8);
  EXPECT_EQ(char_script(u"ABC", 0, 0), -1);
  // Kana and Hangul share no class: the plurality is kept, the text gets -2.
  EXPECT_EQ(char_script(u"\u3042\uAC00\uAC01", 0, 0), -2);
  {
    WholeTextClass scope(hangul_and_ideograph.c_str());
    EXPECT_EQ(char_script(hangul_and_ideograph.c_str(), 2, 2), 8);
    WholeTextClass nested(kana_and_ideograph.c_str());
    EXPECT_EQ(char_script(kana_and_ideograph.c_str(), 1, 2), 8);  // the outer text's class holds
  }
  // Escapes are passed over: the kana inside one does not vote.
  const std::u16string escaped = std::u16string(u"\uFFFF\u3042\u3042\u3042\uAC00") + kIdeograph;
  EXPECT_EQ(char_script(escaped.c_str(), 0, 0), 8);
}

TEST_F(CharScript, TableOfAnotherSizeIsIgnored) {
  write_table(20991);
  const std::u16string ideographs = std::u16string(2, kIdeograph);
  EXPECT_EQ(char_script(ideographs.c_str(), 0, 0), -1);
}

TEST_F(CharScript, IdeographsComeFromTheRowOfTheText) {
  write_table();
  install("SansSerif12.qef", {'A', 'B'});
  install("Gothic12.qef", {kIdeograph});
  install("BaekmukGulim12.qef", {kIdeograph, 0xAC00});
  install("QeDiacritical12.qef", {0x0301});
  ASSERT_GE(LoadFont(12, u"SansSerif", 0), 0);
  font_entry* latin = font_state().entry;
  struct Case {
    std::u16string text;
    const char* font;
  };
  const Case cases[] = {
      {std::u16string(u"\u3042") + kIdeograph, "Gothic12"},
      {std::u16string(u"\uAC00\uAC01") + kIdeograph, "BaekmukGulim12"},
      {std::u16string(u"x") + kIdeograph + u"\u0301", "QeDiacritical12"},
  };
  for (const auto& c : cases) {
    select_font_entry(latin, 12, 0);
    WholeTextClass scope(c.text.c_str());
    const int at = c.font[0] == 'Q' ? 2 : static_cast<int>(c.text.size()) - 1;
    font_entry* used = nullptr;
    ASSERT_NE(font_lookup_glyph(latin, c.text.c_str(), at, &used, true), nullptr) << c.font;
    ASSERT_NE(used, nullptr);
    EXPECT_STREQ(used->bitmap->base_name, c.font);
    EXPECT_EQ(font_state().entry, used);  // the substitute stays current
  }
  // A Latin character the Latin font lacks is missing: its row is the font's own.
  select_font_entry(latin, 12, 0);
  font_entry* used = nullptr;
  EXPECT_EQ(font_lookup_glyph(latin, u"\u00E9", 0, &used, true), nullptr);
  EXPECT_EQ(font_state().entry, latin);
  // A script without any font leaves the current font.
  EXPECT_EQ(font_lookup_glyph(latin, u"\u0E01", 0, &used, true), nullptr);
  EXPECT_EQ(font_state().entry, latin);
}

}  // namespace
}  // namespace qe
