// Lines of text with inline codes drawn onto an 8-bit software surface and
// compared with reviewed pictures ('.' colour 0, a digit or letter the palette
// index drawn); fonts from a small installation of test fonts.
#include "server/text/text_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "server/core/core_tables.h"
#include "server/core/request_loop.h"
#include "server/objects/object.h"
#include "server/objects/pools.h"
#include "server/render/box_fills.h"
#include "server/render/draw_state.h"
#include "server/render/server_palette.h"
#include "server/text/font_cache.h"
#include "server/win32/display_open.h"
#include "server/win32/draw_targets.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/primitives.h"
#include "server/win32/text_metrics.h"
#include "server/win32/windows.h"
#include "tests/server/text/unit_text.h"
#include "tests/server/objects/object_fixture.h"
#include "tests/server/render/pictures/bmp_fixture.h"
#include "tests/server/text/qef_writer.h"
#include "tests/server/vector/surface_fixture.h"
#include "tests/support/fixtures.h"

namespace qe {
namespace {

using Picture = std::vector<std::string>;

constexpr int32_t kFg = 1, kBg = 2;

// DeReded12: small_font (proportional, cell 12, ascent 9). QeDiacritical12
// (type 64): the same codes with filled boxes, to tell the faces apart.
test::TestFont filled_font() {
  test::TestFont t = test::small_font();
  for (auto& g : t.glyphs)
    for (auto& v : g.ink) v = 255;
  return t;
}

class TextOutput : public test::ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    setenv("SARVINT9", dir_.path().c_str(), 1);
    mkdir((dir_.path() + "/FONTS").c_str(), 0700);
    install("DeReded12.qef", test::small_font());
    install("QeDiacritical12.qef", filled_font());
    clear_font_cache_for_tests();
    ASSERT_GE(LoadFont(12, nullptr, 0), 0);
    font_state().text_colour = kFg;
    text_background_colour = -1;
    vector_target = &surface_.d;
  }
  void TearDown() override {
    vector_target = nullptr;
    text_object_flags() = TextObjectFlags{};
    text_background_colour = -1;
    clear_font_cache_for_tests();
    unsetenv("SARVINT9");
    ObjectModel::TearDown();
  }
  void install(const std::string& name, const test::TestFont& f) {
    const auto image = test::qef_image(f);
    ASSERT_TRUE(test::write_file(dir_.path() + "/FONTS/" + name, std::vector<unsigned char>(image.begin(), image.end())));
  }
  // The surface's rows as characters.
  Picture picture() {
    Picture rows;
    for (int32_t y = 0; y < surface_.d.height; ++y) {
      std::string row;
      for (int32_t x = 0; x < surface_.d.width; ++x) {
        const uint8_t v = *surface_.at(x, y);
        row.push_back(v == 0 ? '.' : v < 10 ? char('0' + v) : char('a' + v - 10));
      }
      rows.push_back(row);
    }
    return rows;
  }
  Picture render(int32_t x, const std::u16string& text) {
    std::fill(surface_.buffer.begin(), surface_.buffer.end() - test::TestSurface::kGuard, uint8_t(0));
    render_text(x, 0, text.c_str());
    EXPECT_TRUE(surface_.guard_intact());
    return picture();
  }
  static std::string dump(const Picture& p) {
    std::string s = "\n";
    for (const auto& r : p) s += "\"" + r + "\",\n";
    return s;
  }

  // One installation for the whole process: the server finds its directory
  // once and keeps it.
  static test::TempDir& install_dir() {
    static test::TempDir dir;
    return dir;
  }
  test::TempDir& dir_ = install_dir();
  test::TestSurface surface_{8, 40, 14};
};

#define EXPECT_PICTURE(actual, ...)                  \
  do {                                               \
    const Picture want_ = __VA_ARGS__;               \
    const Picture got_ = (actual);                   \
    EXPECT_EQ(got_, want_) << dump(got_);            \
  } while (0)

