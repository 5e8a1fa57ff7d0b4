#include "tools/QeKeyboard/layout_text.h"

#include <gtest/gtest.h>

#include "tools/QeKeyboard/layout_file.h"

namespace qe {
namespace {

TEST(LayoutText, ReadsRowsOverTheBase) {
  KeyboardLayout l;
  std::string error;
  ASSERT_TRUE(parse_layout_text("# comment\ntype 102\nbase us\n"
                                "13 dead:\u00b4 dead:` -- --\n"
                                "18 e E \u20ac U+00c9\n"
                                "41 dead:U+005E \u00b0\n",
                                l, error))
      << error;
  const KeyboardLayout us = builtin_us_layout();
  EXPECT_EQ(l.type_object, kType102);
  EXPECT_EQ(l.tables[0][13], dead_mark(0xB4));
  EXPECT_EQ(l.tables[1][13], dead_mark('`'));
  EXPECT_EQ(l.tables[2][13], 0);
  EXPECT_EQ(l.tables[2][18], 0x20AC);
  EXPECT_EQ(l.tables[3][18], 0xC9);
  EXPECT_EQ(l.tables[0][41], dead_mark('^'));
  EXPECT_EQ(l.tables[1][41], 0xB0);
  EXPECT_EQ(l.tables[2][41], us.tables[2][41]);  // a short row keeps the rest
  EXPECT_EQ(l.tables[0][30], u'a');
}

TEST(LayoutText, FaultsNameTheLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"type 103\n", "line 1: type must be 101, 102 or 106"},
      {"\n96 a\n", "line 2: no scan index: 96"},
      {"2x a\n", "line 1: no scan index: 2x"},
      {"2 a b c d e\n", "line 1: more than four levels"},
      {"2 ab\n", "line 1: bad character: ab"},
      {"2 dead:a\n", "line 1: bad character: dead:a"},
      {"2 U+12345\n", "line 1: bad character: U+12345"},
      {"2 U+00g1\n", "line 1: bad character: U+00g1"},
      {"2 \xf0\x9f\x98\x80\n", "line 1: bad character: \xf0\x9f\x98\x80"},
  };
  for (const auto& c : cases) {
    KeyboardLayout l;
    std::string error;
    EXPECT_FALSE(parse_layout_text(c.text, l, error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

// The installation's layouts as the build wrote them.
TEST(LayoutText, InstalledLayouts) {
  const std::string config = std::string(QE_BINARY_DIR) + "/CONFIG/";
  const struct {
    const char* file;
    int type;
    int scan, level;
    char16_t value;
  } cases[] = {
      {"us.kbd", kType101, 16, 0, u'q'},  {"de.kbd", kType102, 21, 0, u'z'},
      {"de.kbd", kType102, 41, 0, dead_mark('^')}, {"de.kbd", kType102, 18, 2, 0x20AC},
      {"fr.kbd", kType102, 16, 0, u'a'},  {"fr.kbd", kType102, 26, 1, dead_mark(0xA8)},
      {"gb.kbd", kType102, 4, 1, 0xA3},
  };
  for (const auto& c : cases) {
    KeyboardLayout l;
    ASSERT_EQ(read_keyboard_layout((config + c.file).c_str(), l), 0) << c.file;
    EXPECT_EQ(l.type_object, c.type) << c.file;
    EXPECT_EQ(l.tables[c.level][c.scan], c.value) << c.file << " " << c.scan;
  }
}

}  // namespace
}  // namespace qe
