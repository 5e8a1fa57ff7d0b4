#include "tools/QeKeyboard/key_tables.h"

#include <gtest/gtest.h>

namespace qe {
namespace {

TEST(KeyTables, ScanIndicesMapToKeyObjects) {
  const struct {
    int scan, object;
  } cases[] = {{2, 3},   {13, 14}, {16, 17}, {25, 26}, {26, 28}, {27, 29},          {30, 30},
               {39, 39}, {40, 41}, {41, 2},  {43, 42}, {44, 43}, {52, 51},          {53, 56},
               {86, 54}, {93, 15}, {94, 57}, {0, kNoKeyObject}, {1, kNoKeyObject}, {14, kNoKeyObject},
               {28, kNoKeyObject}, {42, kNoKeyObject}, {95, kNoKeyObject}};
  for (const auto& c : cases) {
    EXPECT_EQ(key_object_for_scan(c.scan), c.object) << c.scan;
    if (c.object != kNoKeyObject) EXPECT_EQ(scan_for_key_object(c.object), c.scan) << c.object;
  }
  for (int o : {16, 27, 40, 52, 53, 55}) EXPECT_EQ(scan_for_key_object(o), -1) << o;
}

TEST(KeyTables, ModifiersPickTheLevel) {
  struct Case {
    ModifierState m;
    int kana, table;
  };
  const Case cases[] = {
      {{}, 0, 0},
      {{true, false, false, false}, 0, 1},
      {{false, true, false, false}, 0, 1},      // Caps alone
      {{true, true, false, false}, 0, 0},       // Caps inverts Shift
      {{false, false, true, false}, 0, 2},
      {{true, false, true, false}, 0, 3},
      {{true, true, true, true}, 0, 0},         // Ctrl clears all three
      {{}, 1, 2},
      {{true, false, false, false}, 2, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(current_key_table(c.m, c.kana), c.table);
}

TEST(KeyTables, DeadKeysCompose) {
  const struct {
    char16_t dead, base, composed;
  } cases[] = {
      {u'^', u'a', 0x00E2},      {u'^', u'W', 0x0174},      {u'`', 0x0474, 0x0476},   {u'`', 0x0438, 0x045D},
      {u'~', u'n', 0x00F1},      {0x00A8, 0x04D8, 0x04DA},  {0x00AF, u'G', 0x1E20},   {0x00B0, u'u', 0x016F},
      {0x00B4, 0x00C6, 0x01FC},  {0x00B8, u'E', 0x0228},    {0x02C7, u'D', 0x010E},   {0x02C7, 0x01F1, 0x01C4},
      {0x02C7, 0x01F3, 0x01C6},  {0x02C7, 0x01B7, 0x01EE},  {0x02D8, 0x0416, 0x04C1}, {0x02D9, u'I', 0x0130},
      {0x02DB, u'o', 0x01EB},    {0x02DD, 0x0423, 0x04F2},  {0x0384, 0x03C9, 0x03CE}, {0x0385, 0x03CA, 0x0390},
      {0x0385, 0x03CB, 0x03B0},  {u'^', u'q', 0},           {u'a', u'a', 0},          {0x0385, u'a', 0},
  };
  for (const auto& c : cases) EXPECT_EQ(compose_dead_key(c.dead, c.base), c.composed) << std::hex << int{c.dead} << " " << int{c.base};
  int dead = 0;
  for (char16_t c = 0; c < 0x400; ++c) dead += is_dead_char(c);
  EXPECT_EQ(dead, 15);
}

TEST(KeyTables, ConjunctsAndCaptions) {
  EXPECT_EQ(conjunct_sequence(0x097C), u"\u091C\u094D\u091E");
  EXPECT_EQ(conjunct_sequence(0x09D5), u"\u09B6\u09CD\u09B0");
  EXPECT_TRUE(conjunct_sequence(0x0980).empty());
  EXPECT_TRUE(is_conjunct_text(u"\u09A4\u09CD\u09B7"));
  EXPECT_FALSE(is_conjunct_text(u"\u09A4\u09CD"));
  EXPECT_EQ(key_caption(0x09D3, 0), u"\u09A4\u09CD\u09B7");
  EXPECT_EQ(key_caption(dead_mark(u'^'), 0), u"^");
  EXPECT_EQ(key_caption(0x3042, 1), u"\u3042");
  EXPECT_EQ(key_caption(0x3042, 2), u"\u30A2");
  EXPECT_EQ(key_caption(0x3095, 2), u"\u3095");
  EXPECT_EQ(key_caption(0, 0), u"");
}

TEST(KeyTables, BuiltInLayoutIsTheUnitedStatesOne) {
  const KeyboardLayout l = builtin_us_layout();
  EXPECT_EQ(l.type_object, kType106);
  EXPECT_EQ(l.tables[0][41], u'`');
  EXPECT_EQ(l.tables[1][41], u'~');
  EXPECT_EQ(l.tables[0][43], u'\\');
  EXPECT_EQ(l.tables[2][56], u'@');
  EXPECT_EQ(l.tables[2][16], 0);
  for (const KeyTable& t : l.tables) EXPECT_EQ(t[68], 0xFFC7);
}

}  // namespace
}  // namespace qe
