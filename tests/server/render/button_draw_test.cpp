// Text buttons in their states on the memory display, and the pressed colours.
#include "server/render/button_draw.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "library/objects/objects.h"
#include "server/core/core_tables.h"
#include "server/core/design_colors.h"
#include "server/forms/theme_styles.h"
#include "server/core/standin_server.h"
#include "server/core/window_stack.h"
#include "server/objects/object.h"
#include "server/render/standin_frame_parts.h"
#include "server/render/state_colors.h"
#include "window_fixture.h"

namespace qe {
namespace {

using test::packed;

constexpr uint32_t kStateHandle = 0x80, kFocus = 0x400, kDoubleState = 0x1000;
constexpr uint8_t kChecked = 0x2, kMarked = 0x10;

class ButtonDrawTest : public test::WindowTest {
 protected:
  // A selectable text button at (20, 20) 60 x 30 with state colours:
  // normal 4, pressed 2, focused 1.
  void SetUp() override {
    WindowTest::SetUp();
    tree_.assign(3, obj_rec{});
    tree_[0].typ = QE_FIRSTOBJECT;
    tree_[0].refer_to_obj = tree_[0].refer_to_nr = -1;
    tree_[2].typ = QE_END_OF_TREE;
    window_rec w;
    w.tree = &tree_[0];
    window_stack().push_back(w);
  }
  void TearDown() override {
    window_stack().pop_back();
    WindowTest::TearDown();
  }
  obj_rec* button() {
    obj_rec& o_ = tree_[1];
    o_ = obj_rec{};
    o_.typ = QE_BTEXT;
    o_.x = 20, o_.y = 20, o_.width = 60, o_.height = 30;
    o_.handle = QE_SELECTABLE | kStateHandle;
    o_.color = 35;
    o_.font_fcolor = 0;
    o_.refer_to_obj = o_.refer_to_nr = -1;
    o_.attr = kAttrButtonStateColours;
    uint8_t bytes[16];
    std::memset(bytes, kStateColourUnset, sizeof bytes);
    bytes[0] = 4, bytes[8] = 2, bytes[12] = 1;
    std::memcpy(&o_.v_length, bytes, sizeof bytes);
    return &o_;
  }
  std::vector<obj_rec> tree_;
  void draw(obj_rec* o, int32_t colour = 35, frame_style f = {0, 0, 0, 0}, int32_t flags = 0x10001) {
    draw_button_obj(o, 2, QeRect{o->x, o->y, o->width, o->height}, &f, nullptr, nullptr, colour, flags, o->handle,
                    o->attr);
  }
  static int32_t rgb(int32_t colour) {
    const uint32_t e = palette_entry(colour);
    return packed(int(e >> 16 & 0xff), int(e >> 8 & 0xff), int(e & 0xff));
  }
};

TEST_F(ButtonDrawTest, StateColoursFollowPressedAndFocus) {
  struct Case {
    uint8_t stat;
    uint32_t handle;
    int32_t background;
  } cases[] = {{0, 0, 4}, {kChecked, 0, 2}, {0, kFocus, 1}, {kChecked, kFocus, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.background);
    obj_rec* o = button();
    o->stat = c.stat;
    o->handle |= c.handle;
    draw(o);
    EXPECT_EQ(pixel(50, 35), rgb(c.background));
    EXPECT_EQ(o->stat, c.stat);  // the state is left as it was
  }
  EXPECT_EQ(test_state_flag(93), 0);
  EXPECT_EQ(test_state_flag(27), 0);
}

TEST_F(ButtonDrawTest, WithoutStateColoursTheGivenColourFills) {
  obj_rec* o = button();
  o->attr = 0;
  draw(o, 9);
  EXPECT_EQ(pixel(50, 35), rgb(9));
  EXPECT_EQ(pixel(19, 35), white_);
  button_state_record r;
  EXPECT_FALSE(button_state_colors(o, &r));
}

TEST_F(ButtonDrawTest, ANotSelectableButtonLosesFocusAndMark) {
  struct Case {
    uint32_t handle;
    uint8_t window_events;
    uint8_t marked_after;
  } cases[] = {{0, 0, 0}, {kDoubleState, 0, kMarked}, {0, 1, kMarked}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handle + c.window_events);
    tree_[0].event_mode = c.window_events;
    obj_rec* o = button();
    o->handle = kFocus | c.handle;
    o->stat = kMarked;
    draw(o);
    EXPECT_EQ(o->handle & kFocus, 0u);
    EXPECT_EQ(o->stat & kMarked, c.marked_after);
    // No focus background: the normal one shows.
    EXPECT_EQ(pixel(50, 35), rgb(4));
    EXPECT_EQ(test_state_flag(27), 0);
  }
}

TEST_F(ButtonDrawTest, APressedButtonSwapsItsEdges) {
  obj_rec* o = button();
  o->attr = 0;
  const frame_style raised{1, 2, 0, 0};
  draw(o, 35, raised);
  const int32_t top = pixel(50, 49), bottom = pixel(50, 20);
  ASSERT_NE(top, bottom);
  o->stat = kChecked;
  draw(o, 35, raised);
  EXPECT_EQ(pixel(50, 49), bottom);
  EXPECT_EQ(pixel(50, 20), top);
  EXPECT_EQ(pixel(50, 35), rgb(35));
  // Without the state bit of its handle a checked button is not pressed.
  o->handle &= ~kStateHandle;
  draw(o, 35, raised);
  EXPECT_EQ(pixel(50, 49), top);
}

TEST_F(ButtonDrawTest, FlatAndSeeThroughButtonsLeaveTheBackground) {
  struct Case {
    uint32_t handle, attr;
    frame_style frame;
    int32_t flags;
    bool filled;
  } cases[] = {
      {0x10, 0, {1, 2, 0, 0}, 0x10000, false},   // the flat look rising under the pointer
      {0x10, 0, {19, 2, 0, 0}, 0x10000, true},   // not for the themed kind
      {0x10, 0, {1, 2, 0, 0}, 0x10001, true},    // not while drawn selectable
      {0, 0x1000, {0, 0, 0, 0}, 0x10001, false}, // transparent without a frame
      {0, 0x1000, {1, 2, 0, 0}, 0x10001, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handle + c.attr + c.frame.kind + c.flags);
    fill_area(0, 0, kW, kH, white_);
    obj_rec* o = button();
    o->handle |= c.handle;
    o->attr = c.attr;
    draw(o, 4, c.frame, c.flags);
    // The themed kind draws its own face: only whether anything was filled counts.
    EXPECT_EQ(pixel(50, 35) != white_, c.filled);
  }
}

TEST_F(ButtonDrawTest, AnImageButtonGetsTheStateFrameAroundItsBody) {
  obj_rec* o = button();
  o->typ = QE_BICON;
  reinterpret_cast<uint8_t*>(&o->v_length)[10] = 2;  // pressed frame colour
  o->stat = kChecked;
  std::vector<IconCall> icons;
  icon_call_observer = [&](const IconCall& call) { icons.push_back(call); };
  const frame_style f{0, 2, 0, 0};
  const int32_t image = 0;
  draw_button_obj(o, 1, QeRect{o->x, o->y, o->width, o->height}, &f, &image, nullptr, 9, 0x10001, o->handle, o->attr);
  icon_call_observer = nullptr;
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].icon, &image);
  EXPECT_EQ(icons[0].pressed, 1);
  EXPECT_EQ(icons[0].colour, 2);  // the pressed background
  // Two rings, one per frame-width pixel, in the frame colour.
  for (int32_t x : {20, 21, 78, 79}) EXPECT_EQ(pixel(x, 35), rgb(2)) << x;
}