TEST_F(TextOutput, PlainTextAndACutOffEscape) {
  const Picture plain = render(1, u"aA");
  EXPECT_PICTURE(plain, {
                            "........................................",
                            "........................................",
                            "........................................",
                            "........................................",
                            "........................................",
                            ".........1..............................",
                            ".111....1.1.............................",
                            ".1.1...11111............................",
                            ".111...1...1............................",
                            "........................................",
                            "........................................",
                            "........................................",
                            "........................................",
                            "........................................",
                        });
  // Only the characters before a text's cut-off escape are drawn.
  EXPECT_EQ(render(1, u"aA\uFFFF@"), plain);
  EXPECT_EQ(render(1, std::u16string(u"aA\u0004/\u00ff  ")), plain);
  render_text(0, 0, nullptr);
  render_text(0, 0, u"");
  EXPECT_EQ(measure_text(nullptr, -1, 1), 0);
}

TEST_F(TextOutput, ATabGoesToTheNextStop) {
  text_tab_factor = 2;  // tab width 10 in a font of average width 5
  // At x = 9 with nothing before it the tab goes to 20, after text to the next stop.
  EXPECT_PICTURE(render(9, u"\t-"), {
                     "........................................",
                     "........................................",
                     "........................................",
                     "........................................",
                     "........................................",
                     ".....................111................",
                     "........................................",
                     "........................................",
                     "........................................",
                     "........................................",
                     "........................................",
                     "........................................",
                     "........................................",
                     "........................................",
                 });
  EXPECT_PICTURE(render(0, u"a\t-"), {
                     "........................................",
                     "........................................",
                     "........................................",
                     "........................................",
                     "........................................",
                     "...........111..........................",
                     "111.....................................",
                     "1.1.....................................",
                     "111.....................................",
                     "........................................",
                     "........................................",
                     "........................................",
                     "........................................",
                     "........................................",
                 });
  text_tab_factor = 8;
}

TEST_F(TextOutput, EscapesChangeFontAndColours) {
  // Type 64 ("p"), colours "/" and an invalid height: the starting colours at
  // the current height in the escape's face.
  EXPECT_PICTURE(render(0, u"a\uFFFFp//A"), {
                     "........................................",
                     "........................................",
                     "........................................",
                     "........................................",
                     "........................................",
                     "......11111.............................",
                     "111...11111.............................",
                     "1.1...11111.............................",
                     "111...11111.............................",
                     "........................................",
                     "........................................",
                     "........................................",
                     "........................................",
                     "........................................",
                 });
  // Foreground 3 and an opaque background 2 at height 12, then back.
  EXPECT_PICTURE(render(0, u"a\uFFFF 32A\uFFFF///a"), {
                     "......2222222...........................",
                     "......2222222...........................",
                     "......2222222...........................",
                     "......2222222...........................",
                     "......2222222...........................",
                     "......2232222...........................",
                     "111...2323222111........................",
                     "1.1...33333221.1........................",
                     "111...3222322111........................",
                     "......2222222...........................",
                     "......2222222...........................",
                     "......2222222...........................",
                     "........................................",
                     "........................................",
                 });
  // Underline on (type bit 0) in the starting face.
  EXPECT_PICTURE(render(0, u"\uFFFF1//a-"), {
                     "........................................",
                     "........................................",
                     "........................................",
                     "........................................",
                     "........................................",
                     ".......111..............................",
                     "111.....................................",
                     "1.1.....................................",
                     "111.....................................",
                     "11111111111.............................",
                     "........................................",
                     "........................................",
                     "........................................",
                     "........................................",
                 });
}

