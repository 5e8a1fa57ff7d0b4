// The state colour rules over the server palette, as tables.
#include "server/render/state_colors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "server/core/core_tables.h"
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

}  // namespace
}  // namespace qe
