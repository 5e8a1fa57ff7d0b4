// Resolvers of what objects look like, as tables over small trees in memory.
#include "server/render/object_colors.h"

#include <gtest/gtest.h>

#include <vector>

#include "server/core/core_tables.h"
#include "server/core/standin_server.h"
#include "server/forms/draw_env.h"
#include "server/render/server_palette.h"

namespace qe {
namespace {

constexpr uint32_t kRaiseIfMouseOver = 0x10;
constexpr uint32_t kTransparentBackground = 0x1000;

class ObjectColorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    init_core_tables();
    frame_style* t = core_tables().frame_styles;
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < kFrameStyleCount; ++i) t[i] = {i + 100, i + 1, 0, 0};
    t[0] = {3, 7, 1, 2};
    t[4] = {6, 3, 0, 0};
    reset_server_palette(32);
    set_entry(35, 212, 208, 200);
    tree.assign(2, obj_rec{});
    tree[0].typ = QE_FIRSTOBJECT;
    tree[0].color = 15;
    tree[0].refer_to_obj = tree[0].refer_to_nr = -1;
    tree[0].width = tree[0].height = 400;
    tree[0].y = -400;
    tree[1].typ = QE_END_OF_TREE;
  }
  void TearDown() override {
    design_looks() = DesignLooks{};
  }
  static void set_entry(int i, uint8_t r, uint8_t g, uint8_t b) { server_palette().entries[size_t(i)] = {b, g, r, 255}; }
  // Inserts an object before the end record; its index.
  size_t add(int16_t type, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t colour) {
    obj_rec o{};
    o.typ = type;
    o.x = x, o.y = y, o.width = w, o.height = h;
    o.color = colour;
    o.refer_to_obj = o.refer_to_nr = -1;
    o.name = int16_t(tree.size());
    tree.insert(tree.end() - 1, o);
    return tree.size() - 2;
  }
  std::vector<obj_rec> tree;
};

TEST_F(ObjectColorsTest, FrameNumbersDecodeToEntries) {
  const size_t b = add(QE_BTEXT, 10, -50, 80, 20, 7);
  struct Case {
    uint8_t number;
    uint8_t last_ext;
    int32_t kind, width, result;
  } cases[] = {
      {0x8F, 0, 0, 2, 1}, {0x92, 0, 4, 2, 1}, {0xA5, 0, 8, 5, 1},   {0xFF, 0, 3, 7, 1}, {0xF4, 0, 3, 4, 1},
      {0x8F, 1, 14, 2, 1}, {0x91, 1, 19, 1, 1}, {5, 0, 105, 6, 1}, {19, 0, 119, 20, 1}, {20, 0, 0, 0, 0},
      {127, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.number));
    tree[b].design = c.number;
    tree[b].ext_data[7] = c.last_ext;
    frame_style f{-1, -1, -1, -1};
    EXPECT_EQ(object_frame_style(&tree[b], &f), c.result);
    EXPECT_EQ(f.kind, c.kind);
    EXPECT_EQ(f.width, c.width);
  }
  // Group boxes choose their own kinds; text objects take no entry.
  const size_t g = add(QE_GROUP_BOX, 0, -100, 50, 50, 7);
  tree[g].design = 0x9F;
  frame_style f{};
  EXPECT_EQ(object_frame_style(&tree[g], &f), 1);
  EXPECT_EQ(f.kind, 7);
  tree[g].design = 0xFF;
  object_frame_style(&tree[g], &f);
  EXPECT_EQ(f.kind, 6) << "entry 4 for group boxes";
  const size_t t = add(QE_TEXT, 0, -10, 5, 5, 7);
  tree[t].design = 3;
  EXPECT_EQ(object_frame_style(&tree[t], &f), 0);
  EXPECT_EQ(f.kind, 0);
}

TEST_F(ObjectColorsTest, DialogueButtonsAndRegisters) {
  const size_t ok = add(QE_OK_BOX, 10, -50, 80, 20, 7);
  tree[ok].design = 2;
  tree[ok].attr = 0x2;
  frame_style f{};
  EXPECT_EQ(object_frame_style(&tree[ok], &f), 1);
  EXPECT_EQ(f.kind, 111) << "entry 11 in a form window";
  EXPECT_EQ(tree[ok].attr, 0x2u);
  design_looks().menu_flags = 0x2;
  object_frame_style(&tree[ok], &f);
  EXPECT_EQ(tree[ok].attr, 0x1u);
  tree[0].structur = kDialogueWindow;
  object_frame_style(&tree[ok], &f);
  EXPECT_EQ(f.kind, 103) << "entry 3 in a dialogue window";
  EXPECT_EQ(tree[ok].attr, 0x3u) << "menu flag 0x1 is clear: 0x2 added";
  const size_t r = add(QE_REGISTER, 0, -200, 200, 100, 7);
  EXPECT_EQ(object_frame_style(&tree[r], &f), 0);
  EXPECT_EQ(f.kind, 3);
  EXPECT_EQ(f.width, 2);
}