TEST_F(TextOutput, UnderlineKinds) {
  // Dotted (type word 0x1F9 + 48), then solid from one column in, two rows lower;
  // the object's own underline adds a second line under an escape's.
  EXPECT_PICTURE(render(0, u"\uFFFF\u0229//aA"), {
                     "........................................",
                     "........................................",
                     "........................................",
                     "........................................",
                     "........................................",
                     "........1...............................",
                     "111....1.1..............................",
                     "1.1...11111.............................",
                     "111...1...1.............................",
                     "........................................",
                     "........................................",
                     "1.1.1.1.1.1.1...........................",
                     "........................................",
                     "........................................",
                 });
  EXPECT_PICTURE(render(0, u"\uFFFF\u0329//aA"), {
                     "........................................",
                     "........................................",
                     "........................................",
                     "........................................",
                     "........................................",
                     "........1...............................",
                     "111....1.1..............................",
                     "1.1...11111.............................",
                     "111...1...1.............................",
                     "........................................",
                     "........................................",
                     ".111111111111...........................",
                     "........................................",
                     "........................................",
                 });
  text_object_flags().underline = true;
  EXPECT_PICTURE(render(0, u"\uFFFF1//aA"), {
                     "........................................",
                     "........................................",
                     "........................................",
                     "........................................",
                     "........................................",
                     "........1...............................",
                     "111....1.1..............................",
                     "1.1...11111.............................",
                     "111...1...1.............................",
                     "1111111111111...........................",
                     "1111111111111...........................",
                     "........................................",
                     "........................................",
                     "........................................",
                 });
}

TEST_F(TextOutput, OpaqueRunsMixWithTheHighlightWhileAsked) {
  test::TestSurface s32(32, 16, 14);
  vector_target = &s32.d;
  text_object_flags().opaque = true;
  text_background_colour = int32_t(0xC8000000u);  // red 200
  render_text(0, 0, u"a");
  EXPECT_EQ(s32.px32(5, 0), test::bgra(200, 0, 0, 255));
  text_object_flags().mix_highlight = true;
  text_object_flags().highlight_colour = int32_t(0x0000FF00u);  // blue 255
  render_text(0, 0, u"a");
  EXPECT_EQ(s32.px32(5, 0), test::bgra(200 * 180 / 256, 0, 255 * 75 / 256, 255));
  vector_target = &surface_.d;
}

TEST_F(TextOutput, EscapeHeightsAndBoldFaces) {
  install("DeReded14.qef", filled_font());
  // Background word "/" with height 14: ((14 << 10) | 47) + 1024 keeps the low bits at "/".
  const Picture taller = render(0, u"\uFFFF//\u3C2Fa");
  ASSERT_GE(LoadFont(14, nullptr, 0), 0);
  EXPECT_EQ(taller, render(0, u"a"));
  ASSERT_GE(LoadFont(12, nullptr, 0), 0);

  // The object's bold flag adds the bold bit to an escape's type.
  text_object_flags().bold = true;
  const Picture bold = render(0, u"\uFFFF0//a");
  text_object_flags().bold = false;
  ASSERT_GE(LoadFont(12, nullptr, kFontBold), 0);
  EXPECT_EQ(bold, render(0, u"a"));
  EXPECT_NE(bold, (LoadFont(12, nullptr, 0), render(0, u"a")));
}

TEST_F(TextOutput, OverstrikeTakesABoldFaceOfFontsThatAskForIt) {
  test::TestFont fixed = test::small_font();
  fixed.flags = 0x200;  // fixed pitch, bold by its own face
  install("DeReded12.qef", fixed);
  install("DeRededB12.qef", filled_font());
  clear_font_cache_for_tests();
  ASSERT_GE(LoadFont(12, nullptr, 0), 0);
  font_state().text_colour = kFg;
  const Picture overstruck = render(0, u"\uFFFF\u00b0//a");
  ASSERT_GE(LoadFont(12, nullptr, kFontBold), 0);
  EXPECT_EQ(overstruck, render(0, u"a"));
}

TEST_F(TextOutput, AMiddleDotEscapeWithSpacesDrawsABox) {
  // Box of the line height in the escape's foreground 3, outlined in its background 4;
  // the text after it keeps the starting face and colours.
  EXPECT_PICTURE(render(0, u"\uFFFF\u00b734    a"), {
                     "4444444444444444........................",
                     "4333333333333334........................",
                     "4333333333333334........................",
                     "4333333333333334........................",
                     "4333333333333334........................",
                     "4333333333333334........................",
                     "4333333333333334111.....................",
                     "43333333333333341.1.....................",
                     "4333333333333334111.....................",
                     "4333333333333334........................",
                     "4333333333333334........................",
                     "4444444444444444........................",
                     "........................................",
                     "........................................",
                 });
}

