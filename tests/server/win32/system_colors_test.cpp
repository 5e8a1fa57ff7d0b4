// The system look on the 32-bit memory display: system colours into the
// design's slots, the visual style's theme colours, metrics, the interface
// font and the user's language.
#include "server/win32/system_colors.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/font.h"
#include "server/core/design_colors.h"
#include "server/core/server.h"
#include "server/render/server_palette.h"
#include "server/text/font_cache.h"
#include "server/win32/display_open.h"
#include "server/win32/windows_fonts.h"
#include "tests/platform/font_files.h"

namespace qe {
namespace {

uint32_t rgb(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }
uint32_t colour(int32_t index) { return palette_entry(index) & 0xFFFFFF; }

class SystemLookTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(test::use_test_font_config()); }
  void SetUp() override {
    const char* argv[] = {"Sarvint9", "-ram", "-vga=640x480"};
    ASSERT_EQ(open_display(3, const_cast<char**>(argv)), 0);
    system_look() = SystemLook{};
    server_state().language = -1;
  }
  void TearDown() override {
    override_system_color(kColorActiveCaption, -1);
    server_state().language = -1;
    close_display();
  }
};

TEST_F(SystemLookTest, TheBlueLookOfTheProfile) {
  apply_system_colors();
  const SystemLook& s = system_look();
  EXPECT_EQ(colour(s.highlight[0]), rgb(0, 120, 215));
  EXPECT_EQ(s.highlight_index, 79);
  EXPECT_EQ(s.dark_shadow_index, 80);
  EXPECT_EQ(s.menu_height, 20);
  EXPECT_EQ(s.caption_height, 23);
  EXPECT_EQ(design_state().settings.menu_height, 20);
  EXPECT_EQ(design_state().settings.caption_height, 23);
  EXPECT_EQ(colour(s.selection_background), rgb(220, 220, 220));
  EXPECT_EQ(colour(s.theme_border[0]), rgb(127, 157, 185));
  EXPECT_EQ(s.theme_border[1], s.theme_border[0]);
  EXPECT_EQ(colour(s.scroll_bar), rgb(243, 241, 236));
  EXPECT_EQ(s.theme_colour, 74);
  EXPECT_EQ(s.menu_background, 32);
  EXPECT_EQ(colour(s.window_colour[0]), rgb(255, 255, 255));
  EXPECT_EQ(colour(s.menu_colour), rgb(240, 240, 240));
  EXPECT_EQ(colour(s.active_caption), rgb(153, 180, 209));
  EXPECT_EQ(s.menu_flags & 0x6000000, 0x6000000);
  EXPECT_EQ(s.depth_class, 4);
  EXPECT_EQ(s.menu_item_height, 19);
  // The caption bar darkens until its mean is 100 or less.
  const uint32_t bar = colour(s.caption_bar);
  EXPECT_LE(((bar >> 16 & 0xFF) + (bar >> 8 & 0xFF) + (bar & 0xFF)) / 3, 100u);
}

TEST_F(SystemLookTest, ASilverCaptionGivesTheSilverColours) {
  override_system_color(kColorActiveCaption, 191 | 191 << 8 | 191 << 16);
  apply_system_colors();
  const SystemLook& s = system_look();
  EXPECT_EQ(colour(s.selection_background), rgb(227, 227, 235));
  EXPECT_EQ(s.theme_dark, 61);
  EXPECT_EQ(colour(s.scroll_bar), rgb(236, 238, 243));
  EXPECT_EQ(colour(s.selection_light[0]), rgb(198, 197, 215));
  EXPECT_EQ(s.menu_background, s.selection_background);
  EXPECT_EQ(s.menubar_border, s.menu_shade);
}

TEST_F(SystemLookTest, TheInterfaceFontIsTheProfilesSansSerifFace) {
  const int32_t type = design_state().settings.font_type, height = design_state().settings.font_height;
  apply_system_colors();
  platform::FontRequest sans;
  sans.face = "sans-serif";
  sans.height = -12;
  const auto best = platform::Font::create(sans);
  ASSERT_NE(best, nullptr);
  EXPECT_EQ(system_look().interface_face, best->face());
  EXPECT_EQ(interface_font().face, best->face());
  EXPECT_FALSE(interface_font().forced);
  EXPECT_EQ(system_look().interface_font_slot, 240);
  const int index = find_font(240, 12);
  ASSERT_GE(index, 0);
  EXPECT_EQ(font_cache_at(index)->flags, 3);
  EXPECT_EQ(design_state().settings.menu_font_type, 240);
  EXPECT_EQ(design_state().settings.menu_font_height, 12);
  // A face the icon-title list does not name leaves the default font.
  EXPECT_EQ(design_state().settings.font_type, type);
  EXPECT_EQ(design_state().settings.font_height, height);
}

TEST(SystemLookEightBits, ColoursAreTheNearestFixedSlotsAndMenusAreNotFlat) {
  ASSERT_TRUE(test::use_test_font_config());
  const char* argv[] = {"Sarvint9", "-ram", "-vga=640x480x8"};
  ASSERT_EQ(open_display(3, const_cast<char**>(argv)), 0);
  system_look() = SystemLook{};
  const int32_t v = get_system_color(kColorHighlight);
  ASSERT_GE(v, 0);
  bool fixed = false;
  for (int i = 0; i < 150 && !fixed; ++i) {
    const auto c = fixed_color(i);
    fixed = v == (c[0] | c[1] << 8 | c[2] << 16);
  }
  EXPECT_TRUE(fixed);
  apply_system_colors();
  const SystemLook& s = system_look();
  EXPECT_EQ(s.depth_class, 1);
  EXPECT_EQ(s.look_flags & 0x20, 0x20);  // no theme colours
  EXPECT_EQ(s.menubar_border_dark, 0);
  EXPECT_EQ(get_system_color(999), -1);
  server_state().language = -1;
  close_display();
}

TEST(UserLanguage, FromTheLocaleVariablesInTheirOrder) {
  const struct {
    const char* lang;
    int32_t number;
  } cases[] = {{"nl_NL.UTF-8", 32}, {"zh_TW", 6}, {"zh_HK.UTF-8", 6}, {"zh_CN", 7}, {"zh_SG", 7}, {"C", 1},
               {"de_DE", 0},        {"el_GR", 13}, {"fr", 2},          {"ja_JP", 5}, {"ko", 8},  {"pt_BR", 9},
               {"ru_RU", 14},       {"sv", 15},    {"tr_TR", 16},      {"it", 3},    {"pl", 10}, {"den", 1}};
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  for (const auto& c : cases) {
    setenv("LANG", c.lang, 1);
    EXPECT_EQ(user_language_number(), c.number) << c.lang;
  }
  setenv("LC_MESSAGES", "fr_FR", 1);
  EXPECT_EQ(user_language_number(), 2);
  setenv("LC_ALL", "de_DE", 1);
  EXPECT_EQ(user_language_number(), 0);
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  unsetenv("LANG");
  EXPECT_EQ(user_language_number(), 1);
}

}  // namespace
}  // namespace qe
