#include "tools/QeKeyboard/layout_file.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/fixtures.h"

namespace qe {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes us_fixture() {
  const std::vector<unsigned char> f = test::read_file(test::fixture("tools/QeKeyboard/fixtures/us.kbd"));
  return Bytes(f.begin(), f.end());
}

void set_word(Bytes& b, size_t offset, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

bool decode(const Bytes& b, KeyboardLayout& l) { return decode_keyboard_layout(b.data(), b.size(), b.size(), l); }

// A layout that differs from every file here, to see that a refusal keeps it.
KeyboardLayout marker_layout() {
  KeyboardLayout l;
  for (KeyTable& t : l.tables) t.fill(u'#');
  l.type_object = kType102;
  return l;
}

TEST(LayoutFile, BuiltInTablesWriteTheReferenceFile) {
  const Bytes fixture = us_fixture();
  ASSERT_EQ(fixture.size(), 792u);
  EXPECT_EQ(encode_keyboard_layout(builtin_us_layout()), fixture);
}

TEST(LayoutFile, SwappedByteOrderReadsTheSameTables) {
  Bytes b = us_fixture();
  for (size_t i = 0; i < 24; i += 4) std::swap(b[i], b[i + 3]), std::swap(b[i + 1], b[i + 2]);
  for (size_t i = 24; i < b.size(); i += 2) std::swap(b[i], b[i + 1]);
  KeyboardLayout l = marker_layout();
  ASSERT_TRUE(decode(b, l));
  const KeyboardLayout us = builtin_us_layout();
  EXPECT_EQ(l.tables, us.tables);
  EXPECT_EQ(l.type_object, kType106);
}

TEST(LayoutFile, TypeWordPicksTheGeometry) {
  const struct {
    uint32_t type;
    int object;
  } cases[] = {{106, kType106}, {102, kType102}, {101, kType101}, {0, kType101}, {7777, kType101}};
  for (const auto& c : cases) {
    Bytes b = us_fixture();
    set_word(b, 4, c.type);
    KeyboardLayout l;
    ASSERT_TRUE(decode(b, l));
    EXPECT_EQ(l.type_object, c.object) << c.type;
    l.type_object = c.object;
    const Bytes again = encode_keyboard_layout(l);
    EXPECT_EQ(again[4], c.object == kType106 ? 106 : c.object == kType102 ? 102 : 101);
  }
}

TEST(LayoutFile, TwoTablesOf408BytesLeaveTheOthersZero) {
  Bytes b = us_fixture();
  b.resize(408);
  set_word(b, 16, 2);
  KeyboardLayout l = marker_layout();
  ASSERT_TRUE(decode(b, l));
  const KeyboardLayout us = builtin_us_layout();
  EXPECT_EQ(l.tables[0], us.tables[0]);
  EXPECT_EQ(l.tables[1], us.tables[1]);
  EXPECT_EQ(l.tables[2], KeyTable{});
  EXPECT_EQ(l.tables[3], KeyTable{});
}

TEST(LayoutFile, BadHeadersAreRefusedAndTheTablesStay) {
  struct Case {
    const char* what;
    size_t size;
    uint32_t per_table, tables, header;
  };
  const Case cases[] = {
      {"one byte short", 791, 192, 4, 24},
      {"193 bytes per table", 24 + 4 * 193, 193, 4, 24},
      {"0xFFFFFFFF bytes per table", 792, 0xFFFFFFFF, 4, 24},
      // 0x40000000 x 16 wraps to 0 in 32 bits, which would match size - header.
      {"table count overflowing 32 bits", 24, 16, 0x40000000, 24},
      {"negative header size", 792, 160, 5, 0xFFFFFFF8},
      {"sizes that do not add up", 792, 192, 3, 24},
  };
  for (const Case& c : cases) {
    Bytes b = us_fixture();
    b.resize(c.size);
    set_word(b, 12, c.per_table);
    set_word(b, 16, c.tables);
    set_word(b, 20, c.header);
    KeyboardLayout l = marker_layout();
    EXPECT_FALSE(decode(b, l)) << c.what;
    EXPECT_EQ(l.tables, marker_layout().tables) << c.what;
    EXPECT_EQ(l.type_object, kType102) << c.what;
  }
}

TEST(LayoutFile, FileCutAnywhereIsRefused) {
  const Bytes full = us_fixture();
  for (size_t cut = 0; cut < full.size(); ++cut) {
    const Bytes b(full.begin(), full.begin() + static_cast<long>(cut));
    KeyboardLayout l = marker_layout();
    EXPECT_FALSE(decode(b, l)) << cut;
    EXPECT_EQ(l.tables[0][2], u'#') << cut;
  }
}

TEST(LayoutFile, ReadsAndWritesFiles) {
  test::TempDir dir;
  KeyboardLayout l = builtin_us_layout();
  ASSERT_EQ(write_keyboard_layout(dir.file("us.kbd").c_str(), l), 0);
  const std::vector<unsigned char> written = test::read_file(dir.file("us.kbd"));
  EXPECT_EQ(Bytes(written.begin(), written.end()), us_fixture());

  KeyboardLayout back = marker_layout();
  ASSERT_EQ(read_keyboard_layout(dir.file("us.kbd").c_str(), back), 0);
  EXPECT_EQ(back.tables, builtin_us_layout().tables);

  ASSERT_TRUE(test::write_file(dir.file("short.kbd"), std::vector<unsigned char>(written.begin(), written.end() - 1)));
  KeyboardLayout kept = marker_layout();
  EXPECT_EQ(read_keyboard_layout(dir.file("short.kbd").c_str(), kept), -1);
  EXPECT_EQ(read_keyboard_layout(dir.file("missing.kbd").c_str(), kept), -1);
  EXPECT_EQ(kept.tables, marker_layout().tables);
  EXPECT_EQ(write_keyboard_layout(dir.file("no/such/dir.kbd").c_str(), l), -1);
}

TEST(LayoutFile, BengaliAndHindiNamesGetConjunctsOnShift) {
  test::TempDir dir;
  const struct {
    const char* name;
    char16_t first;
  } cases[] = {{"bn.kbd", 0x09D0}, {"hi.kbd", 0x097A}, {"my-bn.kbd", 0x09D0}, {"us.kbd", 0}};
  for (const auto& c : cases) {
    KeyboardLayout l = builtin_us_layout();
    ASSERT_EQ(write_keyboard_layout(dir.file(c.name).c_str(), l), 0);
    KeyboardLayout back;
    ASSERT_EQ(read_keyboard_layout(dir.file(c.name).c_str(), back), 0);
    for (int scan = 5; scan <= 10; ++scan) {
      const char16_t want = c.first ? static_cast<char16_t>(c.first + scan - 5) : builtin_us_layout().tables[1][scan];
      EXPECT_EQ(back.tables[1][scan], want) << c.name << " " << scan;
      EXPECT_EQ(l.tables[1][scan], want) << c.name << " in memory " << scan;
    }
    EXPECT_EQ(back.tables[0], builtin_us_layout().tables[0]) << c.name;
  }
}

TEST(LayoutFile, DecimalKeyFollowsTheGermanName) {
  EXPECT_EQ(std::u16string(decimal_key_text("/x/CONFIG/de.kbd")), u",");
  EXPECT_EQ(std::u16string(decimal_key_text("/x/CONFIG/DE.kbd")), u".");
  EXPECT_EQ(std::u16string(decimal_key_text("/x/CONFIG/us.kbd")), u".");
}

}  // namespace
}  // namespace qe
