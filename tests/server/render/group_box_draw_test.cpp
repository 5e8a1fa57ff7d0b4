// Group boxes drawn by obj_draw into an open window: the etched frame broken
// by its caption, the caption box above a 3D frame, and the caption width.
#include <gtest/gtest.h>

#include <algorithm>

#include "server/core/core_tables.h"
#include "server/objects/trees.h"
#include "server/render/group_boxes.h"
#include "server/render/object_draw.h"
#include "server/render/server_palette.h"
#include "server/win32/screen_pixels.h"
#include "tests/server/forms/form_open_fixture.h"
#include "tests/server/win32/fon_file.h"

using namespace qe;
using namespace qe::test;

namespace {

const auto* const kInstall = ::testing::AddGlobalTestEnvironment(new InstallDir);

class GroupBoxDraw : public FormOpen {
 protected:
  void SetUp() override {
    FormOpen::SetUp();
    tree_ = window_tree(100, 100, 200, 120);
    ASSERT_GT(open(tree_), 0);
    o_ = find_obj(tree_, text_number(tree_, 0));
    ASSERT_TRUE(o_);
    o_->typ = QE_GROUP_BOX;
    o_->x = 20, o_->y = -100, o_->width = 150, o_->height = 80;
    o_->design = 3;
    o_->attr = 0;
    o_->color = 4;
    o_->active_color = 2;  // caption and frame colour
    o_->event_mode = 0xff;
    o_->font_fcolor = 0;
  }
  // The screen colour of window point (x, y) (y up, 0 the top edge).
  uint32_t at(int32_t x, int32_t y) {
    screen_state().display->flush();
    uint8_t* b = read_screen_pixels(100 + x, 100 + 120 + y, 1, 1, nullptr, 32);
    const uint32_t p = b ? *reinterpret_cast<uint32_t*>(b) & 0xFFFFFF : 0;
    mem_free(b);
    return p;
  }
  static uint32_t rgb(int32_t c) { return palette_entry(c) & 0xFFFFFF; }
  int32_t tree_ = -1;
  obj_rec* o_ = nullptr;
};

TEST_F(GroupBoxDraw, WithoutCaptionOnlyFrameAndBackground) {
  core_tables().frame_styles[3] = {6, 2, 0, 0};
  ASSERT_EQ(obj_draw(o_, head(tree_)), 0);
  EXPECT_EQ(at(95, -60), rgb(4));  // the inside
  // The frame reaches the object's top edge: no caption strip above it.
  EXPECT_NE(at(95, -21), rgb(4));
  EXPECT_NE(at(95, -21), at(95, -10));
  // Nothing outside the object.
  EXPECT_EQ(at(10, -60), at(5, -60));
  EXPECT_EQ(at(95, -105), at(95, -110));
}

TEST_F(GroupBoxDraw, AnEtchedCaptionBreaksTheFrame) {
  core_tables().frame_styles[3] = {6, 2, 0, 0};
  o_->color = 0xff;  // no colour of its own: the frame rises into the caption's middle
  set_obj_text(o_, u"Group");
  ASSERT_EQ(obj_draw(o_, head(tree_)), 0);
  // The frame's top line, found right of the caption.
  int32_t frame_row = 0;
  for (int32_t y = -21; y > -60 && !frame_row; --y)
    if (at(160, y) != at(160, -70) && at(160, y) != at(160, -10)) frame_row = y;
  ASSERT_LT(frame_row, -21);  // below the caption's top: it runs through its middle
  const uint32_t line = at(160, frame_row);
  EXPECT_NE(at(40, frame_row), line);  // under the caption it is left out
  EXPECT_EQ(at(25, frame_row), line);  // left of the caption box it shows again
}

TEST_F(GroupBoxDraw, FrameLinesWithoutColourLeaveTheInsideUntouched) {
  core_tables().frame_styles[3] = {18, 2, 0, 0};
  o_->color = 0xfe;  // -2: no inside
  const uint32_t before = at(95, -60);
  ASSERT_EQ(obj_draw(o_, head(tree_)), 0);
  EXPECT_EQ(at(20, -60), rgb(2));   // the two frame lines in the caption colour
  EXPECT_EQ(at(21, -60), rgb(2));
  EXPECT_EQ(at(95, -60), before);   // the inside as it was
  // With a colour the inside is filled.
  o_->color = 4;
  ASSERT_EQ(obj_draw(o_, head(tree_)), 0);
  EXPECT_EQ(at(95, -60), rgb(4));
}

TEST_F(GroupBoxDraw, ACaptionBoxStandsAboveTheFrame) {
  core_tables().frame_styles[3] = {8, 2, 0, 0};
  o_->font_fcolor = 2;
  set_obj_text(o_, u"Settings");
  ASSERT_EQ(obj_draw(o_, head(tree_)), 0);
  // The frame below the caption: its edges run through the middle of the box
  // but stop short of the object's top, where the caption box has its own.
  int32_t caption_bottom = 0;
  for (int32_t y = -22; y > -60 && !caption_bottom; --y)
    if (at(95, y) != rgb(4) && at(95, y - 1) != rgb(4) && at(95, y - 2) == rgb(4)) caption_bottom = y;
  ASSERT_NE(caption_bottom, 0);
  EXPECT_LT(caption_bottom, -25);     // the caption takes at least a line
  EXPECT_EQ(at(95, -60), rgb(4));     // the background below it
  EXPECT_EQ(test_state_flag(99), 0);  // the caption-box flag is put back
}

TEST_F(GroupBoxDraw, RoundedBoxesCarryTheirCaptionBar) {
  o_->font_fcolor = 2;
  set_obj_text(o_, u"Pump");
  // Kind 16: the bar in the caption colour across the top.
  core_tables().frame_styles[3] = {16, 0, 0, 0};
  o_->active_color = 5;
  ASSERT_EQ(obj_draw(o_, head(tree_)), 0);
  EXPECT_EQ(at(160, -22), rgb(5));
  EXPECT_EQ(at(95, -70), rgb(4));  // the box below it in the background
  // Kind 14: the caption box sits half above the box; the strip beside it is
  // see-through: what lies below it, the window's background, shows again
  // where the bar of kind 16 was.
  core_tables().frame_styles[3] = {14, 1, 0, 0};
  const uint32_t window = at(190, -10);
  ASSERT_NE(at(160, -21), window);
  ASSERT_EQ(obj_draw(o_, head(tree_)), 0);
  EXPECT_EQ(at(160, -21), window);
  EXPECT_EQ(at(95, -70), rgb(4));
}

TEST(GroupBoxCaption, TheEtchedCaptionNeverOutgrowsTheBox) {
  obj_rec o{};
  o.width = 100;
  struct Case {
    int32_t text_w, char_w;
    bool own;
    int32_t width;
  } cases[] = {
      {30, 6, false, 36},      // text + two characters, less one
      {300, 6, false, 78},     // cut: width - 16 less one character
      {300, 6, true, 82},      // 4 wider with a colour of its own
      {30, 6, true, 40},
  };
  for (const Case& c : cases) EXPECT_EQ(etched_caption_width(&o, c.text_w, c.char_w, c.own), c.width) << c.text_w;
}

}  // namespace
