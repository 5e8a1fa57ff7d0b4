// Switch boxes on the memory display at 8 and 32 bits, and a switch drawn
// through obj_draw's drawer table.
#include "server/render/switch_draw.h"

#include <cstring>
#include <string>
#include <vector>

#include "server/core/core_tables.h"
#include "server/core/design_colors.h"
#include "server/core/standin_server.h"
#include "library/objects/objects.h"
#include "server/objects/object.h"
#include "server/render/object_draw.h"
#include "server/core/design_load.h"
#include "server/vector/figure_render.h"
#include "server/render/server_palette.h"
#include "window_fixture.h"

namespace qe {
namespace {

using test::packed;

constexpr uint32_t kRadio = 0x800, kFocus = 0x400;
constexpr uint8_t kChecked = 0x2;

// The window of WindowTest on a memory display of the parameter's depth.
class SwitchDrawTest : public test::WindowTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    const char* argv[] = {"Sarvint9", "-ram", GetParam()};
    ASSERT_EQ(open_display(3, const_cast<char**>(argv)), 0);
    window_ = OpenWindow(0, 0, kW, kH, 0, kModeNormal, nullptr, 0);
    ASSERT_EQ(select_window_dc(window_), 1);
    fill_area(0, 0, kW, kH, white_);
    init_core_tables();
    saved_.assign(core_tables().frame_styles, core_tables().frame_styles + kFrameStyleCount);
    core_tables().frame_styles[16] = {16, 1, 0, 4};  // radio boxes: second colour 4
    core_tables().frame_styles[9] = {9, 1, 0, 4};
    drawing_state().current_color = 15;
    o_ = obj_rec{};
    o_.typ = QE_SWITCH_BOX;
    o_.x = 20, o_.y = 20, o_.width = 30, o_.height = 30;
    o_.handle = QE_SELECTABLE;
    o_.color = 15;
    o_.refer_to_obj = o_.refer_to_nr = -1;
  }
  void TearDown() override {
    std::copy(saved_.begin(), saved_.end(), core_tables().frame_styles);
    WindowTest::TearDown();
  }
  static int32_t rgb(int32_t colour) {
    const uint32_t e = palette_entry(colour);
    return packed(int(e >> 16 & 0xff), int(e >> 8 & 0xff), int(e & 0xff));
  }
  void draw() { draw_switch_body(&o_, QeRect{o_.x, o_.y, o_.width, o_.height}, 15, 22, o_.stat, o_.handle); }
  std::vector<frame_style> saved_;
  obj_rec o_{};
};

TEST_P(SwitchDrawTest, ACheckedRadioBoxShowsItsDotClassically) {
  o_.handle |= kRadio;
  o_.stat = kChecked;
  draw();
  // The dot in the entry's second colour at the centre, the box edge around it.
  EXPECT_EQ(pixel(35, 35), rgb(4));
  EXPECT_NE(pixel(20, 20), rgb(4));
  // Unchecked: no dot.
  o_.stat = 0;
  fill_area(0, 0, kW, kH, white_);
  draw();
  EXPECT_NE(pixel(35, 35), rgb(4));
  EXPECT_EQ(test_state_flag(95), 0);
}

TEST_P(SwitchDrawTest, ACheckBoxTicksOnlyWhenChecked) {
  auto marks = [&] {
    int n = 0;
    for (int32_t y = 24; y < 46; ++y)
      for (int32_t x = 24; x < 46; ++x) n += pixel(x, y) == rgb(4);
    return n;
  };
  draw();
  EXPECT_EQ(marks(), 0);
  o_.stat = kChecked;
  draw();
  EXPECT_GT(marks(), 40);
}

TEST_P(SwitchDrawTest, OnlyAFocusedBoxShowsTheFocusMark) {
  // Pixels of colour c inside the box, its outer ring left out.
  auto inside = [&](int32_t c) {
    int n = 0;
    for (int32_t y = 22; y < 48; ++y)
      for (int32_t x = 22; x < 48; ++x) n += pixel(x, y) == rgb(c);
    return n;
  };
  drawing_state().text_colour = 4;  // the check box's dotted rectangle
  const int32_t saved_focus = design_state().settings.focus_style;
  design_state().settings.focus_style = 1;  // one dotted outline
  draw();
  const int plain = inside(4);
  o_.handle |= kFocus;
  fill_area(0, 0, kW, kH, white_);
  draw();
  EXPECT_GT(inside(4), plain + 10);
  // A radio box dots a circle in the line colour instead; 0x200 of the handle asks for none.
  o_.handle |= kRadio;
  drawing_state().current_color = 4;
  fill_area(0, 0, kW, kH, white_);
  draw();
  const int dotted = inside(4);
  fill_area(0, 0, kW, kH, white_);
  draw_switch_body(&o_, QeRect{o_.x, o_.y, o_.width, o_.height}, 15, 22, 0, o_.handle | 0x200);
  EXPECT_GT(dotted, inside(4) + 10);
  design_state().settings.focus_style = saved_focus;
}

