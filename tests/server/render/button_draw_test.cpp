// Text buttons in their states on the memory display, and the pressed colours.
#include "server/render/button_draw.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "library/objects/objects.h"
#include "server/core/core_tables.h"
#include "server/core/pointer_hover.h"
#include "server/core/design_colors.h"
#include "server/forms/theme_styles.h"
#include "server/core/standin_server.h"
#include "server/core/window_stack.h"
#include "server/objects/object.h"
#include "server/render/icon_draw.h"
#include "server/render/state_colors.h"
#include "server/win32/display_open.h"
#include "tests/server/forms/form_open_fixture.h"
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

// Image buttons drawn through the icon drawer, with what it saw.
class ButtonLooks : public ButtonDrawTest {
 protected:
  void SetUp() override {
    ButtonDrawTest::SetUp();
    init_core_tables();
    saved_style_ = core_tables().frame_styles[0];
    core_tables().frame_styles[0] = {0, 0, 0, 0};  // the plain frame without width
    icon_call_observer = [this](const IconCall& c) {
      calls_.push_back(c);
      for (int f : {27, 81, 95, 125, 158}) flags_seen_[f] = test_state_flag(f);
    };
  }
  void TearDown() override {
    icon_call_observer = nullptr;
    forget_mouse_over();
    clear_state_flag(138);
    core_tables().frame_styles[0] = saved_style_;
    ButtonDrawTest::TearDown();
  }
  // Draws `o` with an image, the frame entry `f` and the caller's handle and attributes.
  void draw_image(obj_rec* o, frame_style f, uint32_t handle, uint32_t attr, const qe_wchar* text = nullptr) {
    calls_.clear();
    flags_seen_ = {};
    draw_button_obj(o, 1, QeRect{o->x, o->y, o->width, o->height}, &f, &image_, text, 9, 0x10001, handle, attr);
    ASSERT_EQ(calls_.size(), 1u);
  }
  const IconCall& call() const { return calls_.back(); }
  int flag_seen(int f) const { return flags_seen_[size_t(f)]; }

  frame_style saved_style_{};
  const int32_t image_ = 0;
  std::vector<IconCall> calls_;
  std::array<int, 300> flags_seen_{};
};

// Under the pointer a plain button is drawn one shade lighter, unless its
// state colours give it a colour of its own for the state it is in.
TEST_F(ButtonLooks, AHoveredButtonShowsItsStateColour) {
  constexpr int32_t kOwn = 35;
  struct Case {
    const char* what;
    bool state_colours, hovered, hover_colours;
    int32_t expected;  // -1: the shade of its own colour
  } cases[] = {
      {"plain", false, false, false, kOwn},
      {"plain under the pointer", false, true, false, -1},
      {"state colours", true, false, false, 4},
      {"state colours under the pointer", true, true, false, 4},
      {"mouse-over colour under the pointer", true, true, true, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    forget_mouse_over();
    obj_rec* o = button();
    if (!c.state_colours) o->attr = 0;
    reinterpret_cast<uint8_t*>(&o->v_length)[4] = 5;  // the mouse-over background
    if (c.hovered) {
      track_mouse_over(nullptr, o);
      ASSERT_EQ(mouse_over_object(), o);
    }
    if (c.hover_colours) set_state_flag(138);
    else clear_state_flag(138);
    draw(o, kOwn, {0, 0, 0, 0});
    EXPECT_EQ(pixel(50, 35), rgb(c.expected == -1 ? shade_color_of(kOwn, 2) : c.expected));
  }
}

TEST_F(ButtonLooks, OnlyTheNamedKindsDrawWithoutPressEffect) {
  struct Case {
    uint32_t handle;
    int32_t kind;
    uint8_t stat;
    int expected;
  } cases[] = {
      {QE_SELECTABLE, 0, 0, 0},
      {0, 0, 0, 1},              // not selectable
      {0, 4, 0, 0},              // ... but of kind 4
      {0, 17, 0, 0},             // drawn as kind 4
      {QE_SELECTABLE, 14, kChecked, 1},
      {QE_SELECTABLE, 14, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.handle << "/" << c.kind << "/" << int(c.stat));
    obj_rec* o = button();
    o->typ = QE_BICON;
    o->handle = c.handle;
    o->stat = c.stat;
    draw_image(o, {c.kind, 2, 0, 0}, o->handle, 0);
    EXPECT_EQ(flag_seen(95), c.expected);
    EXPECT_EQ(test_state_flag(95), 0);
  }
}

// Bit 6 of the focus group's symbol byte asks for the state symbol look
// while the button draws; an unset byte (255) asks for nothing.
TEST_F(ButtonLooks, TheFocusSymbolByteAsksForTheStateSymbolLook) {
  struct Case {
    uint8_t symbol;
    int expected;
  } cases[] = {{0x40, 1}, {0x41, 1}, {0x3f, 0}, {kStateColourUnset, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.symbol));
    obj_rec* o = button();
    o->typ = QE_BICON;
    reinterpret_cast<uint8_t*>(&o->v_length)[15] = c.symbol;
    draw_image(o, {0, 0, 0, 0}, o->handle, o->attr);
    EXPECT_EQ(flag_seen(158), c.expected);
    EXPECT_EQ(test_state_flag(158), 0);
  }
}

