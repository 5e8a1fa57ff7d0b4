// The soft-keyboard page and the frame bytes of the preview samples.
#include <gtest/gtest.h>

#include "tools/QeDesign/keyboard_page.h"

namespace {

using namespace qe::qedesign;

TEST(KeyboardPage, TestCommandNamesOnlyTheValuesSet) {
  KeyboardPage p;
  EXPECT_EQ(keyboard_command(p), "QeKeyboard -test");
  p.width = 80;
  p.font_height = 16;
  EXPECT_EQ(keyboard_command(p), "QeKeyboard -test -width=80% -fh=16");
  p = {90, 70, 12, 0, 1, 2, 3, 4};
  EXPECT_EQ(keyboard_command(p),
            "QeKeyboard -test -width=90% -height=70% -font_color=1 -color=2 -fkt_color=3 -dc_color=4 -fh=12 -ft=0");
}

TEST(KeyboardPage, OkStoresTheRecordWithItsFlags) {
  struct Case {
    KeyboardPage page;
    int32_t set_flags;
    int32_t width, height;
  };
  const Case cases[] = {
      {{100, 100, -1, -1, -1, -1, -1, -1}, 0, 0, 0},
      {{100, 100, 16, -1, -1, -1, -1, -1}, 0x08, -1, -1},
      {{80, 100, -1, -1, -1, -1, -1, -1}, 0x101, 80, -1},
      {{100, 60, -1, 8, 1, 2, 3, 4}, 0x202 | 0x04 | 0x20 | 0x10 | 0x40 | 0x80, -1, 60},
  };
  for (const Case& c : cases) {
    design_header h{};
    h.flags_a = c.set_flags ? 0 : QE_DESIGN_A_KEYBOARD_STYLE;
    h.keyboard_style.key_color = 9;
    store_keyboard_page(h, c.page);
    const std::string at = std::to_string(&c - cases);
    EXPECT_EQ(h.keyboard_style.set_flags, c.set_flags) << at;
    EXPECT_EQ(bool(h.flags_a & QE_DESIGN_A_KEYBOARD_STYLE), c.set_flags != 0) << at;
    EXPECT_EQ(h.keyboard_style.width_percent, c.width) << at;
    EXPECT_EQ(h.keyboard_style.height_percent, c.height) << at;
    if (!c.set_flags) {
      EXPECT_EQ(h.keyboard_style.key_color, 0) << at;  // zeroed
    }
    const KeyboardPage back = keyboard_page(h);
    EXPECT_EQ(keyboard_command(back), keyboard_command(c.page)) << at;
  }
}

TEST(FrameLook, KindAndWidthGiveTheFrameByte) {
  struct Case {
    int32_t kind;
    uint8_t frame;
    bool extension;
    int colour;
  };
  const Case cases[] = {{-1, 0xFF, false, -1}, {0, 0x83, false, -1},  {4, 0x93, false, -1},
                        {8, 0xA3, false, -1},  {12, 0xB3, false, -1}, {13, 0xC3, false, -1},
                        {14, 0x83, true, 15},  {16, 0x93, true, -1},  {17, 0xA3, true, -1},
                        {99, 0xD3, false, -1}};
  for (const Case& c : cases) {
    const FrameLook l = frame_look(c.kind, 3);
    EXPECT_EQ(l.frame, c.frame) << c.kind;
    EXPECT_EQ(l.extension_one, c.extension) << c.kind;
    EXPECT_EQ(l.colour, c.colour) << c.kind;
  }
  EXPECT_EQ(frame_look(4, 40).frame, 0x9F);  // widths beyond the nibble are cut to 15
  EXPECT_EQ(frame_look(4, -2).frame, 0x90);
}

}  // namespace
