// Group box colours and the frame-line look on the memory display.
#include "server/render/group_boxes.h"

#include <vector>

#include "server/core/standin_server.h"
#include "server/render/object_colors.h"
#include "window_fixture.h"

namespace qe {
namespace {

using test::packed;

class GroupBoxesTest : public test::WindowTest {
 protected:
  obj_rec* box(uint8_t colour, uint8_t caption) {
    tree.assign(3, obj_rec{});
    tree[0].typ = QE_FIRSTOBJECT;
    tree[0].refer_to_obj = tree[0].refer_to_nr = -1;
    tree[0].width = kW, tree[0].height = kH;
    tree[0].color = 15;
    obj_rec& o = tree[1];
    o.typ = QE_GROUP_BOX;
    o.x = 20, o.y = 20, o.width = 60, o.height = 40;
    o.color = colour;
    o.active_color = caption;
    o.event_mode = 0xff;
    o.refer_to_obj = o.refer_to_nr = -1;
    tree[2].typ = QE_END_OF_TREE;
    return &o;
  }
  static int32_t rgb(int32_t colour) {
    const uint32_t e = palette_entry(colour);
    return packed(int(e >> 16 & 0xff), int(e >> 8 & 0xff), int(e & 0xff));
  }
  static int32_t dark(int32_t c) {
    int32_t d = c;
    shade_colors(c, nullptr, &d);
    return d;
  }
  std::vector<obj_rec> tree;
};

TEST_F(GroupBoxesTest, FrameLinesWithoutColourLeaveTheInside) {
  obj_rec* o = box(0xfe, 4);
  const frame_style f{18, 2, 0, 0};
  set_state_flag(119);
  draw_group_frame_lines(o, f, group_box_colors(o, f));
  EXPECT_EQ(test_state_flag(119), 0);
  for (int32_t x : {20, 21, 78, 79}) EXPECT_EQ(pixel(x, 40), rgb(4)) << x;
  for (int32_t y : {20, 21, 58, 59}) EXPECT_EQ(pixel(50, y), rgb(4)) << y;
  EXPECT_EQ(drawn_in(22, 22, 56, 36), 0);
  EXPECT_EQ(pixel(19, 40), white_);
  EXPECT_EQ(pixel(80, 40), white_);
}

TEST_F(GroupBoxesTest, FrameLinesFillTheInsideWithTheBackground) {
  obj_rec* o = box(35, 4);
  const frame_style f{18, 1, 0, 0};
  const GroupBoxColors c = group_box_colors(o, f);
  draw_group_frame_lines(o, f, c);
  EXPECT_EQ(pixel(20, 40), rgb(4));
  EXPECT_EQ(pixel(21, 40), rgb(c.background));
  EXPECT_EQ(pixel(50, 50), rgb(c.background));
  // A negative width draws nothing.
  obj_rec* p = box(35, 4);
  p->x = 100;
  draw_group_frame_lines(p, frame_style{18, -1, 0, 0}, c);
  EXPECT_EQ(drawn_in(100, 20, 60, 40), 0);
}

TEST_F(GroupBoxesTest, CaptionColoursFollowTheFrameKind) {
  obj_rec* o = box(35, 4);
  const int32_t bg = group_box_colors(o, frame_style{6, 2, 0, 0}).background;
  struct Case {
    uint8_t caption;
    frame_style f;
    int32_t expected;
  } cases[] = {
      {4, {6, 2, 0, 0}, 4},
      {4, {14, 2, 0, 0}, dark(4)},
      {4, {17, 2, 0, 0}, dark(4)},
      {0xff, {6, 2, 0, 0}, bg},
      {4, {6, 0, 0, 0}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.f.kind);
    o->active_color = c.caption;
    EXPECT_EQ(group_box_colors(o, c.f).caption, c.expected);
  }
  // With no caption colour anywhere a thin or kind-7 frame darkens to three quarters.
  o->active_color = 0xff;
  for (const frame_style& f : {frame_style{6, 0, 0, 0}, frame_style{7, 2, 0, 0}}) {
    const int32_t caption = group_box_colors(o, f).caption;
    EXPECT_NE(caption, bg);
    EXPECT_LT(color_luminance(caption), color_luminance(bg));
  }
  design_looks().group_box_color = 4;
  EXPECT_EQ(group_box_colors(o, frame_style{6, 0, 0, 0}).caption, 4);
  design_looks() = DesignLooks{};
  // The second colour: the event-mode byte, -1 the background.
  EXPECT_EQ(group_box_colors(o, frame_style{14, 1, 0, 0}).second, bg);
  o->event_mode = 5;
  EXPECT_EQ(group_box_colors(o, frame_style{14, 1, 0, 0}).second, 5);
}

}  // namespace
}  // namespace qe
