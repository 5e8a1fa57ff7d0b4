// The manual's command line, settings file, font steps and book resolution
// over a fixture installation.
#include "tools/QeManual/manual_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

#include "tests/support/fixtures.h"

namespace {

using qe::manual::Options;

TEST(Options, ReadTheCommandLine) {
  Options o = qe::manual::parse_options({"-lf=300", "QeWrite#mark", "-s=qe_set_textW", "-no_homepage", "other"});
  EXPECT_EQ(o.book, "QeWrite");
  EXPECT_EQ(o.anchor, "#mark");
  EXPECT_EQ(o.expression, "qe_set_text");
  EXPECT_TRUE(o.expression_given);
  EXPECT_EQ(o.wrap_pixels, 300);
  EXPECT_TRUE(o.no_homepage);
  EXPECT_FALSE(o.usage);
  o = qe::manual::parse_options({"-f", "-i", "-hide", "-x", "-s=qe_set_textA", "-?"});
  EXPECT_TRUE(o.full_screen && o.show_index && o.hide && o.usage);
  EXPECT_EQ(o.book, "");
  EXPECT_EQ(o.expression, "qe_set_text");
  EXPECT_EQ(qe::manual::parse_options({"-s=WA"}).expression, "W");
}

TEST(Options, UsageLinesInOrder) {
  const std::string u = qe::manual::usage_text();
  const char* lines[] = {"\nQeManual [name] [-s=<expression>]", "\nversion         Version 7.4.06 Rev 45",
                         "\ndate            03. 11. 2021", "\nfunction:       Sarvint9 online manual",
                         "\n-no_homepage\n-s=<expression> show chapter\n\nHTML commands:",
                         "\ntarget=\"_blank\"      optional, opens the link in a new window",
                         "\n\n<b>...</b>           draw text between using a bold font\n"};
  size_t at = 0;
  for (const char* l : lines) {
    const size_t found = u.find(l, at);
    ASSERT_NE(found, std::string::npos) << l;
    at = found;
  }
}

TEST(Settings, AreWrittenInKeyOrderAndReadBack) {
  qe::manual::Settings s;
  s.font_height = 16;
  s.font_type = 8;
  s.window_x = 10, s.window_y = 20, s.window_width = 640, s.window_height = 480;
  s.organiser = 250;
  s.windows = 1;
  const std::string text = qe::manual::format_settings(s);
  EXPECT_EQ(text,
            "FONTHEIGHT:16\nFONTTYPE:8\nWINDOW_X:10\nWINDOW_Y:20\nWINDOW_WIDTH:640\nWINDOW_HEIGHT:480\n"
            "WINDOW_MAXIMIZED:0\nORGANISER:250\nWINDOWS:1\n");
  qe::manual::Settings back;
  qe::manual::parse_settings(text, &back);
  EXPECT_EQ(qe::manual::format_settings(back), text);
}

TEST(Settings, LimitTheHeightAndIgnoreUnsetTypes) {
  struct Case {
    const char* text;
    int height, type;
  } cases[] = {{"FONTHEIGHT:24\nFONTTYPE:255\n", 18, -1}, {"FONTTYPE:-1\nFONTHEIGHT:14", 14, -1},
               {"xx FONTTYPE:16\r\n", 12, 16},        {"FONTHEIGHT:junk\n", 12, -1},
               {"", 12, -1}};
  for (const Case& c : cases) {
    qe::manual::Settings s;
    qe::manual::parse_settings(c.text, &s);
    EXPECT_EQ(s.font_height, c.height) << c.text;
    EXPECT_EQ(s.font_type, c.type) << c.text;
  }
}

TEST(Settings, FileIsCreatedAnew) {
  qe::test::TempDir dir;
  const std::string path = dir.file("QeManual.mem");
  ASSERT_TRUE(qe::test::write_file(path, std::string(500, 'z')));
  qe::manual::Settings s;
  ASSERT_TRUE(qe::manual::write_settings(path, s));
  qe::manual::Settings back;
  back.font_height = 0;
  ASSERT_TRUE(qe::manual::read_settings(path, &back));
  EXPECT_EQ(back.font_height, 12);
  EXPECT_EQ(qe::test::read_file(path).size(), qe::manual::format_settings(s).size());
}

TEST(FontSteps, CycleAndMapTheDialog) {
  EXPECT_EQ(qe::manual::next_font_size(12), 16);
  EXPECT_EQ(qe::manual::next_font_size(16), 20);
  EXPECT_EQ(qe::manual::next_font_size(20), 12);
  EXPECT_EQ(qe::manual::next_font_size(8), 16);
  for (int p = 0; p < 5; ++p) EXPECT_EQ(qe::manual::family_position(qe::manual::family_type(p)), p);
  EXPECT_EQ(qe::manual::size_position(13), 1);
  EXPECT_EQ(qe::manual::size_position(17), 2);
}

TEST(BookNames, TheApiReference) {
  EXPECT_TRUE(qe::manual::is_api_book("Sarvint9"));
  EXPECT_TRUE(qe::manual::is_api_book("SARVINT9"));
  EXPECT_TRUE(qe::manual::is_api_book("/opt/Help/Sarvint9"));
  EXPECT_FALSE(qe::manual::is_api_book("QeWrite"));
}

class BookResolution : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"Help", "Help/Both", "Help/Both/de", "Help/Both/EN", "Help/OnlyEn", "Help/OnlyEn/EN",
                          "Help/Upper", "Help/Upper/DE", "Help/Plain"})
      mkdir(dir_.file(d).c_str(), 0700);
    for (const char* f : {"Help/Both/de/Both.hlp", "Help/Both/EN/Both.hlp", "Help/OnlyEn/EN/OnlyEn.hlp",
                          "Help/Upper/DE/Upper.hlp", "Help/Plain/Plain.hlp", "elsewhere.hlp"})
      ASSERT_TRUE(qe::test::write_file(dir_.file(f), std::string("1. One\n")));
  }
  qe::test::TempDir dir_;
};

