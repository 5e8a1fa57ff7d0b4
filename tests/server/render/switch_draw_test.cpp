// Switch boxes on the memory display at 8 and 32 bits, and a switch drawn
// through obj_draw's drawer table.
#include "server/render/switch_draw.h"

#include <string>
#include <vector>

#include "server/core/core_tables.h"
#include "server/core/design_colors.h"
#include "server/core/standin_server.h"
#include "library/objects/objects.h"
#include "server/objects/object.h"
#include "server/render/object_draw.h"
#include "server/render/standin_switches.h"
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

TEST_P(SwitchDrawTest, DeepDisplaysDrawTheVectorFigureWhenItIsThere) {
  struct Seen {
    std::string name;
    int32_t status, mouse_over, disabled, mode;
    Object box;
    int32_t flag257;
  };
  std::vector<Seen> seen;
  switch_figure_observer = [&](const char* name, int32_t status, int32_t mouse, int32_t disabled, obj_rec* g,
                               int32_t mode) {
    seen.push_back({name, status, mouse, disabled, mode, *g, test_state_flag(257)});
    return true;
  };
  o_.handle = kRadio;  // not selectable
  o_.stat = kChecked;
  draw();
  o_.handle = QE_SELECTABLE;  // a check box
  o_.stat = 0;
  core_tables().frame_styles[9] = {12, 1, 0, 4};
  draw();
  switch_figure_observer = nullptr;
  if (server_palette().depth <= 8) {
    EXPECT_TRUE(seen.empty());  // the classic box
    return;
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].name, "SwitchBox.qvo");
  EXPECT_EQ(seen[0].status, 1);
  EXPECT_EQ(seen[0].disabled, 1);
  EXPECT_EQ(seen[0].mode, 0x160aa01);
  EXPECT_EQ(seen[0].box.typ, QE_G_BOX);
  EXPECT_EQ(seen[0].box.attr, 0x1800u);
  EXPECT_EQ(seen[0].box.handle, 0x8u);
  EXPECT_EQ(seen[0].box.design, 255);
  EXPECT_EQ(seen[0].flag257, 1);
  EXPECT_EQ(seen[1].name, "CheckBox.qvo");
  EXPECT_EQ(seen[1].status, 0);
  EXPECT_EQ(seen[1].disabled, 0);
  EXPECT_EQ(seen[1].mode, 0x60aa01);
  EXPECT_EQ(seen[1].box.handle, 0x9u);
  // Nothing classic was drawn, and the switch is itself again.
  EXPECT_EQ(drawn_in(20, 20, 30, 30), 0);
  EXPECT_EQ(o_.typ, QE_SWITCH_BOX);
  EXPECT_EQ(o_.handle, uint32_t(QE_SELECTABLE));
  EXPECT_EQ(test_state_flag(257), 0);
}

INSTANTIATE_TEST_SUITE_P(Depths, SwitchDrawTest, ::testing::Values("-vga=800x600x8", "-vga=800x600"));

}  // namespace
}  // namespace qe
