// Outside input of the editor: value events, message slots and file names.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/fixtures.h"
#include "tools/QeWrite/write_input.h"

namespace {

using namespace qe::write;

Qe_event value_event(int32_t value) {
  Qe_event e;
  std::memset(&e, 0xff, sizeof e);
  e.object = value;
  e.cursor_y1 = 3;
  return e;
}

TEST(PumpedEvent, ValuesBecomeKeysOrClose) {
  const TextPlace place{2, 9, 41, 7};
  struct Case {
    int32_t value;
    int code;
    int32_t key;
  };
  const Case cases[] = {
      {0x3000041, kEventKey, 'A'},       {0x300263A, kEventKey, 0x263A},
      {0x3FFFFFF, kEventKey, 0xFFFFFF},  {0x2FFFFFF, kEventValue, -1},
      {0x4000000, kEventValue, -1},      {-8, kEventClose, -1},
      {3, kEventValue, -1},
  };
  for (const Case& c : cases) {
    Qe_event e = value_event(c.value);
    EXPECT_EQ(pumped_event(kEventValue, e, place), c.code) << std::hex << c.value;
    EXPECT_EQ(e.button, c.key);
    if (c.code == kEventKey) {
      EXPECT_EQ(e.tree, 2);
      EXPECT_EQ(e.object, 9);
      EXPECT_EQ(e.cursor_x1, 7);
      EXPECT_EQ(e.cursor_y1, 41);
    }
  }
}

TEST(PumpedEvent, CursorLineWithBit15IsUnsigned) {
  Qe_event e = value_event(0);
  e.cursor_y1 = int16_t(0x8005);  // sign-extended by the record
  EXPECT_EQ(pumped_event(kEventKey, e, {}), kEventKey);
  EXPECT_EQ(e.cursor_y1, 0x8005);
}

TEST(MessageText, BoundedWithoutTerminator) {
  char slot[300];
  std::memset(slot, 'a', sizeof slot);
  EXPECT_EQ(message_text(slot, sizeof slot).size(), kMessageText);
  EXPECT_EQ(message_text("foo\0bar", 8), "foo");
  EXPECT_EQ(message_text("fo", 2), "fo");
  EXPECT_EQ(message_text(nullptr, 10), "");
}

TEST(SplitPath, DirectoryNameAndUnnamed) {
  struct Case {
    const char* given;
    const char* directory;
    const char* name;
    const char* path;
  };
  const Case cases[] = {
      {"a.txt", "", "a.txt", "a.txt"},
      {"/tmp/x/a.txt", "/tmp/x", "a.txt", "/tmp/x/a.txt"},
      {"d\\e.c", "d", "e.c", "d/e.c"},
      {"", "", "unnamed", "unnamed"},
      {"dir/", "dir", "unnamed", "dir/unnamed"},
      {"/a", "", "a", "/a"},
  };
  for (const Case& c : cases) {
    const SplitPath s = split_path(c.given);
    EXPECT_EQ(s.directory, c.directory) << c.given;
    EXPECT_EQ(s.name, c.name) << c.given;
    EXPECT_EQ(s.path, c.path) << c.given;
  }
}

TEST(LetterCase, CorrectedOnlyWithoutTheExactName) {
  qe::test::TempDir dir;
  ASSERT_TRUE(qe::test::write_file(dir.file("Notes.TXT"), "n"));
  ASSERT_TRUE(qe::test::write_file(dir.file("both.c"), "lower"));
  ASSERT_TRUE(qe::test::write_file(dir.file("BOTH.c"), "upper"));
  const std::string d = dir.path();
  EXPECT_EQ(fix_letter_case(d + "/notes.txt", "/nowhere"), d + "/Notes.TXT");
  EXPECT_EQ(fix_letter_case("notes.txt", d), "Notes.TXT");  // a bare name lives in the current directory
  EXPECT_EQ(fix_letter_case(d + "/BOTH.c", "/"), d + "/BOTH.c");
  EXPECT_EQ(fix_letter_case(d + "/both.c", "/"), d + "/both.c");
  EXPECT_EQ(fix_letter_case(d + "/new.txt", "/"), d + "/new.txt");
  EXPECT_EQ(fix_letter_case("/nowhere/x/a.txt", "/"), "/nowhere/x/a.txt");
}

}  // namespace