TEST_F(BookResolution, FindsBooksInTheirLanguageOrEnglish) {
  const std::string help = dir_.file("Help");
  struct Case {
    std::string name, language, expected;
  } cases[] = {
      {"Both", "de", help + "/Both/de/Both"},
      {"Both.hlp", "de", help + "/Both/de/Both"},
      {"Both", "jp", help + "/Both/EN/Both"},
      {"OnlyEn", "de", help + "/OnlyEn/EN/OnlyEn"},
      {"Upper", "de", help + "/Upper/DE/Upper"},  // the language directory in capitals
      {"Both", "DE", help + "/Both/de/Both"},     // and in lower case
      {"Plain", "en", help + "/Plain/Plain"},
      {dir_.file("elsewhere.hlp"), "de", dir_.file("elsewhere")},
      {dir_.file("elsewhere"), "de", dir_.file("elsewhere")},
      {"Missing", "de", ""},
      {dir_.file("missing"), "de", ""},
      {"", "de", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(qe::manual::resolve_book(dir_.path(), c.name, c.language), c.expected) << c.name << " " << c.language;
}

}  // namespace

namespace {

TEST(Menu, RowsFollowTheBookshelfAndNoHomepage) {
  struct Case {
    bool shelf, no_homepage;
    bool bookshelf, open, search, font;
  } cases[] = {{false, false, true, true, true, true},
               {true, false, false, true, false, false},
               {false, true, false, false, false, true},
               {true, true, false, false, false, false}};
  for (const Case& c : cases) {
    const auto r = qe::manual::menu_rows(c.shelf, c.no_homepage);
    EXPECT_EQ(r.bookshelf, c.bookshelf) << c.shelf << c.no_homepage;
    EXPECT_EQ(r.open, c.open) << c.shelf << c.no_homepage;
    EXPECT_EQ(r.search, c.search) << c.shelf << c.no_homepage;
    EXPECT_EQ(r.font, c.font) << c.shelf << c.no_homepage;
    EXPECT_TRUE(r.version);
  }
}

TEST(Bookshelf, TitlesSortIgnoringCase) {
  std::vector<std::u16string> titles{u"beta", u"Alpha", u"\u00C9cole", u"alpha two", u"Zeta", u"\u00E9cart"};
  std::stable_sort(titles.begin(), titles.end(), qe::manual::shelf_title_before);
  EXPECT_EQ(titles, (std::vector<std::u16string>{u"Alpha", u"alpha two", u"beta", u"Zeta", u"\u00E9cart",
                                                 u"\u00C9cole"}));
}

}  // namespace