TEST_F(TextOutput, TreeCodesAndLineArt) {
  // A branch with a plus box in a tree cell of 16, then the text.
  EXPECT_PICTURE(render(0, u"\u0013-"), {
                     "........1...............................",
                     "........1...............................",
                     "....111111111...........................",
                     "....1fffffff1...........................",
                     "....1fff1fff1...........................",
                     "....1fff1fff1....111....................",
                     "....1f11111f1111........................",
                     "....1fff1fff1...........................",
                     "....1fff1fff1...........................",
                     "....1fffffff1...........................",
                     "....111111111...........................",
                     "........1...............................",
                     "........................................",
                     "........................................",
                 });
  // Last branch with a minus box; a cross in a character cell.
  EXPECT_PICTURE(render(0, u"\u0017\u009c"), {
                     "........1.........1.....................",
                     "........1.........1.....................",
                     "....111111111.....1.....................",
                     "....1fffffff1.....1.....................",
                     "....1fffffff1.....1.....................",
                     "....1fffffff1.....1.....................",
                     "....1f11111f111111111...................",
                     "....1fffffff1.....1.....................",
                     "....1fffffff1.....1.....................",
                     "....1fffffff1.....1.....................",
                     "....111111111.....1.....................",
                     "..................1.....................",
                     "........................................",
                     "........................................",
                 });
}

TEST_F(TextOutput, EngravedAndOverstruckText) {
  EXPECT_PICTURE(render(0, u"\uFFFF .2a"), {
                     "222222..................................",
                     "222222..................................",
                     "222222..................................",
                     "222222..................................",
                     "222222..................................",
                     "222222..................................",
                     "...222..................................",
                     ".f.f22..................................",
                     "...f22..................................",
                     "2fff22..................................",
                     "222222..................................",
                     "222222..................................",
                     "........................................",
                     "........................................",
                 });
  EXPECT_PICTURE(render(0, u"\uFFFF\u00b0//a"), {
                     "........................................",
                     "........................................",
                     "........................................",
                     "........................................",
                     "........................................",
                     "........................................",
                     "1111....................................",
                     "1111....................................",
                     "1111....................................",
                     "........................................",
                     "........................................",
                     "........................................",
                     "........................................",
                     "........................................",
                 });
}

// The same lines drawn on the window of the memory display, whose rows count
// upwards: the line's top at server y 30, read back from the screen.
class TextOnTheWindow : public TextOutput {
 protected:
  void SetUp() override {
    TextOutput::SetUp();
    const char* argv[] = {"Sarvint9", "-ram", "-vga=640x480"};
    ASSERT_EQ(open_display(3, const_cast<char**>(argv)), 0);
    window_ = OpenWindow(0, 0, 40, 40, 0, kModeNormal, nullptr, 0);
    ASSERT_EQ(select_window_dc(window_), 1);
    vector_target = nullptr;
  }
  void TearDown() override {
    fill_brush().color = 0;
    if (screen_state().display) close_display();
    TextOutput::TearDown();
  }
  // Window rows 30 down to 17 as a picture: the palette's index 1 and 2 as digits.
  Picture window_picture(const std::u16string& text) {
    fill_brush().color = int32_t(0xFFFFFF00u);
    const int32_t all[4] = {0, 0, 40, 40};
    fill_rect(all);
    render_text(0, 30, text.c_str());
    platform::Display& d = *screen_state().display;
    d.flush();
    const platform::Rect client = *d.client_rect(window_);
    Picture rows;
    for (int32_t y = 30; y > 30 - 14; --y) {
      std::string row;
      for (int32_t x = 0; x < 40; ++x) {
        auto px = d.read_screen(platform::Rect::from_xywh(client.left + x, client.top + 39 - y, 1, 1));
        const platform::Rgb c = px->decode(px->pixel({0, 0}));
        const auto& one = server_palette().entries[1];
        const auto& two = server_palette().entries[2];
        row.push_back(c.r == one[2] && c.g == one[1] && c.b == one[0]   ? '1'
                      : c.r == two[2] && c.g == two[1] && c.b == two[0] ? '2'
                      : c.r == 255 && c.g == 255 && c.b == 255          ? '.'
                                                                         : '?');
      }
      rows.push_back(row);
    }
    return rows;
  }
  platform::WindowId window_ = 0;
};

