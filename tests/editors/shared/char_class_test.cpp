// The character-class field of the pool editor and the names a new font never offers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editors/shared/pools/char_class.h"
#include "editors/shared/pools/pool_tables.h"

using namespace qe::pools;

namespace {

std::u16string identity() {
  std::u16string s;
  for (int c = 0x20; c < 0x80; ++c) s += static_cast<char16_t>(c);
  return s;
}

TEST(CharClassField, ShowsMappingsRefusalsAndTheIdentityForAnEmptyClass) {
  char16_t table[256] = {};
  EXPECT_EQ(char_class_field(table), identity());
  table[0] = u'x';  // entry 0 alone does not make a class
  EXPECT_EQ(char_class_field(table), identity());
  table[0xB7] = 0xB7;  // an entry that is not shown still does
  std::u16string all_refused(96, kRefusedMark);
  EXPECT_EQ(char_class_field(table), all_refused);
  table['a'] = u'A';
  const std::u16string field = char_class_field(table);
  EXPECT_EQ(field['a' - 0x20], u'A');
  EXPECT_EQ(field['b' - 0x20], kRefusedMark);
}

TEST(CharClassField, WritesOnlyTheShownEntries) {
  char16_t table[256];
  for (int c = 0; c < 256; ++c) table[c] = static_cast<char16_t>(c);
  table[0x80] = u'x';
  struct Case {
    std::u16string field;
    char16_t at_20, at_41, at_7f;
  } const cases[] = {
      {std::u16string(96, kRefusedMark), 0, 0, 0},  // every shown character refused
      {identity(), 0x20, 0x41, 0x7F},
      {u" B", 0x20, 0, 0},                          // a short field refuses the rest
  };
  for (const Case& c : cases) {
    char16_t t[256];
    std::copy(table, table + 256, t);
    apply_char_class_field(t, c.field);
    EXPECT_EQ(t[0x20], c.at_20);
    EXPECT_EQ(t[0x41], c.at_41);
    EXPECT_EQ(t[0x7F], c.at_7f);
    // Entries from 0x80 on keep their values, the middle dot's own entry too.
    EXPECT_EQ(t[0x80], u'x');
    EXPECT_EQ(t[0xB7], 0xB7);
    EXPECT_EQ(t[0xFF], 0xFF);
    EXPECT_EQ(t[0x1F], 0x1F);
  }
}

TEST(CharClassField, KeysNeverShiftTheMappings) {
  const std::u16string plain = identity();
  const auto marked = [&](int at) {
    std::u16string f = plain;
    f[static_cast<size_t>(at)] = kRefusedMark;
    return f;
  };
  struct Case {
    int caret, key;
    std::u16string field;
    int after;
  } const cases[] = {
      {5, 127, marked(5), 6},         // DELETE refuses the character and moves on
      {95, 127, marked(95), 95},      // the last position stays
      {0, 127, marked(0), 1},
      {10, 8, plain, 9},              // backspace only moves
      {0, 8, plain, 0},
      {120, 127, marked(95), 95},     // a caret past the end is the last position
      {-4, 8, plain, 0},
      {7, 'a', plain, 7},             // typed keys are the field's own
  };
  for (const Case& c : cases) {
    const ClassFieldStep step = char_class_key(plain, c.caret, c.key);
    EXPECT_EQ(step.field, c.field) << c.caret << "/" << c.key;
    EXPECT_EQ(step.caret, c.after) << c.caret << "/" << c.key;
  }
  // A field the server cut short is filled up, the end refused, never shifted.
  const ClassFieldStep cut = char_class_key(plain.substr(0, 90), 3, 127);
  ASSERT_EQ(cut.field.size(), 96u);
  EXPECT_EQ(cut.field.substr(4, 86), plain.substr(4, 86));
  EXPECT_EQ(cut.field[3], kRefusedMark);
  EXPECT_EQ(cut.field[95], kRefusedMark);
}

TEST(FontExclusions, BuiltInNamesThenThePoolsDescriptions) {
  std::vector<PoolEntry>& fonts = pool_table(kFontPool);
  fonts.clear();
  PoolEntry e;
  e.number = 256, e.text = u"Mono 12";
  fonts.push_back(e);
  const std::vector<std::string> names = font_exclusions();
  ASSERT_EQ(names.size(), 9u);
  EXPECT_EQ(names[0], "Courier");
  EXPECT_EQ(names[7], "DeReded");
  EXPECT_EQ(names[8], "Mono 12");
  fonts.clear();
}

}  // namespace
