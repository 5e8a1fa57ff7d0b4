// The rules behind the style dialogs: what each control writes into the
// design, what OK adds and what Cancel puts back.
#include <gtest/gtest.h>

#include <cstring>

#include "tools/QeDesign/style_pages.h"

namespace {

using namespace qe::qedesign;

TEST(StylePairs, KindsAndWidthsStayInRangeAndTheSecondWidthStays) {
  const struct {
    FramePair in, stored;
  } cases[] = {{{4, 3}, {4, 3}}, {{13, 15}, {13, 15}}, {{20, 40}, {13, 15}}, {{-1, -5}, {0, 0}}};
  for (const auto& c : cases) {
    design_style s{};
    s.word[5] = 0x00070009;  // a second width in the high half
    set_window_pair(s, 1, c.in);
    EXPECT_EQ(window_pair(s, 1).kind, c.stored.kind);
    EXPECT_EQ(window_pair(s, 1).width, c.stored.width);
    EXPECT_EQ(uint32_t(s.word[5]) >> 16, 7u);
    control_style k{};
    set_control_pair(k, 2, c.in);  // words 10/11
    EXPECT_EQ(k.word[10], c.stored.kind);
    EXPECT_EQ(k.word[11], c.stored.width);
  }
}

TEST(StyleSizes, SizeAndCaptionHeightAreStoredWithTheirOffsets) {
  design_header h{};
  design_style& s = h.design_styles[0];
  s.word[27] = 0x00332211;
  s.word[32] = int32_t(0x83830000u);
  set_window_size(s, 14);
  EXPECT_EQ(s.word[27], 0x00332200 + 24);  // byte 0 plus 10, the other sizes kept
  EXPECT_EQ(window_size(s), 14);
  set_caption_height(h, s, 24);
  EXPECT_EQ(h.menu_height, 24);
  EXPECT_EQ(uint32_t(s.word[32]), 0x83830000u + 24 + 15);  // the packed frame bits kept
  EXPECT_EQ(caption_height(h), 24);
}

TEST(StyleMode, OneOfThreeBitsOrNone) {
  const struct {
    int position;
    int32_t bits;
  } cases[] = {{0, 0}, {1, 0x4}, {2, 0x8}, {3, 0x10}, {9, 0x10}};
  for (const auto& c : cases) {
    design_header h{};
    h.flags_b = 0x1 | 0x4 | 0x8 | 0x10 | 0x10000000;
    set_window_mode(h, c.position);
    EXPECT_EQ(h.flags_b, 0x1 | 0x10000000 | c.bits) << c.position;
    EXPECT_EQ(window_mode(h), c.bits ? std::min(c.position, 3) : 0);
  }
}

TEST(WindowStyleDialog, OkCopiesTheListStyleAndCancelPutsTheStyleBack) {
  design_header h{};
  for (int i = 0; i < 10; ++i) h.design_styles[i].word[0] = 100 + i;
  begin_window_style(h, 1);
  h.design_styles[1].word[0] = 7;
  accept_window_style(h, 1);
  for (int i : {1, 3, 8}) EXPECT_EQ(h.design_styles[i].word[0], 7) << i;
  EXPECT_EQ(h.design_styles[5].word[0], 105);

  begin_window_style(h, 6);
  h.design_styles[6].word[0] = 1;
  cancel_window_style(h, 6);
  EXPECT_EQ(h.design_styles[6].word[0], 106);
  // Other styles than the list style copy nowhere.
  begin_window_style(h, 0);
  h.design_styles[0].word[0] = 2;
  accept_window_style(h, 0);
  EXPECT_EQ(h.design_styles[3].word[0], 7);
}

TEST(FrameStyleDialog, OkOnEntryZeroSetsItsCompanions) {
  for (int entry : kEditedFrames) {
    design_header h{};
    for (int i = 0; i < 20; ++i) h.frame_styles[i] = {i, 1, 5, 6};
    set_frame(h.frame_styles[entry], {12, 20});
    EXPECT_EQ(h.frame_styles[entry].width, 15);
    accept_frame(h, entry);
    if (entry == 0) {
      for (int same : {5, 9}) {
        EXPECT_EQ(h.frame_styles[same].kind, 12);
        EXPECT_EQ(h.frame_styles[same].width, 15);
        EXPECT_EQ(h.frame_styles[same].color_1, 5);
      }
      EXPECT_EQ(h.frame_styles[16].kind, 10);
      EXPECT_EQ(h.frame_styles[16].width, 2);
      EXPECT_EQ(h.frame_styles[16].color_1, 0);
      EXPECT_EQ(h.frame_styles[16].color_2, 6);
    } else {
      EXPECT_EQ(h.frame_styles[5].kind, 5) << entry;
      EXPECT_EQ(h.frame_styles[16].kind, 16) << entry;
    }
    EXPECT_EQ(frame_switch_bit(entry), entry == 3 ? 0x1 : entry == 11 ? 0x2 : 0);
  }
}

TEST(ControlStyleDialog, ColoursOnOpeningAndPairsCopiedOnOk) {
  design_header h{};
  for (int s = 0; s < 10; ++s) h.control_styles[s].word[8] = h.control_styles[s].word[9] = 1, h.control_styles[s].word[3] = s;
  begin_control_styles(h);
  for (int s = 0; s < 10; ++s) {
    EXPECT_EQ(h.control_styles[s].word[8], s < 6 ? 7 : 1) << s;
    EXPECT_EQ(h.control_styles[s].word[9], s < 6 ? 8 : 1) << s;
  }
  control_style edited = h.control_styles[0];
  for (int p = 0; p < kControlPairs; ++p) set_control_pair(edited, p, {p + 1, p + 2});
  edited.word[3] = 99;  // not a pair: stays out
  accept_control_styles(h, edited);
  for (int s = 0; s < 4; ++s) {
    const bool copied = s < 3;
    EXPECT_EQ(control_pair(h.control_styles[s], 3).kind, copied ? 4 : 0) << s;
    EXPECT_EQ(h.control_styles[s].word[3], s);
  }
}

TEST(DialogueBoxPage, ListsAndSwitchesRoundTripThroughTheBytes) {
  design_header h{};
  const uint8_t editor_defaults[8] = {100, 32, 1, 2, 0, 1, 0, 2};
  std::memcpy(h.byte_settings, editor_defaults, 8);
  DialogueBoxPage p = dialogue_box_page(h);
  EXPECT_EQ(p.percent, 2);
  EXPECT_EQ(p.size, 4);
  EXPECT_EQ(p.spacing, 0);  // 1 lies below the list: its first entry
  EXPECT_TRUE(p.switches[0]);
  EXPECT_TRUE(p.switches[1]);
  EXPECT_FALSE(p.switches[2]);
  EXPECT_TRUE(p.switches[3]);

  p = {7, 7, 5, {false, false, true, false}};
  store_dialogue_box_page(h, p);
  const uint8_t stored[8] = {150, 44, 24, 1, 0, 0, 1, 0};
  EXPECT_EQ(0, std::memcmp(h.byte_settings, stored, 8));
  // Byte 312 is no control of the page: it stays.
  h.byte_settings[4] = 9;
  store_dialogue_box_page(h, dialogue_box_page(h));
  EXPECT_EQ(h.byte_settings[4], 9);
}

TEST(FontLists, PositionsAndCodes) {
  EXPECT_EQ(family_position(16 + kFontBold), 2);
  EXPECT_EQ(family_position(40 | kFontItalic), 5);
  EXPECT_EQ(family_position(58 & ~6), 3);
  EXPECT_EQ(family_position(99), 2);
  EXPECT_EQ(font_type_at(3, true, true), 56 + 2 + 4);
  EXPECT_EQ(font_type_at(-1, false, false), 16);
  EXPECT_EQ(height_position(24), 7);
  EXPECT_EQ(font_height_at(42), 12);
}

}  // namespace