TEST_F(TextOnTheWindow, LinesLookAsOnSurfaces) {
  for (const std::u16string text : {u"aA-", u"a\uFFFF 12A\uFFFF///a", u"\u0013-\u009c", u"a\tZ"}) {
    SCOPED_TRACE(test::hex(text));
    vector_target = &surface_.d;
    Picture on_surface = render(0, text);
    vector_target = nullptr;
    // White (15) cannot be told from the window's white ground.
    for (auto& row : on_surface) std::replace(row.begin(), row.end(), 'f', '.');
    EXPECT_EQ(window_picture(text), on_surface) << dump(window_picture(text));
  }
}

TEST_F(TextOnTheWindow, PlusBoxesTakeTheLookOfTheDesign) {
  // The box of code 154 spans columns 4..12 and rows 2..10 below the line's top.
  auto colour_at = [&](int32_t x, int32_t row) {
    platform::Display& d = *screen_state().display;
    d.flush();
    const platform::Rect client = *d.client_rect(window_);
    auto px = d.read_screen(platform::Rect::from_xywh(client.left + x, client.top + 39 - (30 - row), 1, 1));
    const platform::Rgb c = px->decode(px->pixel({0, 0}));
    return std::array<int, 3>{c.r, c.g, c.b};
  };
  auto entry = [](int32_t i) {
    const auto& e = server_palette().entries[size_t(i)];
    return std::array<int, 3>{e[2], e[1], e[0]};
  };
  int32_t light = 0, dark = 0;
  shade_colors(design_background(), &light, &dark);
  frame_style* const saved = core_tables().frame_styles;
  frame_style table[kFrameStyleCount] = {};
  core_tables().frame_styles = table;
  struct Case {
    int32_t kind;
    int32_t upper_left, lower_right, inside;
  } cases[] = {
      {0, kFg, kFg, 15},                        // the plain design: lines in the text colour
      {4, 15, dark, design_background()},       // 3D designs: raised
      {14, 15, dark, design_background()},
      {7, dark, dark, 15},                      // other designs: soft lines
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    table[0].kind = c.kind;
    window_picture(u"\u009a");
    EXPECT_EQ(colour_at(4, 2), entry(c.upper_left));
    EXPECT_EQ(colour_at(4, 6), entry(c.upper_left));
    EXPECT_EQ(colour_at(12, 10), entry(c.lower_right));
    EXPECT_EQ(colour_at(12, 6), entry(c.lower_right));
    EXPECT_EQ(colour_at(5, 3), entry(c.inside));
    EXPECT_EQ(colour_at(8, 6), entry(kFg)) << "the bars";
    EXPECT_EQ(colour_at(8, 4), entry(kFg));
  }
  // Palette surfaces keep the plain look under any design.
  table[0].kind = 4;
  vector_target = &surface_.d;
  const Picture p = render(0, u"\u009a");
  vector_target = nullptr;
  EXPECT_EQ(p[2].substr(4, 9), "111111111");
  EXPECT_EQ(p[10].substr(4, 9), "111111111");
  core_tables().frame_styles = saved;
}