TEST_F(ObjectColorsTest, ButtonColoursFromWhatTheyStandOn) {
  const size_t b = add(QE_BTEXT, 10, -50, 80, 20, 255);
  tree[b].design = 0x8F;
  EXPECT_EQ(object_color(&tree[b]), 35) << "white underneath, entry 35 not light";
  EXPECT_EQ(drawing_state().current_color, 15);
  tree[b].ext_data[7] = 1;  // frame kind 14
  EXPECT_EQ(object_color(&tree[b]), 34);
  set_entry(35, 245, 245, 245);
  EXPECT_EQ(object_color(&tree[b]), 32);
  set_entry(35, 212, 208, 200);
  tree[b].handle = kRaiseIfMouseOver;
  EXPECT_EQ(object_color(&tree[b]), 15) << "flat: exactly the colour underneath";
  tree[b].color = 7;
  EXPECT_EQ(object_color(&tree[b]), 15) << "an own colour is ignored while flat";
  tree[b].handle = 0;
  EXPECT_EQ(object_color(&tree[b]), 7);
  tree[0].color = 12;
  tree[b].color = 255;
  EXPECT_EQ(object_color(&tree[b]), 12) << "a dark colour underneath stays";
  set_runtime_background(&tree[b], int32_t(0x11223300));
  EXPECT_EQ(object_color(&tree[b]), int32_t(0x11223300));
}

TEST_F(ObjectColorsTest, TextsOnRegisterPagesTakeTheRegistersColour) {
  const size_t r = add(QE_REGISTER, 0, -200, 200, 180, 9);
  tree[r].name = 5;
  const size_t t = add(QE_TEXT, 10, -100, 50, 20, 255);
  tree[t].refer_to_obj = 5;
  tree[t].refer_to_nr = 0;
  EXPECT_EQ(object_color(&tree[t]), 9) << "a text without colour takes what it stands on";
  EXPECT_EQ(drawing_state().current_color, 9);
  tree[r].color = 255;
  EXPECT_EQ(object_color(&tree[t]), 15) << "the register's own resolved colour";
  const size_t l = add(QE_L_BOX, 0, -300, 50, 50, 6);
  EXPECT_EQ(object_shade_colors(&tree[l]), 6);
  int32_t light = 0, dark = 0;
  shade_colors(6, &light, &dark);
  EXPECT_EQ(drawing_state().base_colour, 6);
  EXPECT_EQ(drawing_state().light_shade, light);
  EXPECT_EQ(drawing_state().dark_shade, dark);
  EXPECT_EQ(color_luminance(15), 76 + 149 + 29);
}

TEST_F(ObjectColorsTest, Transparency) {
  struct Case {
    const char* name;
    int16_t type;
    uint32_t attr;
    uint8_t colour, design;
    int32_t expected;
  } cases[] = {
      {"text with a transparent background", QE_TEXT, kTransparentBackground, 12, 0, 1},
      {"text, frame number 0, colour 12", QE_TEXT, 0, 12, 0, 0},
      {"text, frame number 0, colour 255", QE_TEXT, 0, 255, 0, 0},
      {"text, frame number 3, colour 255", QE_TEXT, 0, 255, 3, 1},
      {"switch", QE_SWITCH, 0, 12, 0, 1},
      {"slider", QE_SLIDER_BOX, 0, 12, 0, 1},
      {"edit text 0x800, colour 255", QE_ETEXT, 0x800, 255, 0, 1},
      {"graphic box 254", QE_G_BOX, 0, 254, 0, 1},
      {"graphic box with frame, 255", QE_G_BOX, 0, 255, 0, 0},
      {"graphic box without frame, 255", QE_G_BOX, 0x800, 255, 0, 1},
      {"icon 255", QE_ICON, 0, 255, 0, 1},
      {"thick line", QE_H_LINE, 0, 7, 0x30, 1},
      {"thin line", QE_H_LINE, 0, 7, 0x10, 0},
      {"group box 255", QE_GROUP_BOX, 0, 255, 0, 1},
      {"list 254", QE_L_BOX, 0, 254, 0, 1},
      {"list 7", QE_L_BOX, 0, 7, 0, 0},
      {"flat button", QE_BTEXT, 0, 7, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t i = add(c.type, 0, -50, 20, 20, c.colour);
    tree[i].attr = c.attr;
    tree[i].design = c.design;
    EXPECT_EQ(object_is_transparent(&tree[i]), c.expected);
  }
  const size_t flat = add(QE_BTEXT, 0, -50, 20, 20, 7);
  tree[flat].handle = kRaiseIfMouseOver;
  EXPECT_EQ(object_without_background(&tree[flat]), 1);
  EXPECT_EQ(object_is_transparent(&tree[flat]), 1);
}

TEST_F(ObjectColorsTest, SwitchBoxBesideItsText) {
  const size_t s = add(QE_SWITCH, 10, -40, 100, 20, 7);
  tree[s].design = 255;
  tree[s].attr = 0x4;
  QeRect text{}, box{};
  frame_style e{}, be{};
  EXPECT_EQ(object_frame_insets(&tree[s], &text, &box, &e, &be), 1);
  EXPECT_EQ(e.kind, 9);
  EXPECT_EQ(box.w, 14);
  EXPECT_EQ(box.x, 10);
  EXPECT_EQ(box.y, -40 + 3);
  EXPECT_EQ(text.x, 24);
  EXPECT_EQ(text.w, 86);
  tree[s].attr = 0;
  object_frame_insets(&tree[s], &text, &box, &e, &be);
  EXPECT_EQ(box.x, 96);
  EXPECT_EQ(text.x, 10);
}

}  // namespace
}  // namespace qe