TEST_F(ButtonDrawTest, AnArrowSitsInsideTheRightEdge) {
  struct Case {
    uint32_t attr;
    int flag;
  } cases[] = {{0, 0}, {0x40, 81}, {0x20, 125}, {0x60, 81}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attr);
    fill_area(0, 0, kW, kH, white_);
    obj_rec* o = button();
    o->attr = c.attr;
    o->color = 4;
    draw(o, 4);
    // The arrow lies within the 14 columns left of the right edge (x 79).
    int arrow_pixels = 0;
    for (int32_t x = 60; x < 80; ++x)
      for (int32_t y = 21; y < 49; ++y) arrow_pixels += pixel(x, y) != rgb(4);
    EXPECT_EQ(arrow_pixels > 0, c.flag != 0);
    EXPECT_EQ(drawn_in(81, 20, 10, 30), 0);
    EXPECT_EQ(test_state_flag(81) + test_state_flag(125), 0);
  }
}

TEST_F(ButtonDrawTest, AThemedPressedButtonTakesItsLightShadeOrActiveColour) {
  set_palette_entry(160, 0, 0, 0);  // a light shade well below white
  set_palette_entry(161, 235, 235, 235);  // a light shade near white
  struct Case {
    int32_t colour;
    uint8_t stat;
    uint8_t active;
    int32_t kind;
    int32_t expected;
  } cases[] = {
      {160, kChecked, 4, 12, -1},  // its light shade
      {161, kChecked, 4, 13, 4},   // the active colour
      {161, kChecked, 0xff, 12, 15},
      {161, 0, 4, 12, 161},        // not pressed: unchanged
      {161, kChecked, 4, 1, 161},  // other kinds keep their colour
      {161, kChecked, 4, 0, 4},    // kinds 0 and 2 take the active colour
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour * 100 + c.kind);
    obj_rec* o = button();
    o->attr = 0;
    o->stat = c.stat;
    o->active_color = c.active;
    int32_t light = c.colour;
    shade_colors(c.colour, &light, nullptr);
    if (c.expected == -1) {
      ASSERT_LT(palette_entry(light) >> 16 & 0xff, 221u);
    }
    std::vector<IconCall> icons;
    icon_call_observer = [&](const IconCall& call) { icons.push_back(call); };
    const frame_style f{c.kind, 2, 0, 0};
    const int32_t image = 0;
    draw_button_obj(o, 1, QeRect{o->x, o->y, o->width, o->height}, &f, &image, nullptr, c.colour, 0x10001, o->handle,
                    o->attr);
    icon_call_observer = nullptr;
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].colour, c.expected == -1 ? light : c.expected);
  }
}