// The built-in figures, a 24 x 24 box: a radio box is a ring with a dot for
// "STATUS", an inner ring for "MOUSE_OVER" and a disc for "DISABLED"; a check
// box a square with a tick, an inner square and a filled square.
TEST_P(SwitchDrawTest, DeepDisplaysDrawTheVectorFigureWithItsVariablesSet) {
  ASSERT_EQ(load_design_file(""), 0);
  ASSERT_NE(switch_box_shape().box, nullptr);
  ASSERT_NE(check_box_shape().box, nullptr);
  core_tables().frame_styles[16] = {16, 1, 0, 4};
  core_tables().frame_styles[9] = {12, 1, 0, 4};
  int figure_calls = 0;
  vector_object_observer = [&](const VectorObjectCall& c) { figure_calls += c.d && c.d->width == 24; };
  // The switch in a tree of its own, as obj_draw finds it.
  obj_rec tree[3]{};
  tree[0].typ = QE_FIRSTOBJECT, tree[2].typ = QE_END_OF_TREE;
  obj_rec& sw = tree[1];
  // A point of the figure, (0, 0) its top left corner, on the box at (20, 20).
  const auto lit = [&](int x, int y) { return pixel(20 + x, 43 - y) != white_; };
  struct Point {
    int x, y;
    bool lit;
  };
  struct Case {
    const char* name;
    uint32_t handle;
    uint8_t stat;
    bool mouse_over;
    std::vector<Point> points;
  } cases[] = {
      {"radio checked", kRadio | QE_SELECTABLE, kChecked, false, {{0, 12, true}, {12, 12, true}, {4, 12, false}, {1, 12, false}}},
      {"radio unchecked", kRadio | QE_SELECTABLE, 0, false, {{0, 12, true}, {12, 12, false}, {4, 12, false}}},
      {"radio under the pointer", kRadio | QE_SELECTABLE, 0, true, {{0, 12, true}, {1, 12, true}, {12, 12, false}}},
      {"radio disabled", kRadio, 0, false, {{0, 12, true}, {4, 12, true}, {12, 12, true}}},
      {"check box checked", QE_SELECTABLE, kChecked, false, {{0, 12, true}, {10, 5, true}, {14, 14, false}}},
      {"check box unchecked", QE_SELECTABLE, 0, false, {{0, 12, true}, {10, 5, false}, {14, 14, false}}},
      {"check box disabled", 0, 0, false, {{0, 12, true}, {14, 14, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fill_area(0, 0, kW, kH, white_);
    sw = o_;
    sw.handle = c.handle, sw.stat = c.stat;
    const Object before = sw;
    if (c.mouse_over) set_state_flag(89);
    figure_calls = 0;
    draw_switch_body(&sw, QeRect{20, 20, 24, 24}, 15, 22, sw.stat, sw.handle);
    clear_state_flag(89);
    // The switch is itself again, and no flag is left set.
    EXPECT_EQ(std::memcmp(static_cast<const Object*>(&sw), &before, sizeof before), 0);
    EXPECT_EQ(test_state_flag(257), 0);
    if (server_palette().depth <= 8) {
      EXPECT_EQ(figure_calls, 0);  // the classic box
      continue;
    }
    EXPECT_GT(figure_calls, 0);
    for (const Point& p : c.points) EXPECT_EQ(lit(p.x, p.y), p.lit) << p.x << "," << p.y;
  }
  vector_object_observer = nullptr;
  // Each figure keeps its own caches; the server-wide ones are not touched.
  if (server_palette().depth > 8) EXPECT_GT(switch_box_shape().box->block_count, 0);
}

INSTANTIATE_TEST_SUITE_P(Depths, SwitchDrawTest, ::testing::Values("-vga=800x600x8", "-vga=800x600"));

}  // namespace
}  // namespace qe
