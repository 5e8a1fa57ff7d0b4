// The font cache over font files in a temporary installation: height walks, files
// opened once, style fall-backs, load-font keys and releases.
#include "server/text/font_cache.h"

#include <gtest/gtest.h>

#include "server/win32/windows_fonts.h"
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "library/files/files.h"
#include "server/core/tasks.h"
#include "server/core/design_colors.h"
#include "server/core/memory.h"
#include "server/objects/pools.h"
#include "server/objects/resources.h"
#include "server/text/glyphs.h"
#include "server/text/text_output.h"
#include "server/win32/text_metrics.h"
#include "tests/server/objects/object_fixture.h"
#include "tests/server/text/qef_writer.h"
#include "tests/support/fixtures.h"

namespace qe {
namespace {

std::map<std::string, int> g_opens;

int counting_open(const char* path, int mode) {
  ++g_opens[path];
  return qe_openA(path, mode);
}

// Tasks 1..7 in an in-process task table.
class FontCache : public test::ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    setenv("SARVINT9", dir_.path().c_str(), 1);
    mkdir(fonts().c_str(), 0700);
    g_opens.clear();
    set_font_opener(counting_open);
    clear_font_cache_for_tests();
    set_gdi_fonts_for_tests(false);  // the bitmap faces alone
    set_current_task(1);
  }
  void TearDown() override {
    set_gdi_fonts_for_tests(true);
    clear_font_cache_for_tests();
    set_font_opener(nullptr);
    unsetenv("SARVINT9");
    ObjectModel::TearDown();
  }
  std::string fonts() const { return dir_.path() + "/FONTS"; }
  void install(const std::string& name, const test::TestFont& f) {
    const auto image = test::qef_image(f);
    ASSERT_TRUE(test::write_file(fonts() + "/" + name, std::vector<unsigned char>(image.begin(), image.end())));
  }
  int opens_of(const std::string& name) { return g_opens[fonts() + "/" + name]; }
  test::TempDir dir_;
};

TEST_F(FontCache, NamedFaceWalksDownToAStandardHeightOnce) {
  install("Times12.qef", test::small_font());
  const int32_t key = load_font(u"Times", 13, kFamilyTimes);
  ASSERT_EQ(key, 136);
  EXPECT_EQ(opens_of("Times13.qef"), 1);
  EXPECT_EQ(opens_of("Times12.qef"), 1);
  const FontState& s = font_state();
  ASSERT_NE(s.entry, nullptr);
  EXPECT_STREQ(s.entry->bitmap->base_name, "Times12");
  EXPECT_EQ(s.height, 12);  // the height actually loaded after a walk
  EXPECT_EQ(s.line_height, 12);
  EXPECT_EQ(s.entry->height, 13);  // cached under the request
  EXPECT_NE(s.entry->bitmap->type & kFontSerif, 0);

  // The second request of the same font opens nothing.
  g_opens.clear();
  EXPECT_EQ(load_font(u"Times", 13, kFamilyTimes), 144);
  EXPECT_TRUE(g_opens.empty());
  EXPECT_EQ(font_cache_count(), 1);
  EXPECT_EQ(s.entry->use_count, 2);
}

TEST_F(FontCache, MissingPathIsOpenedOnce) {
  EXPECT_EQ(LoadFont(14, u"Nowhere", 0), -1);
  EXPECT_EQ(LoadFont(14, u"Nowhere", 0), -1);
  EXPECT_EQ(opens_of("Nowhere14.qef"), 1);
  EXPECT_EQ(opens_of("Nowhere12.qef"), 1);
  EXPECT_EQ(font_state().entry, nullptr);
}

TEST_F(FontCache, UnnamedRequestsHitTheCache) {
  install("DeReded12.qef", test::small_font());
  const int index = LoadFont(12, nullptr, 0);
  ASSERT_GE(index, 0);
  g_opens.clear();
  EXPECT_EQ(LoadFont(12, nullptr, 0), index);
  set_font(-1, -1);
  EXPECT_TRUE(g_opens.empty());
  EXPECT_EQ(font_state().entry, font_cache_at(index));
}