TEST_F(ButtonDrawTest, StateRecordFillsFocusGaps) {
  obj_rec* o = button();
  uint8_t* b = reinterpret_cast<uint8_t*>(&o->v_length);
  b[9] = 5, b[13] = 6, b[14] = 7;  // pressed text, focus text and frame
  o->stat = kChecked;
  o->handle |= kFocus;
  button_state_record r;
  ASSERT_TRUE(button_state_colors(o, &r));
  EXPECT_EQ(r.background, 2);
  EXPECT_EQ(r.text, 5);
  EXPECT_EQ(r.frame, 7);
  o->handle &= ~uint32_t(QE_SELECTABLE);
  ASSERT_TRUE(button_state_colors(o, &r));
  EXPECT_EQ(r.frame, 63);  // a frame of a button that cannot be pressed
}

TEST_F(ButtonDrawTest, TheMouseOverLookTakesItsGroup) {
  obj_rec* o = button();
  uint8_t* b = reinterpret_cast<uint8_t*>(&o->v_length);
  b[4] = 5, b[5] = 6, b[9] = 3;  // mouse-over background and text, pressed text
  struct Case {
    uint8_t stat;
    bool hovered;
    uint8_t background, text;
  } cases[] = {
      {0, false, 4, kStateColourUnset},
      {0, true, 5, 6},
      {kChecked, false, 2, 3},
      {kChecked, true, 5, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stat * 10 + c.hovered);
    o->stat = c.stat;
    if (c.hovered) set_state_flag(89);
    else clear_state_flag(89);
    button_state_record r;
    ASSERT_TRUE(button_state_colors(o, &r));
    EXPECT_EQ(r.background, c.background);
    EXPECT_EQ(r.text, c.text);
  }
}

TEST_F(ButtonDrawTest, PressedTextTurnsBlackOrWhiteOnACloseBackground) {
  set_palette_entry(160, 20, 20, 200);
  set_palette_entry(161, 240, 240, 240);
  set_palette_entry(162, 200, 200, 10);
  obj_rec* o = button();
  o->attr = 0;
  struct Case {
    uint8_t back, text;
    int32_t expected;
  } cases[] = {
      {161, 162, 0},  // near white with yellow: black
      {0, 160, 15},   // black with blue: white
      {15, 0, 0},    // far apart: kept
      {0, 15, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.back) * 100 + c.text);
    o->active_color = c.back;
    o->font_fcolor = c.text;
    int32_t text = -1, shade = -1;
    EXPECT_EQ(button_pressed_colors(o, &text, &shade), c.back);
    EXPECT_EQ(text, c.expected);
    EXPECT_LE(color_brightness(shade), color_brightness(c.back) / 2);
  }
}

