// Label, text and background colours of objects as tables.
#include <gtest/gtest.h>

#include "server/core/design_colors.h"
#include "server/objects/object.h"
#include "server/render/object_text_colors.h"
#include "server/render/server_palette.h"
// The client API's bit names after the server's headers.
#include "library/objects/objects.h"

using namespace qe;

namespace {

// One object in a tree of its own (colours look at what the object stands on).
struct Tree {
  obj_rec r[3]{};
  obj_rec& o = r[1];
  Tree(int16_t type, uint8_t colour, uint8_t label = 255) {
    r[0].typ = QE_FIRSTOBJECT;
    r[0].color = 35;
    r[2].typ = QE_END_OF_TREE;
    o.typ = type, o.color = colour, o.active_color = label, o.font_fcolor = 255;
    o.handle = QE_SELECTABLE;
    o.refer_to_obj = -1;
    o.width = o.height = 10;
  }
};

TEST(ObjectTextColors, LabelColoursAsATable) {
  const DesignState saved = design_state();
  design_state().label_color = 40, design_state().label_value = 41;
  struct Case {
    const char* name;
    int16_t type;
    uint8_t colour, own;
    int32_t label;
  } cases[] = {
      {"own label colour", QE_TEXT, 4, 9, 9},
      {"white", QE_TEXT, 15, 255, 32},
      {"the design window colour", QE_TEXT, 40, 255, 41},
      {"a switch keeps its colour", QE_SWITCH, 15, 255, 15},
      {"another fixed colour", QE_TEXT, 4, 255, 4},
  };
  for (const Case& c : cases) {
    Tree t(c.type, c.colour, c.own);
    EXPECT_EQ(object_label_color(&t.o), c.label) << c.name;
  }
  Tree t(QE_BTEXT, 4, 9);
  obj_rec& raised = t.o;
  raised.attr = 0x800000;
  raised.v_step = 0x0107;  // raised buttons keep their label colour in v_step
  EXPECT_EQ(object_label_color(&raised), 7);
  design_state() = saved;
}

TEST(ObjectTextColors, ASelectedSelectableObjectStandsOnItsLabelColour) {
  Tree t(QE_TEXT, 4, 9);
  obj_rec& o = t.o;
  o.font_fcolor = 2;
  EXPECT_EQ(object_text_colors(&o).back, 4);
  o.stat = 0x1;
  EXPECT_EQ(object_text_colors(&o).back, 9);
  EXPECT_EQ(object_text_colors(&o).text, 2);
  o.handle = 0;  // not selectable: no highlight
  EXPECT_EQ(object_text_colors(&o).back, 4);
}

TEST(ObjectTextColors, ATextOnItsLabelColourIsInverted) {
  Tree t(QE_TEXT, 4, 9);
  obj_rec& o = t.o;
  o.stat = 0x8;
  o.font_fcolor = 9;
  const uint32_t e = palette_entry(9);
  const int32_t inverted = rgb_to_index(int(255 - (e >> 16 & 0xFF)), int(255 - (e >> 8 & 0xFF)), int(255 - (e & 0xFF)));
  EXPECT_EQ(object_text_colors(&o).text, inverted);
}

TEST(ObjectTextColors, TheDefaultTextColourContrastsWithTheBackground) {
  const DesignState saved = design_state();
  design_state().text_color = 3;
  const auto entries = server_palette().entries;
  server_palette().entries[15] = {255, 255, 255, 0};
  server_palette().entries[0] = {0, 0, 0, 0};
  Tree light(QE_TEXT, 15);
  EXPECT_EQ(object_text_colors(&light.o).text, 3);
  Tree dark(QE_TEXT, 0);
  EXPECT_EQ(object_text_colors(&dark.o).text, 15);
  server_palette().entries = entries;
  design_state() = saved;
}

}  // namespace
