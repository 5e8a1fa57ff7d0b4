// Text, background, label and class resolvers, and what objects cover, as
// tables over a small tree in memory.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "server/core/core_tables.h"
#include "server/core/design_colors.h"
#include "server/forms/draw_env.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/render/object_colors.h"
#include "server/render/object_geometry.h"
#include "server/render/object_text_colors.h"
#include "server/render/server_palette.h"

namespace qe {
namespace {

constexpr uint32_t kSelectable = 0x1, kFocus = 0x400;

class TextResolvers : public ::testing::Test {
 protected:
  void SetUp() override {
    init_core_tables();
    reset_server_palette(32);
    saved_ = design_state();
    tree.assign(2, obj_rec{});
    tree[0].typ = QE_FIRSTOBJECT;
    tree[0].color = 7;
    tree[0].refer_to_obj = tree[0].refer_to_nr = -1;
    tree[0].width = tree[0].height = 400;
    tree[1].typ = QE_END_OF_TREE;
  }
  void TearDown() override { design_state() = saved_; }
  obj_rec& add(int16_t type, uint8_t colour) {
    obj_rec o{};
    o.typ = type;
    o.x = 10, o.y = -50, o.width = 40, o.height = 20;
    o.color = colour;
    o.font_fcolor = 255;
    o.active_color = 255;
    o.refer_to_obj = o.refer_to_nr = -1;
    o.name = int16_t(tree.size());
    tree.insert(tree.end() - 1, o);
    return tree[tree.size() - 2];
  }
  std::vector<obj_rec> tree;
  DesignState saved_;
};

TEST_F(TextResolvers, EditTextColoursFollowSelectabilityAndFocus) {
  DesignState& d = design_state();
  d.text_color = 0, d.focus_text_color = 9, d.focus_back_color = 11, d.input_back_color = 15;
  obj_rec& e = add(QE_ETEXT, 255);
  struct Case {
    uint32_t handle;
    uint8_t font_colour, colour;
    int32_t text, back;
  } cases[] = {
      {kSelectable, 4, 255, 4, 15},           // its own text colour, the input background
      {kSelectable | kFocus, 255, 255, 9, 11},  // the focus colours
      {kSelectable, 255, 5, 0, 5},            // the design text, its own background
  };
  for (const Case& c : cases) {
    e.handle = c.handle, e.font_fcolor = c.font_colour, e.color = c.colour;
    EXPECT_EQ(object_text_color(&e), c.text) << c.handle;
    EXPECT_EQ(object_back_color(&e), c.back) << c.handle;
  }
  d.input_back_color = -1;
  e.handle = kSelectable, e.color = 255;
  drawing_state().base_colour = 33;
  EXPECT_EQ(object_back_color(&e), 33);  // no input background: the base colour
  e.handle = 0;
  EXPECT_EQ(object_back_color(&e), object_color(&e));
}

TEST_F(TextResolvers, ADisabledEditTextIsHalfwayToTheDisabledText) {
  design_state().disabled_text_color = 15;  // white
  obj_rec& e = add(QE_ETEXT, 0);            // on black
  e.handle = 0;
  const uint32_t p = palette_entry(object_text_color(&e));
  for (int shift : {0, 8, 16}) {
    const int channel = int(p >> shift & 0xFF);
    EXPECT_GE(channel, 100) << shift;
    EXPECT_LE(channel, 155) << shift;
  }
}

TEST_F(TextResolvers, DrawClassesByType) {
  struct Case {
    int16_t type;
    int32_t draw_class, second;
  } cases[] = {{QE_BTEXT, 2, 0}, {QE_ETEXT, int32_t(0x80000002u), 0}, {QE_COMBO_BOX, int32_t(0x80000002u), 0},
               {QE_SWITCH, 2, 5}, {QE_TEXT, 1, 0}, {QE_L_BOX, 1, 0}};
  for (const Case& c : cases) {
    obj_rec o{};
    o.typ = c.type;
    EXPECT_EQ(object_draw_class(&o), c.draw_class) << c.type;
    EXPECT_EQ(object_draw_subclass(&o), c.second) << c.type;
    EXPECT_EQ(object_draw_class(nullptr), c.draw_class) << "the last one";
  }
}

TEST_F(TextResolvers, LabelColours) {
  DesignState& d = design_state();
  obj_rec& t = add(QE_TEXT, 15);
  EXPECT_EQ(object_label_color(&t), 32);  // white gives 32
  t.color = 40;
  d.label_table[40] = 44;
  EXPECT_EQ(object_label_color(&t), 44);  // the design's label for the entry
  d.label_table[40] = 0;
  EXPECT_EQ(object_label_color(&t), 40);
  t.active_color = 12;
  EXPECT_EQ(object_label_color(&t), 12);  // its own
  // A selected, selectable object stands on its label colour.
  t.stat = 0x1, t.handle = kSelectable;
  EXPECT_EQ(object_text_colors(&t).back, 12);
  t.handle = 0;
  EXPECT_EQ(object_text_colors(&t).back, 40);
}

TEST_F(TextResolvers, ABlackIconOnADarkButtonIsDrawnWhite) {
  std::array<uint8_t, 766> icon{};
  icon[2] = 1, icon[4] = 1, icon[6] = 32, icon[7] = 32, icon[8] = 16;  // 32 x 32, 16 colours
  RscGlobals& g = rsc();
  icon_entry* const old_icons = g.icons;
  const int16_t old_count = g.icon_count;
  icon_entry entry{32, 32, 766, icon.data()};
  g.icons = &entry, g.icon_count = 1;
  obj_rec& b = add(QE_BICON, 0);  // black: the text becomes white
  b.structur = 0;
  icon_color_map()[0] = 0, icon_color_map()[15] = 15;
  text_colors c = object_text_colors(&b);
  ASSERT_EQ(c.text, 15);
  ASSERT_TRUE(c.swapped_map);
  EXPECT_EQ((*c.swapped_map)[0], 15);
  EXPECT_EQ((*c.swapped_map)[15], 0);
  EXPECT_EQ(icon_color_map()[0], 0);  // the map itself is left alone

  icon[126] = 0x10;  // one opaque pixel of colour 1: not all black
  EXPECT_FALSE(object_text_colors(&b).swapped_map);
  icon[126] = 0x00;
  b.typ = QE_BTEXT;
  EXPECT_FALSE(object_text_colors(&b).swapped_map);
  g.icons = old_icons, g.icon_count = old_count;
}

TEST_F(TextResolvers, LinesCoverHalfTheirThicknessAndTheirLineEnds) {
  obj_rec& h = add(QE_H_LINE, 255);
  h.x = 10, h.y = -50, h.width = 40, h.height = 1;
  struct Case {
    uint8_t design;
    uint16_t end0, end1;
    QeRect outer;
  } cases[] = {
      {0x06, 0, 0, {10, -53, 40, 7}},             // plain, 6 thick: 3 each side
      {0x24, 0, 0, {10, -52, 40, 5}},             // code 0x20 reads the low nibble as well
      {0x30, 8 * 128, 0, {6, -54, 44, 9}},        // a line end of 8 at the start only
      {0x30, 4 * 128, 8 * 128, {6, -54, 48, 9}},  // the larger end decides
  };
  for (const Case& c : cases) {
    h.design = c.design;
    auto* bytes = reinterpret_cast<uint8_t*>(static_cast<Object*>(&h));
    bytes[44] = uint8_t(c.end0), bytes[45] = uint8_t(c.end0 >> 8);
    bytes[46] = uint8_t(c.end1), bytes[47] = uint8_t(c.end1 >> 8);
    const QeRect r = object_outer_rect(&h);
    EXPECT_EQ(r.x, c.outer.x) << int(c.design);
    EXPECT_EQ(r.y, c.outer.y) << int(c.design);
    EXPECT_EQ(r.w, c.outer.w) << int(c.design);
    EXPECT_EQ(r.h, c.outer.h) << int(c.design);
  }
  obj_rec& v = add(QE_V_LINE, 255);
  v.x = 100, v.y = -80, v.width = 1, v.height = 30, v.design = 0x04;
  const QeRect r = object_outer_rect(&v);
  EXPECT_EQ(r.x, 98);
  EXPECT_EQ(r.w, 5);
  EXPECT_EQ(r.h, 30);
}

}  // namespace
}  // namespace qe