TEST(ButtonStyles, ThemedKindsThatFillFirst) {
  for (int32_t k = 0; k < 24; ++k)
    EXPECT_EQ(style_fills_background(k), k == 4 || k == 12 || k == 13 || k == 14 || k == 16 ? 1 : 0) << k;
}

TEST_F(ButtonDrawTest, TheFlatLookPressesWithItsOwnShadesAndPutsThemBack) {
  obj_rec* o = button();
  o->attr = 0;
  o->stat = kChecked;
  fill_shade_table(35);
  const std::array<uint8_t, 16> before = shade_table();
  button_design().flat = true;
  std::array<uint8_t, 16> during{};
  icon_call_observer = [&](const IconCall&) { during = shade_table(); };
  const frame_style f{1, 2, 0, 0};
  const int32_t image = 0;
  draw_button_obj(o, 1, QeRect{o->x, o->y, o->width, o->height}, &f, &image, nullptr, 9, 0x10001, o->handle, o->attr);
  // Not pressed: the table stays.
  o->stat = 0;
  std::array<uint8_t, 16> unpressed{};
  icon_call_observer = [&](const IconCall&) { unpressed = shade_table(); };
  draw_button_obj(o, 1, QeRect{o->x, o->y, o->width, o->height}, &f, &image, nullptr, 9, 0x10001, o->handle, o->attr);
  icon_call_observer = nullptr;
  button_design() = ButtonDesign{};
  EXPECT_TRUE(std::equal(during.begin(), during.end(), std::begin(kFlatPressedShades)));
  EXPECT_EQ(unpressed, before);
  EXPECT_EQ(shade_table(), before);
}

TEST(FieldInputKind, FollowsTheFrameKindOfTheDesign) {
  init_core_tables();
  frame_style* t = core_tables().frame_styles;
  const std::vector<frame_style> saved(t, t + kFrameStyleCount);
  t[1] = {4, 1, 0, 0}, t[2] = {8, 1, 0, 0}, t[3] = {12, 1, 0, 0}, t[5] = {6, 1, 0, 0};
  struct Case {
    int16_t type;
    uint8_t design;
    bool sunken_design;
    int32_t kind;
  } cases[] = {{QE_ETEXT, 1, false, 1}, {QE_ETEXT, 2, false, 1}, {QE_ETEXT, 3, false, 4}, {QE_ETEXT, 5, false, 0},
               {QE_ETEXT, 128, false, 3}, {QE_ETEXT, 40, false, 0}, {QE_ETEXT, 5, true, 0}, {QE_TEXT, 5, true, 1}};
  for (const Case& c : cases) {
    obj_rec o{};
    o.typ = c.type, o.design = c.design;
    button_design().sunken_input_fields = c.sunken_design;
    EXPECT_EQ(field_input_kind(&o), c.kind) << c.type << "/" << int(c.design);
  }
  button_design() = ButtonDesign{};
  std::copy(saved.begin(), saved.end(), t);
  // Without a picture there is no depth and no alpha.
  obj_rec o{};
  EXPECT_EQ(object_image_depth(&o), 0);
  EXPECT_FALSE(object_has_alpha(&o));
}

TEST_F(ButtonDrawTest, AFocusedPlainButtonLooksFocusedOnlyWhileDrawn) {
  init_core_tables();
  frame_style* t = core_tables().frame_styles;
  const frame_style saved0 = t[0];
  t[0] = {0, 0, 0, 0};
  obj_rec* o = button();
  o->attr = 0;
  o->handle |= kFocus;
  window_stack().back().focus_state = 1;
  bool seen = false;
  icon_call_observer = [&](const IconCall&) { seen = test_state_flag(286) != 0; };
  const int32_t image = 0;
  const frame_style f{0, 0, 0, 0};  // no width: the plain look
  refresh_above_request() = o;
  draw_button_obj(o, 1, QeRect{o->x, o->y, o->width, o->height}, &f, &image, nullptr, 9, 0x10001, o->handle, o->attr);
  icon_call_observer = nullptr;
  window_stack().back().focus_state = 0;
  t[0] = saved0;
  EXPECT_TRUE(seen);
  EXPECT_EQ(test_state_flag(286), 0);
  EXPECT_EQ(refresh_above_request(), nullptr);  // the request is served once
}

