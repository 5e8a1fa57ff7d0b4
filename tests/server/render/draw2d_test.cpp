// The 2D primitives through a window's DC on the memory display, pictures
// read back from the screen: fills, lines, rectangles and diamonds over the
// visible pieces, the drawing modes, opacity and window scrolling.
#include "server/render/draw2d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/render/draw_state.h"
#include "server/render/server_palette.h"
#include "server/render/shadow_displays.h"
#include "server/render/visible_pieces.h"
#include "server/render/window_scroll.h"
#include "server/text/font_cache.h"
#include "tests/server/text/current_font.h"
#include "server/vector/surface.h"
#include "tests/server/vector/surface_fixture.h"
#include "server/win32/display_open.h"
#include "server/win32/draw_targets.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/primitives.h"
#include "server/win32/windows.h"

namespace qe {
namespace {

using platform::Rect;
using platform::Rgb;
using test::bgra;
using test::TestSurface;

constexpr int kFlagCoverUnderFlatMenus = 225;
constexpr int kFlagNoFills = 63;

constexpr int32_t packed(int r, int g, int b) { return int32_t(uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8); }

class Draw2dTest : public ::testing::Test {
 protected:
  void open(const char* vga) {
    const char* argv[] = {"Sarvint9", "-ram", vga};
    ASSERT_EQ(open_display(3, const_cast<char**>(argv)), 0);
  }
  void SetUp() override {
    open("-vga=800x600");
    set_state_flag(kFlagCoverUnderFlatMenus);
    // Client area 100 x 100 with its bottom-left pixel at server (0, 0).
    window_ = OpenWindow(0, 0, 100, 100, 0, kModeNormal, nullptr, 0);
    ASSERT_EQ(select_window_dc(window_), 1);
    window_stack().clear();
    add_window({0, 0, 800, 600});
    add_window({0, 0, 100, 100});
    drawing_state() = DrawingState{};
    drawing_state().target_window_index = 1;
    pieces_preset = 0;
    fill_area(0, 0, 100, 100, white_);
    set_colors(packed(0, 0, 0), -1);
  }
  void TearDown() override {
    set_draw_mode(0);
    set_line_style(0);
    set_line_width(1);
    clear_state_flag(kFlagCoverUnderFlatMenus);
    window_stack().clear();
    drawing_state() = DrawingState{};
    if (screen_state().display) close_display();
  }
  void add_window(const QeRect& r) {
    window_rec w;
    w.x = r.x, w.y = r.y, w.w = r.w, w.h = r.h;
    w.display_state = 7;
    window_stack().push_back(w);
  }
  std::vector<int32_t> ink_columns(uint32_t colour);
  Rgb pixel(int32_t x, int32_t y) {
    platform::Display& d = *screen_state().display;
    d.flush();
    const Rect client = *d.client_rect(window_);
    auto s = d.read_screen(Rect::from_xywh(client.left + x, client.top + 99 - y, 1, 1));
    Rgb c = s->decode(s->pixel({0, 0}));
    c.a = 255;
    return c;
  }
  int count(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Rgb c) {
    int n = 0;
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = x0; x <= x1; ++x) n += pixel(x, y) == c;
    return n;
  }
  platform::WindowId window_ = 0;
  const int32_t white_ = packed(255, 255, 255);
  const int32_t red_ = packed(255, 0, 0);
  const Rgb white{255, 255, 255}, black{0, 0, 0}, red{255, 0, 0};
};

TEST_F(Draw2dTest, DrawModesOpacityAndBlendTable) {
  EXPECT_EQ(set_draw_mode(5), 0);
  EXPECT_EQ(server_draw_mode, 0);
  platform::Canvas* c = current_canvas();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(set_draw_mode(1), 1);
  EXPECT_EQ(c->rop2(), platform::Rop2::Xor);
  EXPECT_EQ(set_draw_mode(128), 128);
  EXPECT_EQ(server_draw_mode, 128);
  EXPECT_EQ(c->rop2(), platform::Rop2::Xor) << "128 sets no raster operation";
  EXPECT_EQ(set_draw_mode(0), 0);

  struct Case {
    int32_t transparency;
    bool marker;
    int32_t opacity;
  } cases[] = {{0, false, 255}, {100, true, 155}, {100, false, 154}, {255, false, 0}, {300, false, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.transparency);
    alpha_marker_mode = k.marker;
    set_draw_alpha(k.transparency);
    EXPECT_EQ(draw_alpha, k.opacity);
    EXPECT_EQ(server_palette().entries[35][3], k.opacity);
  }
  alpha_marker_mode = false;
  EXPECT_EQ(set_draw_alpha(0), 255);
  make_blend_table();
  EXPECT_EQ(blend_table()[255][255], 254);
  EXPECT_EQ(blend_table()[128][200], 100);
  EXPECT_EQ(blend_table()[0][200], 0);
}

TEST_F(Draw2dTest, TransparencyCountsAsZeroOnThe8BitDisplay) {
  close_display();
  open("-vga=800x600x8");
  set_draw_alpha(100);
  EXPECT_EQ(draw_transparency, 0);
  EXPECT_EQ(draw_alpha, 255);
}

TEST_F(Draw2dTest, FillsNormaliseAndRefuseBadInput) {
  fill_area(50, 10, -10, 5, red_);
  EXPECT_EQ(pixel(40, 12), white);
  EXPECT_EQ(pixel(41, 12), red);
  EXPECT_EQ(pixel(50, 12), red);
  EXPECT_EQ(pixel(51, 12), white);
  EXPECT_EQ(count(35, 5, 55, 20, red), 50);
  fill_area(0, 0, 100, 100, white_);
  struct Case {
    const char* name;
    int32_t w, h, colour;
    bool flag63;
  } cases[] = {{"colour -1", 20, 20, -1, false},
               {"zero width", 0, 20, red_, false},
               {"zero height", 20, 0, red_, false},
               {"state flag 63", 20, 20, red_, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    if (k.flag63) set_state_flag(kFlagNoFills);
    fill_area(10, 10, k.w, k.h, k.colour);
    clear_state_flag(kFlagNoFills);
    EXPECT_EQ(count(5, 5, 35, 35, white), 31 * 31);
  }
  // Extremes of the coordinate range draw what lies on the window and nothing else.
  fill_area(INT32_MAX, 10, INT32_MIN, 5, red_);
  EXPECT_EQ(pixel(0, 12), red);
  fill_area(0, 0, 100, 100, white_);
  draw_line(-1000000, 50, 1000000, 50);
  EXPECT_EQ(pixel(50, 50), black);
  draw_line(INT32_MIN, 60, INT32_MAX, 60);  // nothing to see, nothing overflows
  // A coloured line keeps its colour as the pen; -1 draws in that pen.
  draw_line_colored(0, 70, 99, 70, red_);
  draw_line_colored(0, 72, 99, 72, -1);
  EXPECT_EQ(pixel(50, 70), red);
  EXPECT_EQ(pixel(50, 72), red);
  set_colors(packed(0, 0, 0), -1);
  fill_area(0, 0, 100, 100, white_);
  // The drawing origin moves every fill.
  set_draw_origin(20, 30);
  fill_area(0, 0, 2, 2, red_);
  set_draw_origin(0, 0);
  EXPECT_EQ(pixel(20, 30), red);
  EXPECT_EQ(pixel(19, 30), white);
}

TEST_F(Draw2dTest, NothingIsDrawnOutsideTheClipOrUnderAWindowAbove) {
  DrawingState& s = drawing_state();
  s.clip_on = 1;
  set_clip_xywh(0, 0, 50, 50);
  fill_area(0, 0, 100, 100, red_);
  draw_line(0, 75, 99, 75);
  EXPECT_EQ(count(0, 0, 99, 99, red), 2500);
  EXPECT_EQ(pixel(10, 75), white);
  set_clip_on(0);
  fill_area(0, 0, 100, 100, white_);
  add_window({20, 20, 30, 30});
  fill_area(0, 0, 100, 100, red_);
  EXPECT_EQ(count(0, 0, 99, 99, white), 900) << "the window above keeps its pixels";
  EXPECT_EQ(pixel(35, 35), white);
  EXPECT_EQ(pixel(19, 35), red);
  draw_line(0, 35, 99, 35);
  EXPECT_EQ(pixel(10, 35), black);
  EXPECT_EQ(pixel(30, 35), white);
  EXPECT_EQ(pixel(60, 35), black);
  EXPECT_EQ(s.clip_on, 0) << "the clip state comes back";
}

// Fills keep a target clip that is the clip state and holds them; a clip
// left narrower in the target neither cuts a fill nor outlives it.
TEST_F(Draw2dTest, FillsDrawWholeInsideTheClipStateAndLeaveItSelected) {
  DrawingState& s = drawing_state();
  s.clip_on = 1;
  set_clip_xywh(0, 0, 50, 50);
  const Rect selected = current_canvas()->clip().bounds();
  struct Case {
    const char* what;
    bool narrowed;  // the target's clip cut to 10 x 10 behind the clip state's back
    QeRect box;
    int inside;  // pixels of the box that turn red
  } cases[] = {
      {"inside the selected clip", false, {20, 20, 10, 10}, 100},
      {"on the clip's edges", false, {0, 0, 50, 50}, 2500},
      {"past the clip", false, {40, 40, 20, 20}, 100},
      {"inside a narrowed target clip", true, {2, 2, 5, 5}, 25},
      {"past a narrowed target clip", true, {20, 20, 10, 10}, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fill_area(0, 0, 100, 100, white_);
    if (c.narrowed) select_clip_rect(0, 0, 9, 9);
    fill_area(c.box.x, c.box.y, c.box.w, c.box.h, red_);
    EXPECT_EQ(count(0, 0, 99, 99, red), c.inside);
    EXPECT_EQ(count(c.box.x, c.box.y, std::min(c.box.x + c.box.w, 50) - 1, std::min(c.box.y + c.box.h, 50) - 1, red),
              c.inside);
    EXPECT_EQ(current_canvas()->clip().bounds(), selected) << "the clip state is the target's clip afterwards";
    EXPECT_EQ(s.clip_on, 1);
  }
}

TEST_F(Draw2dTest, FillsIntoAShadowDisplayStayInsideItAndGrowItsChangedBox) {
  int32_t rect[4] = {0, 0, 50, 50};
  shadow_display_entry* e = CreateShadowDisplay(rect, rect, 0);
  ASSERT_NE(e, nullptr);
  bounding_box box{1000, -1000, 1000, -1000};
  cur_shadow_display->changed_box = &box;
  fill_area(20, 20, 100, 10, red_);
  EXPECT_EQ(box.x0, 20);
  EXPECT_EQ(box.x1, 49) << "the piece is cut to the shadow display";
  EXPECT_EQ(box.y0, 20);
  EXPECT_EQ(box.y1, 29);
  display_rec* d = cur_shadow_display;
  d->changed_box = nullptr;
  auto red_at = [d](int32_t x, int32_t y) {
    const int64_t off = d->rows[y] + int64_t(x) * 4;
    if (off < 0 || off + 4 > d->pixels_size) return false;
    const uint8_t* p = d->pixels + off;
    return p[2] == 255 && p[1] == 0 && p[0] == 0;
  };
  EXPECT_TRUE(red_at(25, 25));
  EXPECT_TRUE(red_at(49, 29));
  EXPECT_FALSE(red_at(49, 30));
  EXPECT_EQ(pixel(25, 25), white) << "the window is not drawn meanwhile";
  const int32_t clip[4] = {d->clip_x0, d->clip_y0, d->clip_x1, d->clip_y1};
  draw_line(0, 40, 99, 40);
  EXPECT_TRUE(d->clip_x0 == clip[0] && d->clip_y0 == clip[1] && d->clip_x1 == clip[2] && d->clip_y1 == clip[3])
      << "the display keeps its own clip";
  DestroyShadowDisplay(e);
}

TEST_F(Draw2dTest, RectanglesLinesAndRings) {
  draw_rect(10, 10, 1, 20, -1);
  EXPECT_EQ(count(9, 9, 11, 31, black), 20) << "one vertical line";
  draw_rect(30, 30, 10, 10, red_);
  EXPECT_EQ(count(30, 30, 39, 39, red), 64);
  EXPECT_EQ(count(31, 31, 38, 38, red), 64) << "an 8 x 8 interior";
  EXPECT_EQ(count(30, 30, 39, 39, black), 36);
  draw_rect(70, 70, -10, -10, -1);  // lies left of and below the corner
  EXPECT_EQ(pixel(61, 61), black);
  EXPECT_EQ(pixel(70, 70), black);
  fill_area(0, 0, 100, 100, white_);
  set_line_width(4);
  set_line_style(0x2000);
  draw_rect(20, 20, 40, 40, -1);
  set_line_style(0);
  set_line_width(1);
  EXPECT_EQ(pixel(18, 40), black) << "outer edge of the ring";
  EXPECT_EQ(pixel(21, 40), black);
  EXPECT_EQ(pixel(22, 40), white) << "inside the ring";
  EXPECT_EQ(pixel(40, 40), white);
  fill_area(0, 0, 100, 100, white_);
  fill_frame_ring(nullptr, 10, 10, 30, 30, 15, 15, 20, 20, red_);
  EXPECT_EQ(count(10, 10, 39, 39, red), 900 - 400);
  EXPECT_EQ(pixel(20, 20), white);
  EXPECT_EQ(pieces_preset, 0);
}

TEST_F(Draw2dTest, SeeThroughBackgroundsAreNotFilled) {
  obj_rec box{};
  box.typ = QE_GROUP_BOX;
  box.color = 7;
  fill_object_background(&box, 10, 10, 20, 20, 254);
  EXPECT_EQ(count(10, 10, 29, 29, white), 400) << "what lies below shows through";
  EXPECT_EQ(box.color, 7) << "the group box's colour comes back";
  EXPECT_EQ(drawing_state().origin_x, 0);
  fill_object_background(&box, 10, 10, 20, 20, red_);
  EXPECT_EQ(count(10, 10, 29, 29, red), 400);
  fill_object_background(nullptr, 40, 40, 5, 5, 254);
  EXPECT_EQ(count(40, 40, 44, 44, white), 0) << "without an object 254 is a colour";
}

TEST_F(Draw2dTest, DiamondFillLines) {
  draw_diamond(0, 0, 9, 9, red_);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(pixel(4, 4 + k), red) << "above, offset " << k;
    EXPECT_EQ(pixel(4, 4 - k), red) << "below, offset " << k;
    EXPECT_EQ(pixel(k - 1, 4 + k), white) << "outside, offset " << k;
  }
  EXPECT_EQ(pixel(2, 4), red) << "the middle row";
  EXPECT_EQ(pixel(4, 8), black) << "the top corner is outline";
  EXPECT_EQ(pixel(4, 0), black);
}

TEST_F(Draw2dTest, PolylinesInTheirColourAndPolygons) {
  path_point p[3] = {};
  p[0].x = 10, p[0].y = 10, p[1].x = 50, p[1].y = 10, p[2].x = 50, p[2].y = 50;
  draw_polyline(p, 3, -1, red_, 0);
  EXPECT_EQ(pixel(30, 10), red);
  EXPECT_EQ(pixel(50, 30), red);
  EXPECT_EQ(p[0].x, 10) << "points are given back unmoved";
  set_draw_origin(0, 40);
  draw_polyline(p, 3, packed(0, 0, 255), packed(0, 0, 255), 0);
  set_draw_origin(0, 0);
  EXPECT_EQ(pixel(45, 55), (Rgb{0, 0, 255}));
}

TEST_F(Draw2dTest, ScrollingMovesPiecesAndFillsTheUncoveredStrip) {
  obj_rec tree[2] = {};
  tree[0].typ = QE_FIRSTOBJECT;
  tree[0].color = 12;
  tree[1].typ = QE_END_OF_TREE;
  window_stack()[1].tree = &tree[0];
  fill_area(0, 0, 100, 100, white_);
  fill_area(10, 60, 20, 5, red_);  // rows 60..64
  const ScrollArea up{0, 0, 100, 100, kScrollUp, 10};
  EXPECT_EQ(scroll_window_area(up, 1, -1), 1);
  EXPECT_EQ(pixel(15, 50), red);
  EXPECT_EQ(pixel(15, 54), red);
  EXPECT_EQ(pixel(15, 55), white);
  const uint32_t e = palette_entry(12);
  const Rgb background{uint8_t(e >> 16), uint8_t(e >> 8), uint8_t(e)};
  EXPECT_EQ(count(0, 90, 99, 99, background), 1000) << "the uncovered strip";
  EXPECT_EQ(pixel(0, 89), white);
  // Further than the piece is high: nothing moves, all of it is uncovered.
  fill_area(0, 0, 100, 100, white_);
  fill_area(10, 60, 20, 5, red_);
  const ScrollArea far{0, 0, 100, 100, kScrollDown, 120};
  EXPECT_EQ(scroll_window_area(far, 1, packed(0, 255, 0)), 1);
  EXPECT_EQ(scrolled_area_count(), 0);
  EXPECT_EQ(count(0, 0, 99, 99, (Rgb{0, 255, 0})), 10000);
  // No fill asked: the strip keeps its pixels.
  fill_area(0, 0, 100, 100, white_);
  fill_area(0, 0, 5, 100, red_);
  const ScrollArea left{0, 0, 100, 100, kScrollLeft, 5};
  scroll_window_area(left, 1, kNoScrollFill);
  EXPECT_EQ(pixel(7, 50), red);
  EXPECT_EQ(pixel(2, 50), red);
  EXPECT_EQ(pixel(12, 50), white);
  window_stack()[1].tree = nullptr;
}

TEST_F(Draw2dTest, ScrollComparatorsOrderPiecesByDirection) {
  add_window({40, 40, 20, 20});
  // Pieces: band above, left, right, band below; scrolling up takes the
  // lower ones first so that nothing is copied over before it moves.
  std::vector<QeRect> seen;
  scroll_compare = [](const void* a, const void* b) {
    const QeRect& x = *static_cast<const QeRect*>(a);
    const QeRect& y = *static_cast<const QeRect*>(b);
    return x.y < y.y || (x.y == y.y && x.x < y.x) ? -1 : 1;
  };
  EXPECT_EQ(scroll_window_area({0, 0, 100, 100, kScrollUp, 1}, 1, kNoScrollFill), 4);
  EXPECT_EQ(visible_pieces[0].y, 0) << "the installed comparator orders the saved list";
  EXPECT_EQ(visible_pieces[3].y, 60);
  scroll_compare = nullptr;
  EXPECT_EQ(scroll_window_area({0, 0, 100, 100, kScrollUp, 1}, 1, kNoScrollFill), 4);
  EXPECT_EQ(visible_count, 4);
}

// Columns of the text line (rows 50 down to 38) holding a pixel of the colour.
std::vector<int32_t> Draw2dTest::ink_columns(uint32_t colour) {
  const auto& e = server_palette().entries[colour];
  std::vector<int32_t> columns;
  for (int32_t x = 0; x < 100; ++x)
    for (int32_t y = 50; y > 36; --y) {
      const Rgb c = pixel(x, y);
      if (c.r == e[2] && c.g == e[1] && c.b == e[0]) {
        columns.push_back(x);
        break;
      }
    }
  return columns;
}

TEST_F(Draw2dTest, TextIsDrawnPiecewiseAndEngraved) {
  test::CurrentFont font(test::small_font());
  add_window({40, 0, 20, 100});
  const std::u16string line = u"aaaaaaaaaaaaa";
  EXPECT_EQ(draw_text(0, 50, nullptr, 12), 0);
  draw_text(10, 50, line.c_str(), 12);
  std::vector<int32_t> ink = ink_columns(12);
  ASSERT_FALSE(ink.empty());
  EXPECT_LT(ink.front(), 40) << "left of the window above";
  EXPECT_GE(ink.back(), 60) << "right of the window above";
  for (int32_t x : ink) EXPECT_TRUE(x < 40 || x >= 60) << "drawn under the window above at " << x;
  EXPECT_EQ(drawing_state().text_colour, 12);
  EXPECT_EQ(drawing_state().clip_on, 0);

  int32_t light = 0, dark = 0;
  shade_colors(12, &light, &dark);
  set_state_flag(27);
  fill_area(0, 0, 100, 100, white_);
  draw_text(10, 50, line.c_str(), 12);
  EXPECT_FALSE(ink_columns(light).empty()) << "a light copy";
  EXPECT_FALSE(ink_columns(dark).empty()) << "then the dark one";
  fill_area(0, 0, 100, 100, white_);
  draw_text(10, 50, (u"\u0004" + line).c_str(), 12);
  EXPECT_TRUE(ink_columns(light).empty()) << "no light copy for a text starting with U+0004";
  EXPECT_FALSE(ink_columns(dark).empty());
  fill_area(0, 0, 100, 100, white_);
  draw_text(10, 50, line.c_str(), 15);
  EXPECT_FALSE(ink_columns(7).empty()) << "light colours are drawn in colour 7 only";
  clear_state_flag(27);
  EXPECT_EQ(drawing_state().text_colour, 15);
}

// A platform font's line (ascent and descent) is taller than its size: the
// descenders below the base line are drawn, not cut at the size.
TEST_F(Draw2dTest, TextReachesToTheBottomOfItsFontsLine) {
  constexpr int32_t kArial = 16, kSize = 13;
  ASSERT_GE(LoadFont(kSize, nullptr, kArial), 0);
  ASSERT_GT(font_state().line_height, kSize);
  add_window({60, 0, 20, 100});  // drawn in pieces
  draw_text(10, 50, u"ppp", 12);
  const auto& e = server_palette().entries[12];
  const Rgb ink{e[2], e[1], e[0]};
  EXPECT_GT(count(10, 50 - kSize - 3, 40, 50, ink), 0);
  EXPECT_GT(count(10, 50 - font_state().line_height + 1, 40, 50 - kSize, ink), 0) << "below the size's rows";
}

TEST_F(Draw2dTest, ColoursAndObjectTransparency) {
  EXPECT_EQ(set_colors(red_, 300), 1);
  EXPECT_EQ(line_state().color, red_);
  EXPECT_EQ(line_state().color_index, 15) << "an index beyond the palette becomes 15";
  EXPECT_EQ(drawing_state().line_colour, red_);
  set_colors(-1, 3);
  EXPECT_EQ(line_state().color, red_);
  EXPECT_EQ(drawing_state().colour_index, 3);
  obj_rec window{}, o{};
  window.typ = QE_FIRSTOBJECT;
  o.typ = QE_TEXT;
  EXPECT_EQ(object_transparency(&window, &o), 0);
  o.ext_data[5] = 1, o.ext_data[4] = 100;
  EXPECT_EQ(object_transparency(&window, &o), 100);
  o.ext_data[4] = 253;
  EXPECT_EQ(object_transparency(&window, &o), 251);
  o.ext_data[5] = 0;
  window.attr = 0x1000, window.ext_data[5] = 2, window.position = 40;
  EXPECT_EQ(object_transparency(&window, &o), 40);
  EXPECT_EQ(object_transparency(&window, &window), 255) << "a window drawn through its own buffer";
  window.attr = 0;
  EXPECT_EQ(object_transparency(&window, &window), 0) << "a window drawn straight is opaque";
}

TEST_F(Draw2dTest, AlphaBlendingOntoDisplays) {
  make_blend_table();
  TestSurface src(32, 4, 2), dst24(24, 4, 2), dst32(32, 4, 2);
  for (TestSurface* t : {&src, &dst32}) t->d.red_shift = 16, t->d.green_shift = 8, t->d.blue_shift = 0;
  src.fill32(bgra(200, 200, 200, 255));
  std::memcpy(src.at(1, 0), "\x64\x64\x64\x80", 4);  // alpha 128
  std::memcpy(src.at(2, 0), "\x64\x64\x64\x00", 4);  // alpha 0
  for (int32_t x = 0; x < 4; ++x) std::memcpy(dst24.at(x, 0), "\xC8\xC8\xC8", 3);
  alpha_blending(&dst24.d, &src.d, nullptr, 0, 0, 0, 0, 4, 1);
  EXPECT_EQ(dst24.px24(0, 0), 0xC8C8C8u) << "alpha 255 copies";
  const uint32_t mixed = blend_table()[128][100] + blend_table()[127][200];
  EXPECT_EQ(dst24.px24(1, 0), mixed | mixed << 8 | mixed << 16);
  EXPECT_EQ(dst24.px24(2, 0), 0xC8C8C8u) << "alpha 0 keeps";
  EXPECT_EQ(dst24.px24(0, 1), 0u) << "row 1 was not asked for";
  // A negative source x moves the destination and shortens the rectangle.
  alpha_blending(&dst32.d, &src.d, nullptr, 0, 1, -2, 1, 4, 1);
  EXPECT_EQ(dst32.px32(0, 1), 0u);
  EXPECT_EQ(dst32.px32(1, 1), 0u);
  EXPECT_EQ(dst32.px32(2, 1), bgra(200, 200, 200, 255));
  EXPECT_TRUE(dst32.guard_intact());
  EXPECT_TRUE(dst24.guard_intact());
}

TEST_F(Draw2dTest, DisplaysBlitOverTheirBackgroundOntoTheWindow) {
  make_blend_table();
  TestSurface d(32, 4, 4), back(32, 4, 4);
  for (TestSurface* t : {&d, &back}) t->d.red_shift = 16, t->d.green_shift = 8, t->d.blue_shift = 0;
  back.fill32(bgra(255, 0, 0, 255));
  std::memcpy(d.at(1, 1), "\xFF\x00\x00\xFF", 4);  // one opaque blue pixel (B, G, R, A)
  blit_display(&d.d, back.buffer.data(), 10, 10, 0, 0, 4, 4, 0);
  EXPECT_EQ(pixel(10, 10), red) << "the background where the display is clear";
  EXPECT_EQ(pixel(11, 11), (Rgb{0, 0, 255})) << "the display over it";
  EXPECT_EQ(pixel(13, 13), red);
  EXPECT_EQ(pixel(14, 14), white);
  blit_display(&d.d, nullptr, 10, 10, 0, 0, 4, 4, 0);  // no background: nothing
  blit_display(&d.d, back.buffer.data(), 10, 10, 0, 0, 0, 4, 0);
  EXPECT_EQ(pixel(14, 10), white);
}

TEST_F(Draw2dTest, GridOperationsOfTheVectorRenderer) {
  struct Case {
    uint8_t style;
    int32_t expected;
  } cases[] = {{0x00, 2688}, {0x20, 2688}, {0x40, 2560 + 383 - 50}, {0x80, 2560 + 50 - 128}, {0x30, 2560}};
  for (const Case& c : cases) EXPECT_EQ(align_text_x({10, c.style, 50}), c.expected) << int(c.style);
  int32_t points[8] = {300, 700, 0, 0, 300 + 520, 700 + 100, 0, 0};
  snap_points(points, 2);
  EXPECT_EQ(points[0], 256);      // 300: bit 7 clear, truncated
  EXPECT_EQ(points[1], 768);      // 700: bit 7 set, rounded up
  EXPECT_EQ(points[4], 256 + 512);  // distance 520 -> 512, then the rounded first x
  EXPECT_EQ(points[5], 768 + 0);    // distance 100 -> 0
}

}  // namespace
}  // namespace qe
