// Line objects drawn on the memory display and read back through the screen.
#include "server/render/line_objects.h"

#include <vector>

#include "server/render/state_colors.h"
#include "window_fixture.h"

namespace qe {
namespace {

using test::packed;

class LineObjectsTest : public test::WindowTest {
 protected:
  // A window record, the line and the end of the tree.
  obj_rec* line(int16_t type, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t style, uint8_t colour) {
    tree.assign(3, obj_rec{});
    tree[0].typ = QE_FIRSTOBJECT;
    tree[0].refer_to_obj = tree[0].refer_to_nr = -1;
    tree[0].width = kW, tree[0].height = kH;
    tree[1].typ = type;
    tree[1].x = x, tree[1].y = y, tree[1].width = w, tree[1].height = h;
    tree[1].design = style;
    tree[1].color = colour;
    tree[1].refer_to_obj = tree[1].refer_to_nr = -1;
    tree[2].typ = QE_END_OF_TREE;
    return &tree[1];
  }
  static int32_t rgb(int32_t colour) {
    const uint32_t e = palette_entry(colour);
    return packed(int(e >> 16 & 0xff), int(e >> 8 & 0xff), int(e & 0xff));
  }
  static int32_t light(int32_t c) {
    int32_t l = c;
    shade_colors(c, &l, nullptr);
    return color_brightness(l) > 230 ? 15 : l;
  }
  static int32_t dark(int32_t c) {
    int32_t d = c;
    shade_colors(c, nullptr, &d);
    return d;
  }
  std::vector<obj_rec> tree;
};

TEST_F(LineObjectsTest, EtchedAndRaisedRowsTakeTheirShades) {
  const int32_t grey = 35;
  ASSERT_GE(color_brightness(grey) - color_brightness(dark(grey)), 32);
  draw_line_object(line(QE_H_LINE, 20, 30, 60, 5, 0x13, grey));
  EXPECT_EQ(tree[1].height, 0);
  EXPECT_EQ(pixel(40, 30), rgb(dark(grey)));
  EXPECT_EQ(pixel(40, 31), rgb(grey));
  EXPECT_EQ(pixel(40, 32), rgb(light(grey)));
  EXPECT_EQ(pixel(40, 33), white_);
  EXPECT_EQ(pixel(19, 31), white_);
  EXPECT_EQ(pixel(80, 31), white_);
  // Raised swaps the outer rows.
  draw_line_object(line(QE_H_LINE, 20, 60, 60, 0, 0x23, grey));
  EXPECT_EQ(pixel(40, 60), rgb(light(grey)));
  EXPECT_EQ(pixel(40, 62), rgb(dark(grey)));
}

TEST_F(LineObjectsTest, VerticalLinesRunSideBySide) {
  draw_line_object(line(QE_V_LINE, 100, 20, 9, 50, 0x12, 35));
  EXPECT_EQ(tree[1].width, 0);
  EXPECT_EQ(pixel(100, 40), rgb(light(35)));
  EXPECT_EQ(pixel(101, 40), rgb(dark(35)));
  EXPECT_EQ(pixel(102, 40), white_);
  EXPECT_EQ(pixel(100, 69), rgb(light(35)));
  EXPECT_EQ(pixel(100, 70), white_);
}

TEST_F(LineObjectsTest, UnsetColourOfPlainLinesIsBlack) {
  const int32_t black = packed(0, 0, 0);
  struct Case {
    uint8_t style;
    int32_t rows;
  } cases[] = {{0x01, 1}, {0x03, 3}, {0x11, 1}};
  int32_t y = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.style));
    draw_line_object(line(QE_H_LINE, 10, y, 30, 0, c.style, 0xff));
    for (int32_t r = 0; r < c.rows; ++r) EXPECT_EQ(pixel(20, y + r), black);
    EXPECT_EQ(pixel(20, y + c.rows), white_);
    y += 10;
  }
}

TEST_F(LineObjectsTest, InvisibleLinesShowOnlyWhileDesigned) {
  obj_rec* o = line(QE_H_LINE, 30, 40, 50, 0, 0x02, 35);
  o->attr |= 0x100;
  draw_line_object(o);
  EXPECT_EQ(drawn_in(25, 35, 60, 12), 0);
  tree[0].event_mode = 1;
  draw_line_object(o);
  // The box is at least the line width high, in the dark shade; nothing else.
  EXPECT_EQ(pixel(50, 40), rgb(dark(35)));
  EXPECT_EQ(pixel(50, 41), rgb(dark(35)));
  EXPECT_EQ(pixel(50, 42), white_);
}

TEST(DarkenTooLight, KeepsColoursVisibleOnWhite) {
  reset_server_palette(32);
  EXPECT_EQ(darken_too_light(15), 35);
  EXPECT_EQ(darken_too_light(packed(255, 255, 255)), 35);
  EXPECT_EQ(darken_too_light(0), 0);
  for (int32_t c = 0; c < kFixedColors; ++c) {
    SCOPED_TRACE(c);
    const int32_t d = darken_too_light(c);
    EXPECT_LE(color_brightness(d), 240);
    if (color_brightness(c) <= 240) {
      EXPECT_EQ(d, c);
    }
  }
}

}  // namespace
}  // namespace qe
