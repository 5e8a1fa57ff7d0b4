// The state colour rules over the server palette, as tables.
#include "server/render/state_colors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "server/core/core_tables.h"
#include "server/core/design_colors.h"
#include "server/forms/draw_env.h"
#include "server/render/object_colors.h"
#include "server/objects/object.h"
#include "server/render/server_palette.h"

namespace qe {
namespace {

class StateColorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_server_palette(32);
    set_entry(35, 210, 208, 200);
    server_palette().rgb_index_cache.clear();
  }
  static void set_entry(int i, uint8_t r, uint8_t g, uint8_t b) { server_palette().entries[size_t(i)] = {b, g, r, 255}; }
  // How far a palette colour lies from the given components.
  static int distance(int32_t colour, int r, int g, int b) {
    const uint32_t e = palette_entry(colour);
    return std::abs(int(e >> 16 & 0xff) - r) + std::abs(int(e >> 8 & 0xff) - g) + std::abs(int(e & 0xff) - b);
  }
  static int32_t dark(int32_t c) {
    int32_t d = c;
    shade_colors(c, nullptr, &d);
    return d;
  }
  static int32_t light(int32_t c) {
    int32_t l = c;
    shade_colors(c, &l, nullptr);
    return l;
  }
};

TEST_F(StateColorsTest, DefaultGreyPressesToNinetyAndEightyPercent) {
  int32_t first = -9, second = -9, third = -9;
  EXPECT_EQ(pressed_shades(35, 7, &first, &second, &third), first);
  EXPECT_EQ(third, 7);
  // No palette colour lies nearer to 90 % and 80 % of (210, 208, 200).
  for (int32_t c = 0; c < 256; ++c) {
    EXPECT_LE(distance(first, 189, 187, 180), distance(c, 189, 187, 180)) << c;
    EXPECT_LE(distance(second, 168, 166, 160), distance(c, 168, 166, 160)) << c;
  }
  EXPECT_NE(first, 35);
  EXPECT_NE(first, second);
}

TEST_F(StateColorsTest, DarkColoursLightenOthersDarken) {
  int32_t first = -9, second = -9;
  pressed_shades(0, 3, &first, &second, nullptr);
  EXPECT_EQ(first, light(0));
  EXPECT_EQ(second, light(light(0)));
  const int32_t blue = 4;
  EXPECT_EQ(pressed_shades(blue, 3, nullptr, &second, nullptr), dark(blue));
  EXPECT_EQ(second, dark(dark(blue)));
}

TEST_F(StateColorsTest, PlainFramesOfButtonLikeTypes) {
  init_core_tables();
  frame_style* t = core_tables().frame_styles;
  ASSERT_NE(t, nullptr);
  t[3] = {0, 0, 0, 0};
  t[4] = {6, 3, 0, 0};
  t[11] = {0, 0, 0, 0};  // dialogue buttons outside dialogue windows
  struct Case {
    int16_t type;
    uint8_t design;
    bool plain;
  } cases[] = {{QE_BTEXT, 3, true},     {QE_BTEXT, 4, false}, {QE_OK_BOX, 3, true}, {QE_NO_BOX, 4, true},
               {QE_BICON, 3, true},     {QE_TEXT, 3, false},  {QE_SWITCH, 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // The object inside a window's tree: its frame is resolved from there.
    std::vector<obj_rec> tree(3, obj_rec{});
    tree[0].typ = QE_FIRSTOBJECT;
    tree[0].refer_to_obj = tree[0].refer_to_nr = -1;
    tree[2].typ = QE_END_OF_TREE;
    obj_rec& o = tree[1];
    o.typ = c.type;
    o.design = c.design;
    o.refer_to_obj = o.refer_to_nr = -1;
    EXPECT_EQ(object_has_plain_frame(&o), c.plain);
  }
  EXPECT_FALSE(object_has_plain_frame(nullptr));
}

// An object without a colour of its own in design record 1, in a window of
// colour `ground` (colours are resolved through the tree).
obj_rec& standing_object(int16_t type, uint8_t ground) {
  static std::vector<obj_rec> tree;
  tree.assign(3, obj_rec{});
  tree[0].typ = QE_FIRSTOBJECT;
  tree[0].refer_to_obj = tree[0].refer_to_nr = -1;
  tree[0].color = ground;
  tree[2].typ = QE_END_OF_TREE;
  obj_rec& o = tree[1];
  o.typ = type;
  o.design = 1;
  o.color = 0xff;
  o.active_color = 0xff;
  o.handle = 0x1;
  o.refer_to_obj = o.refer_to_nr = -1;
  return o;
}

TEST_F(StateColorsTest, AWhiteGroundNeverGivesAWhiteThumb) {
  set_entry(15, 255, 255, 255);
  const obj_rec& o = standing_object(QE_BTEXT, 15);
  const int32_t c = object_state_color(&o);
  EXPECT_NE(palette_entry(c) & 0xffffff, 0xffffffu);
  EXPECT_LE(color_brightness(c), 240);
  EXPECT_EQ(c, 35);  // white becomes the default grey, light enough already
}

TEST_F(StateColorsTest, APlainDesignStepsBelowTheButtonColour) {
  scroll_design& d = scroll_designs()[1];
  const scroll_design saved = d;
  d.track_width = 0, d.thumb.width = 0;
  const int32_t saved_button = design_state().settings.button_color;
  design_state().settings.button_color = 35;
  obj_rec& o = standing_object(QE_BTEXT, 35);
  const int32_t c = object_state_color(&o);
  // The palette colour nearest to 15/16 of (210, 208, 200).
  for (int32_t k = 0; k < 256; ++k) EXPECT_LE(distance(c, 196, 195, 187), distance(k, 196, 195, 187)) << k;
  EXPECT_NE(c, 35);
  // The same colour as the object's own: kept when bright, else lightened.
  o.color = uint8_t(c);
  EXPECT_EQ(object_state_color(&o), color_luminance(c) >= 200 ? c : light(c));
  d = saved;
  design_state().settings.button_color = saved_button;
}

TEST_F(StateColorsTest, TrackColoursPairTheStateColourWithItsShade) {
  const obj_rec& o = standing_object(QE_SLIDER_BOX, 35);
  scroll_design d = scroll_designs()[1];
  struct Case {
    int32_t thumb_kind, track_kind, track_width;
    int32_t colour, second;
  } cases[] = {
      {1, 9, 1, 35, 79},   // the default grey pairs with the design's light track colour
      {14, 9, 1, 77, -1},  // a themed thumb takes 77 and its shade
      {1, 9, 0, 35, 35},   // a sunken track without width: one colour
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.thumb_kind * 100 + c.track_width);
    d.thumb.kind = c.thumb_kind, d.track_kind = c.track_kind, d.track_width = c.track_width;
    int32_t second = -9;
    EXPECT_EQ(state_back_color(&o, &d, &second), c.colour);
    EXPECT_EQ(second, c.second == -1 ? (color_brightness(77) < 221 ? dark(77) : 15) : c.second);
  }
}

}  // namespace
}  // namespace qe