// A caller may draw a selectable object as not selectable: it shows then
// neither focus nor default look, as one that cannot be selected.
TEST_F(ButtonLooks, TheCallersHandleCanDrawAButtonAsNotSelectable) {
  constexpr uint32_t kDefault = 0x4;
  struct Case {
    uint32_t object, given;
    int expected;
  } cases[] = {
      {QE_SELECTABLE, QE_SELECTABLE, 0},
      {QE_SELECTABLE, 0, 1},
      {0, QE_SELECTABLE, 1},
      {0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.object << "/" << c.given);
    obj_rec* o = button();
    o->typ = QE_BICON;
    o->attr = 0;
    o->handle = c.object;
    draw_image(o, {0, 0, 0, 0}, c.given | kDefault | kFocus, 0);
    EXPECT_EQ(flag_seen(27), c.expected);
    EXPECT_EQ(uint32_t(call().handle) & (kDefault | kFocus), c.expected ? 0u : kDefault | kFocus);
    EXPECT_EQ(uint32_t(call().handle) & QE_SELECTABLE, c.expected ? 0u : uint32_t(QE_SELECTABLE));
  }
}

// The body is drawn with the attributes the caller gives: an arrow box's
// arrow sits centred, and an arrow beside the body leaves the body's.
TEST_F(ButtonLooks, TheBodyTakesTheGivenAttributes) {
  struct Case {
    int16_t type;
    uint32_t object, given, body;
    int arrow_flag;
  } cases[] = {
      {QE_BICON, 0, 0x2, 0x2, 0},
      {QE_BICON, 0x2, 0x1, 0x1, 0},       // the caller's, not the object's
      {QE_BICON, 0, 0x42, 0x2, 81},       // an arrow beside it
      {QE_BICON, 0, 0x21, 0x21, 125},     // a sub-menu arrow
      {QE_LEFT_BOX, 0x1041, 0x1041, 0x3, 0},
      {QE_DOWN_BOX, 0x1040, 0x1041, 0x2, 0},
  };
  const qe_wchar label[] = {u'O', u'K', 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << "/" << c.given);
    obj_rec* o = button();
    o->typ = c.type;
    o->attr = c.object;
    draw_image(o, {0, 0, 0, 0}, o->handle, c.given, label);
    EXPECT_EQ(uint32_t(call().attr), c.body);
    EXPECT_EQ(call().handle, int32_t(o->handle));
    EXPECT_EQ(call().label, label);
    EXPECT_EQ(flag_seen(81) ? 81 : flag_seen(125) ? 125 : 0, c.arrow_flag);
  }
}

// The desktop's taskbar: a frameless window of the desktop task as wide as
// the screen and lower than 50 pixels, on the bottom edge (server y grows
// upwards), whose small icon buttons take the taskbar look.
class TaskbarLook : public test::FormOpen {
 protected:
  static constexpr int32_t kDesktop = 2;
  void SetUp() override {
    FormOpen::SetUp();
    std::char_traits<qe_wchar>::copy(server_area().entry(kDesktop)->name, u"ZuDiveriz", 10);
    tree_.assign(3, obj_rec{});
    tree_[0].typ = QE_FIRSTOBJECT;
    tree_[0].attr = 0x800;  // no frame
    tree_[2].typ = QE_END_OF_TREE;
    obj_rec& b = tree_[1];
    b.typ = QE_BICON;
    b.x = 4, b.y = 4, b.width = 24, b.height = 24;
    b.handle = QE_SELECTABLE;
    b.refer_to_obj = b.refer_to_nr = -1;
    window_rec w;
    w.tree = &tree_[0];
    w.task = kDesktop;
    w.w = display_size().max_x + 1, w.h = 32;
    window_stack().push_back(w);
  }
  // Whether the button drew in the taskbar look.
  int taskbar_look() {
    int seen = -1;
    icon_call_observer = [&](const IconCall&) { seen = test_state_flag(295); };
    const frame_style f{0, 0, 0, 0};
    const int32_t image = 0;
    const obj_rec& b = tree_[1];
    draw_button_obj(&tree_[1], 1, QeRect{b.x, b.y, b.width, b.height}, &f, &image, nullptr, 9, 0x10001, b.handle,
                    b.attr);
    icon_call_observer = nullptr;
    EXPECT_EQ(test_state_flag(295), 0);
    return seen;
  }
  std::vector<obj_rec> tree_;
};

TEST_F(TaskbarLook, SmallIconButtonsOfABarOnTheBottomEdge) {
  struct Case {
    const char* what;
    int32_t y, width, height;
    int expected;
  } cases[] = {
      {"on the bottom edge", 0, 24, 24, 1},
      {"reaching below it", -4, 24, 24, 1},
      {"above the bottom edge", 100, 24, 24, 0},
      {"a wide button", 0, 40, 24, 1},
      {"a large button", 0, 40, 40, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window_stack().back().y = c.y;
    tree_[1].width = c.width, tree_[1].height = c.height;
    EXPECT_EQ(taskbar_look(), c.expected);
  }
  window_stack().back().y = 0;
  window_stack().back().task = 3;  // not the desktop's
  EXPECT_EQ(taskbar_look(), 0);
}

}  // namespace
}  // namespace qe
