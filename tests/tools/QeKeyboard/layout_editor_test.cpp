#include "tools/QeKeyboard/layout_editor.h"

#include <gtest/gtest.h>

namespace qe {
namespace {

constexpr int kKeyA = 30;      // object of scan 30 ("a")
constexpr int kKeyCaret = 8;   // object of scan 7 ("6", "^" on Shift)

TEST(LayoutEditor, DeadMarkToggles) {
  KeyboardLayout l = builtin_us_layout();
  const int a = l.tables[0][30];
  EXPECT_EQ(set_key_char(l, 0, kKeyA, kToggleDead), a);
  EXPECT_EQ(l.tables, builtin_us_layout().tables);

  EXPECT_EQ(set_key_char(l, 1, kKeyCaret, kToggleDead), dead_mark(u'^'));
  EXPECT_EQ(set_key_char(l, 1, kKeyCaret, kToggleDead), u'^');
  EXPECT_EQ(l.tables, builtin_us_layout().tables);

  // Low bits of a dead character but other high bits: left alone.
  l.tables[0][30] = 0x045E;
  EXPECT_EQ(set_key_char(l, 0, kKeyA, kToggleDead), 0x045E);
}

TEST(LayoutEditor, StoresAndDeletes) {
  KeyboardLayout l = builtin_us_layout();
  EXPECT_EQ(set_key_char(l, 2, kKeyA, 0x00E9), 0x00E9);
  EXPECT_EQ(l.tables[2][30], 0x00E9);
  EXPECT_EQ(set_key_char(l, 0, kKeyA, 0), 0);
  EXPECT_EQ(l.tables[0][30], 0);
  EXPECT_EQ(set_key_char(l, 0, 16, 'x'), -1);  // Backspace shows no table entry
  EXPECT_EQ(set_key_char(l, 4, kKeyA, 'x'), -1);
}

TEST(LayoutEditor, ViewerOffsets) {
  const struct {
    long in, start;
  } starts[] = {{0, 0}, {0x36F, 0x36F}, {0x370, 0x370}, {0x3FF, 0x370}, {0x480, 0x400}, {0x500, 0x500}};
  for (const auto& c : starts) EXPECT_EQ(viewer_start_offset(c.in), c.start) << c.in;
  EXPECT_EQ(viewer_offset_after(0x00E9), 0x80);
  EXPECT_EQ(viewer_offset_after(0x3B1), 0x380);
  EXPECT_EQ(viewer_answer(0xE9), 0xE9);
  EXPECT_EQ(viewer_answer(0x10000), 0);
  EXPECT_EQ(viewer_answer(-8), 0);
}

}  // namespace
}  // namespace qe