TEST_F(ButtonDrawTest, ThemedButtonsFillTheirStateColoursFromTheDesign) {
  init_core_tables();
  frame_style* t = core_tables().frame_styles;
  const frame_style saved = t[6];
  t[6] = {19, 1, 0, 0};
  obj_rec* o = button();
  o->design = 6;
  uint8_t* own = reinterpret_cast<uint8_t*>(&o->v_length);
  own[0] = 255;  // no normal background of its own
  own[1] = 9;    // but a text colour
  ButtonDesign& d = button_design();
  d.state_groups[0] = 5, d.state_groups[1] = 6, d.state_groups[8] = 7;
  button_state_record r;
  ASSERT_TRUE(button_state_colors(o, &r));
  EXPECT_EQ(r.background, 5);
  EXPECT_EQ(r.text, 9);
  // Without own state colours the design's groups apply through the last ext_data byte.
  o->attr = 0;
  EXPECT_FALSE(button_state_colors(o, &r));
  o->ext_data[7] = 1;
  o->stat = kChecked;
  ASSERT_TRUE(button_state_colors(o, &r));
  EXPECT_EQ(r.background, 7);
  d = ButtonDesign{};
  t[6] = saved;
}

TEST_F(ButtonDrawTest, ImageButtonLabelsShowOnTheirColour) {
  obj_rec* o = button();
  o->typ = QE_BICON;
  o->attr = 0;
  ButtonDesign& d = button_design();
  d.button_color = 35, d.button_text_color = 4;
  int32_t label = -9;
  icon_call_observer = [&](const IconCall&) { label = drawing_state().text_colour; };
  const frame_style f{0, 0, 0, 0};
  const int32_t image = 0;
  struct Case {
    int32_t colour, label;
  } cases[] = {{35, 4}, {0, 15}};
  for (const Case& c : cases) {
    draw_button_obj(o, 1, QeRect{o->x, o->y, o->width, o->height}, &f, &image, nullptr, c.colour, 0x10001, o->handle,
                    o->attr);
    EXPECT_EQ(label, c.label) << c.colour;
  }
  icon_call_observer = nullptr;
  d = ButtonDesign{};
}

TEST_F(ButtonDrawTest, CheckedImageButtonsTakeComputedPressedColours) {
  obj_rec* o = button();
  o->typ = QE_BICON;
  o->attr = 0;
  o->handle = QE_SELECTABLE;  // checked, but not pressed by its handle
  o->stat = kChecked;
  button_design().computed_pressed = true;
  int32_t colour = -9, flag110 = -9;
  icon_call_observer = [&](const IconCall& c) { colour = c.colour, flag110 = test_state_flag(110); };
  const frame_style thin{0, 1, 0, 0};
  const int32_t image = 0;
  draw_button_obj(o, 1, QeRect{o->x, o->y, o->width, o->height}, &thin, &image, nullptr, 9, 0x10001, o->handle,
                  o->attr);
  // Worked out on the button's own colour, which is the base colour while it draws.
  const int32_t base = drawing_state().base_colour;
  drawing_state().base_colour = 9;
  EXPECT_EQ(colour, button_pressed_colors(o, nullptr, nullptr));
  drawing_state().base_colour = base;
  EXPECT_EQ(flag110, 1);
  EXPECT_EQ(test_state_flag(110), 0);
  // Not checked: the given colour.
  o->stat = 0;
  draw_button_obj(o, 1, QeRect{o->x, o->y, o->width, o->height}, &thin, &image, nullptr, 9, 0x10001, o->handle,
                  o->attr);
  EXPECT_EQ(colour, 9);
  icon_call_observer = nullptr;
  button_design() = ButtonDesign{};
}

}  // namespace
}  // namespace qe