TEST_F(TextOutput, InlineIconsNameTheirImages) {
  ASSERT_GE(make_rsc("icons"), 0);
  const int32_t tree = make_tree({QE_ICON, QE_P_BOX});
  const std::u16string in_tree = {4, u'/', char16_t(u'0' + tree)};
  using K = InlineImageKind;
  struct Case {
    const char* name;
    std::u16string text;
    K kind;
    int32_t index;
  } cases[] = {
      {"built-in slot", u"\u0004//    3", K::builtin_slot, 3},
      {"a slot beyond the 40", u"\u0004//   45", K::builtin_slot, 1},
      {"icon pool", u"\u0004/-    2", K::icon_pool, 2},
      {"vector pool", u"\u0004/)    7", K::vector_pool, 7},
      {"icon object", in_tree + u"    0", K::object, 0},
      {"object of another type", in_tree + u"    1", K::builtin_slot, 1},
      {"missing object", in_tree + u"   99", K::builtin_slot, 1},
      {"no number", u"\u0004//   -1", K::none, -1},
      {"a task's icon", u"\u0004+3    0", K::task_icon, 3},
      {"escapes are passed over whole", u"\uFFFF\u0004ab\u0004//    5", K::builtin_slot, 5},
      {"a cut-off icon is none", u"a\u0004//  ", K::none, -1},
      {"a resource that is not there", u"\u0004Z0    0", K::builtin_slot, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    error_word = 1234;
    const inline_image img = text_inline_icon(c.text.c_str());
    EXPECT_EQ(img.kind, c.kind);
    EXPECT_EQ(img.index, c.index);
    EXPECT_EQ(error_word, 1234);
  }
  EXPECT_EQ(text_inline_icon(nullptr).kind, K::none);
}

TEST_F(TextOutput, InlineIconsShowTheirImageInACellOfAtLeastSixteen) {
  ASSERT_GE(make_rsc("icons"), 0);
  const int32_t id = add_pool_entry(QE_ICON_POOL, -1, nullptr);
  pool_entry* e = find_pool_item(QE_ICON_POOL, id);
  ASSERT_NE(e, nullptr);
  const std::vector<uint8_t> image = test::bmp8(16, 16, {}, std::vector<uint8_t>(256, 5));
  e->data = test::heap_copy(image);
  e->size = int32_t(image.size());
  save_rsc_globals();
  std::u16string icon = u"\u0004/-";  // resource current, tree 253: the icon pool
  const std::string number = std::to_string(id);
  for (char ch : std::string(5 - number.size(), ' ') + number) icon += char16_t(ch);
  icon += u"-";
  const Picture p = render(2, icon);
  for (int32_t y = 0; y < 14; ++y) EXPECT_EQ(p[size_t(y)].substr(2, 16), std::string(16, '5')) << dump(p);
  EXPECT_EQ(p[5].substr(18, 5), ".111.");  // '-' after the cell, one column into its own
  // An image that cannot be shown leaves the cell as it was.
  EXPECT_EQ(render(2, u"\u0004//    3-")[5].substr(0, 23), std::string(19, '.') + "111.");
}

TEST_F(TextOutput, WidthsOfTheSpecialCodes) {
  // Character width 5, line height 12.
  struct Case {
    qe_wchar code;
    int32_t width;
  } cases[] = {{12, 5}, {14, 5}, {31, 5}, {156, 5}, {159, 5}, {16, 16}, {23, 16}, {151, 16}, {155, 16},
               {153, 4}, {0x3000, 12}, {0x303F, 6}, {1, 0}, {9, 0}, {'a', 0}, {150, 0}};
  for (const Case& c : cases) EXPECT_EQ(special_char_width(c.code), c.width) << int(c.code);
}

TEST(WideCjk, DoubleCellRanges) {
  for (qe_wchar c : {0x1101, 0x11FF, 0x3000, 0x4E00, 0xD7AF, 0xFF00, 0xFF60, 0xFFE0, 0xFFE6})
    EXPECT_TRUE(is_wide_cjk_char(c)) << int(c);
  for (qe_wchar c : {0x1100, 0x1200, 0x2FFF, 0xD7B0, 0xFEFF, 0xFF61, 0xFFDF, 0xFFE7, 0x41})
    EXPECT_FALSE(is_wide_cjk_char(c)) << int(c);
}

TEST(ListMemoryPos, ColumnUnlessTheLineLiesBeyondTheList) {
  list_rec list{};
  list.line_count = 3;
  EXPECT_EQ(bidi_list_memory_pos(&list, 2, 7), 7);
  EXPECT_EQ(bidi_list_memory_pos(&list, 3, 7), 0);
  EXPECT_EQ(bidi_list_memory_pos(&list, -1, 7), 7);
  list.line_count = 0;
  EXPECT_EQ(bidi_list_memory_pos(&list, 5, 7), 7);
  EXPECT_EQ(bidi_list_memory_pos(nullptr, 5, 7), 7);
}

}  // namespace
}  // namespace qe