// Italic bitmap faces are drawn slanted from the upright files, so italic and
// bold-italic requests come back to their first entry.
TEST_F(FontCache, RepeatedStyledRequestsKeepOneEntryAndOpenEachFileOnce) {
  struct Case {
    const char* what;
    int32_t type;
    int height;
    std::vector<std::string> files;
    std::map<std::string, int> opens;
    bool emulated;
  };
  const Case cases[] = {
      {"italic", kFontItalic, 12, {"DeReded12.qef"}, {{"DeReded12.qef", 1}}, false},
      {"bold italic", kFontBold | kFontItalic, 14, {"DeRededB14.qef"}, {{"DeRededB14.qef", 1}}, false},
      {"bold italic, bold emulated",
       kFontBold | kFontItalic,
       16,
       {"DeReded16.qef"},
       {{"DeRededB16.qef", 1}, {"DeReded16.qef", 1}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_font_cache_for_tests();
    g_opens.clear();
    for (const std::string& file : c.files) install(file, test::small_font(c.height));
    for (int n = 0; n < 10; ++n) set_font(c.height, c.type);
    EXPECT_EQ(font_cache_count(), 1);
    for (const auto& [file, count] : c.opens) EXPECT_EQ(opens_of(file), count) << file;
    const FontState& s = font_state();
    ASSERT_NE(s.entry, nullptr);
    EXPECT_EQ(s.entry->type, c.type);
    EXPECT_EQ(s.type, c.type);  // drawn slanted
    EXPECT_EQ((s.entry->bitmap->type & kFontBoldEmulated) != 0, c.emulated);
  }
}

TEST_F(FontCache, AnItalicKeyFindsItsFontAgain) {
  install("Fa12.qef", test::small_font());
  install("DeReded12.qef", test::small_font());
  const int32_t key = load_font(u"Fa", 12, kFontItalic);
  ASSERT_EQ(key, 136 | kFontItalic);
  font_entry* fa = font_state().entry;
  EXPECT_EQ(load_font(u"Fa", 12, kFontItalic), 144 | kFontItalic);
  EXPECT_EQ(font_cache_count(), 1);
  EXPECT_EQ(opens_of("Fa12.qef"), 1);
  EXPECT_EQ(fa->use_count, 2);

  // Another font, then the key's again: selected from the cache.
  set_font(12, 0);
  ASSERT_NE(font_state().entry, fa);
  g_opens.clear();
  set_font(12, key);
  EXPECT_EQ(font_state().entry, fa);
  EXPECT_TRUE(g_opens.empty());
  EXPECT_EQ(font_cache_count(), 2);
}

// Faces a resource lists load from their own files, whatever the style and
// height, and go when the resource's fonts are freed.
TEST_F(FontCache, ResourceFacesLoadTheirFilesAndGoWithTheResource) {
  ASSERT_GE(make_rsc("faces"), 0);
  const int32_t id = add_pool_entry(QE_FONT_POOL, -1, "FACE");
  ASSERT_EQ(id, 256);
  char16_t* listed = mem_alloc_wchars(3);
  std::copy_n(u"Fa", 3, listed);
  rsc().font_pool[0].data = listed;
  install("Fa12.qef", test::small_font());
  install("FaB12.qef", test::small_font());
  install("Fa100.qef", test::small_font(100));
  install("DeReded12.qef", test::small_font());
  ASSERT_GE(LoadFont(12, nullptr, 0), 0);  // not the resource's

  struct Case {
    int32_t type;
    int height;
    const char* file;
  };
  const Case cases[] = {
      {id, 12, "Fa12"},
      {id | kFontItalic, 12, "Fa12"},
      {id | kFontBold | kFontItalic, 12, "FaB12"},
      {id | kFontBold | kFontUnderline, 12, "Fa12"},  // underline: no bold mark
      {id, 100, "Fa100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.type << std::dec << " at " << c.height);
    const int index = LoadFont(c.height, nullptr, c.type);
    ASSERT_GE(index, 0);
    const qef_font* f = font_cache_at(index)->bitmap;
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->base_name, c.file);
    EXPECT_EQ(f->type & kFontBoldEmulated, 0);
  }
  EXPECT_EQ(opens_of("FaBB12.qef"), 0);
  ASSERT_EQ(font_cache_count(), 6);

  free_rsc_fonts();
  ASSERT_EQ(font_cache_count(), 1);
  EXPECT_EQ(std::u16string(font_cache_at(0)->name), u"DeReded12");
}

TEST_F(FontCache, BoldWithoutABoldFileIsEmulated) {
  test::TestFont regular = test::small_font();
  install("Serif12.qef", regular);
  const int index = LoadFont(12, u"Serif", kFontBold);
  ASSERT_GE(index, 0);
  EXPECT_EQ(opens_of("SerifB12.qef"), 1);
  const qef_font* f = font_cache_at(index)->bitmap;
  EXPECT_NE(f->type & kFontBoldEmulated, 0);
  // 'A' advances 7 in the file, '-' 5.
  EXPECT_EQ(f->advances['A'], 8);
  EXPECT_EQ(f->advances['-'], 6);

  clear_font_cache_for_tests();
  const int plain = LoadFont(12, u"Serif", 0);
  ASSERT_GE(plain, 0);
  EXPECT_EQ(font_cache_at(plain)->bitmap->advances['A'], 7);
  EXPECT_EQ(font_cache_at(plain)->bitmap->type & kFontBoldEmulated, 0);
}

TEST_F(FontCache, AdvanceTableOfFixedFontsAndTheSpace) {
  test::TestFont fixed = test::small_font();
  fixed.flags = 0;
  fixed.spacing = 1;
  fixed.glyphs.erase(fixed.glyphs.begin());  // no space glyph
  install("Courier12.qef", fixed);
  const int index = LoadFont(12, u"Courier", 0);
  ASSERT_GE(index, 0);
  const qef_font* f = font_cache_at(index)->bitmap;
  EXPECT_EQ(f->advances['A'], 6 + 1);
  EXPECT_EQ(f->advances[' '], 1 + 8);  // spacing + maximum width
  EXPECT_EQ(f->advances['Z'], 0);
  EXPECT_EQ(font_state().char_width, 6 + 1);
}

TEST_F(FontCache, LongFormAdvancesInTheTable) {
  test::TestFont big = test::small_font();
  big.glyphs = {{'M', 100, 0, 0, 3, 1, {255, 255, 255}}};
  install("Wide12.qef", big);
  ASSERT_GE(LoadFont(12, u"Wide", 0), 0);
  EXPECT_EQ(font_state().entry->bitmap->advances['M'], 100);
}

TEST_F(FontCache, FifteenthKeyIsRefused) {
  install("DeReded12.qef", test::small_font());
  for (int n = 0; n < 14; ++n) {
    const std::u16string name = u"F" + std::u16string(1, static_cast<char16_t>(u'a' + n));
    install("F" + std::string(1, static_cast<char>('a' + n)) + "12.qef", test::small_font());
    EXPECT_EQ(load_font(name.c_str(), 12, 0), 136 + 8 * n);
  }
  install("Fz12.qef", test::small_font());
  EXPECT_EQ(load_font(u"Fz", 12, 0), -1);
  EXPECT_EQ(opens_of("Fz12.qef"), 0);
  // Another task has keys of its own; freeing one frees its number.
  set_current_task(2);
  EXPECT_EQ(load_font(u"Fa", 12, kFontBold), 136 | kFontBold);
  set_current_task(1);
  EXPECT_EQ(free_font_key(1, 144), 0);
  EXPECT_EQ(free_font_key(1, 144), -1);
  EXPECT_EQ(load_font(u"Fz", 12, 0), 144);
}

TEST_F(FontCache, KeysAndTasksReleaseTheirFonts) {
  install("Fa12.qef", test::small_font());
  install("DeReded12.qef", test::small_font());
  ASSERT_EQ(load_font(u"Fa", 12, 0), 136);
  set_current_task(2);
  ASSERT_EQ(load_font(u"Fa", 12, 0), 136);
  EXPECT_EQ(font_cache_count(), 1);
  free_task_font_keys(1);
  EXPECT_EQ(font_cache_count(), 1);
  free_task_font_keys(2);
  EXPECT_EQ(font_cache_count(), 0);
  EXPECT_EQ(font_state().entry, nullptr);

  // Fonts a task caused to load go with the task unless another lists them.
  set_current_task(3);
  ASSERT_GE(LoadFont(12, nullptr, 0), 0);
  free_task_fonts(3);
  EXPECT_EQ(font_cache_count(), 0);
}

TEST_F(FontCache, ResetKeepsTheCurrentAndKeyedFonts) {
  install("Fa12.qef", test::small_font());
  install("Fb12.qef", test::small_font());
  install("Fc12.qef", test::small_font());
  set_current_task(0);  // the server's own: no task list
  ASSERT_EQ(load_font(u"Fa", 12, 0), 136);
  ASSERT_GE(LoadFont(12, u"Fb", 0), 0);
  ASSERT_GE(LoadFont(12, u"Fc", 0), 0);
  reset_fonts();
  ASSERT_EQ(font_cache_count(), 2);
  EXPECT_EQ(std::u16string(font_cache_at(0)->name), u"Fa");
  EXPECT_EQ(std::u16string(font_cache_at(1)->name), u"Fc");
}

struct NameCase {
  int32_t type;
  int height;
  const char16_t* given;
  const char16_t* want;
};

TEST_F(FontCache, FontSizeOfATypeLeavesTheCurrentFont) {
  install("DeReded12.qef", test::small_font());
  install("Fa16.qef", test::small_font(16));
  ASSERT_GE(LoadFont(16, u"Fa", 0), 0);
  const font_entry* current = font_state().entry;

  EXPECT_EQ(get_font_size(12, -1, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(font_state().entry, current);

  int32_t width = 0, height = 0;
  font_metrics record;
  std::memset(&record, 0xAB, sizeof record);
  EXPECT_EQ(get_font_size(12, 0, &width, &height, &record), 0);
  EXPECT_EQ(width, 5);  // proportional: sum of advances / count - 1
  EXPECT_EQ(height, 12);
  EXPECT_EQ(record.height, 12);
  EXPECT_EQ(record.ascent, 9);
  EXPECT_EQ(record.descent, 3);
  EXPECT_EQ(record.style & 0x80, 0x80);
  EXPECT_EQ(record.last, 255);
  EXPECT_EQ(record.widths['a'], 6);
  EXPECT_EQ(record.widths['A'], 7);
  EXPECT_EQ(record.widths['B'], 0);  // no glyph
  EXPECT_EQ(record.widths[0x80], 8);  // the euro glyph
  EXPECT_EQ(record.widths[9], 5 * text_tab_factor);
  EXPECT_EQ(font_state().entry, current);
  EXPECT_EQ(font_state().height, 16);

  // Bold alone is one column wider; a key is measured without its style bits.
  EXPECT_EQ(get_font_size(12, 2, &width, nullptr, nullptr), 0);
  EXPECT_EQ(width, 6);
  EXPECT_EQ(load_font(u"Fa", 16, 0), 136);
  EXPECT_EQ(get_font_size(16, 136 | 2, &width, &height, nullptr), 0);
  EXPECT_EQ(height, 12);
  EXPECT_EQ(get_font_size(16, 200, &width, &height, nullptr), -1);
}

TEST_F(FontCache, FindFontTakesTheMenuFontAndEntries) {
  install("DeReded12.qef", test::small_font());
  install("Fa12.qef", test::small_font());
  const int plain = LoadFont(12, nullptr, 0);
  const int named = LoadFont(12, u"Fa", 0);
  ASSERT_GE(plain, 0);
  ASSERT_GE(named, 0);
  EXPECT_EQ(find_font(font_cache_at(named)), named);
  font_entry stranger{};
  EXPECT_EQ(find_font(&stranger), -1);
  EXPECT_EQ(LoadFont(12, &stranger), -1);
  EXPECT_EQ(LoadFont(12, font_cache_at(named)), named);
  EXPECT_EQ(font_state().entry, font_cache_at(named));

  // The entry marked as the menu font answers the design's menu font type.
  font_cache_at(named)->flags = 3;
  const int32_t saved = design_state().settings.menu_font_type;
  design_state().settings.menu_font_type = 240;
  EXPECT_EQ(find_font(240, 12), named);
  EXPECT_EQ(find_font(240, 13), -1);
  EXPECT_EQ(find_font(0, 12), plain);
  design_state().settings.menu_font_type = saved;
}

// A redraw keeps what find_font found; dropping or loading a font, or another
// task asking, is seen at once.
TEST_F(FontCache, FindFontInALookupScopeFollowsTheCache) {
  install("DeReded12.qef", test::small_font());
  install("Fa12.qef", test::small_font());
  const int named = LoadFont(12, u"Fa", 0);
  const int plain = LoadFont(12, nullptr, 0);
  ASSERT_EQ(named, 0);
  ASSERT_EQ(plain, 1);
  FontLookupScope scope;
  EXPECT_EQ(find_font(0, 12), 1);
  EXPECT_EQ(find_font(0, 12), 1);
  release_font(font_cache_at(named));  // the plain face moves to index 0
  EXPECT_EQ(find_font(0, 12), 0);
  release_font(font_cache_at(0));
  EXPECT_EQ(find_font(0, 12), -1);
  EXPECT_EQ(LoadFont(12, nullptr, 0), 0);
  EXPECT_EQ(find_font(0, 12), 0);
  {
    FontLookupScope nested;
    EXPECT_EQ(find_font(0, 12), 0);
  }
  // A load-font key names its type per task.
  ASSERT_EQ(load_font(u"Fa", 12, 0), 136);
  const int keyed = find_font(136, 12);
  EXPECT_GE(keyed, 0);
  set_current_task(2);
  EXPECT_EQ(find_font(136, 12), -1);
  set_current_task(1);
  EXPECT_EQ(find_font(136, 12), keyed);
  ASSERT_EQ(free_font_key(1, 136), 0);
  EXPECT_EQ(find_font(136, 12), -1);
}

TEST_F(FontCache, TextStyleSetsColoursAndFont) {
  install("DeReded12.qef", test::small_font());
  install("DeReded14.qef", test::small_font(14));
  set_text_style(14, 0, 9, 4);
  int32_t height = 0, type = -2, fg = 0, bg = 0;
  get_font_state(&height, &type, &fg, &bg);
  EXPECT_EQ(height, 14);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(fg, 9);
  EXPECT_EQ(bg, 4);
  ASSERT_NE(font_state().entry, nullptr);
  EXPECT_STREQ(font_state().entry->bitmap->base_name, "DeReded14");
  // -1 keeps each value.
  set_text_style(-1, -1, -1, -1);
  get_font_state(&height, nullptr, &fg, nullptr);
  EXPECT_EQ(height, 14);
  EXPECT_EQ(fg, 9);
  get_font_state(nullptr, nullptr, nullptr, nullptr);
}

TEST_F(FontCache, NamesFromTypes) {
  const NameCase cases[] = {
      {0, 12, u"", u"DeReded12"},
      {24 | kFontBold, 8, u"", u"DeRededB08"},
      {8, 13, u"", u"Times13"},
      {16 | kFontItalic, 20, u"", u"Helvetica20"},
      {32 | kFontBold | kFontUnderline, 12, u"", u"Courier12"},
      {40 | kFontBold, 12, u"", u"SansSerif12"},
      {56 | kFontBold, 12, u"", u"SansSerifB12"},
      {48, 100, u"", u"Serif100"},
      {64, 12, u"", u"QeDiacritical12"},
      {(kFontCharsetRow + 16 * 2) | kFontProportional, 16, u"", u"HelveticaGreek16"},
      {(kFontCharsetRow + 16 * 6) | kFontProportional | kFontSerif, 16, u"", u"Mincho16"},
      {(kFontCharsetRow + 16 * 9) | kFontSerif, 16, u"", u"BaekmukBatang16"},
      {kFontCharsetRow + 16 * 12, 16, u"", u"Thai16"},
      {0, 12, u"Arial", u"Arial12"},
      {kFontBold, 12, u"Arial", u"ArialB12"},
      {0, 12, u"Odd.qef", u"Odd"},
  };
  for (const auto& c : cases) {
    qe_wchar out[33] = {};
    std::u16string given(c.given);
    std::copy(given.begin(), given.end(), out);
    font_name_from_id(c.type, c.height, out);
    EXPECT_EQ(std::u16string(out), c.want) << std::hex << c.type;
  }
}

}  // namespace
}  // namespace qe
