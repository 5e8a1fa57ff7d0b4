// The window area calculation in-process, on hand-made design styles, with the
// system sizes set by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "server/core/core_tables.h"
#include "server/core/design_colors.h"
#include "server/core/pointer_input.h"
#include "server/core/window_commands.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/forms/areas.h"
#include "server/core/window_buffers.h"
#include "server/objects/window_areas.h"
#include "server/win32/display_open.h"

namespace {

using qe::QeRect;
using qe::area_rec;


constexpr int32_t kParts = 0x3FFE;  // every part but the caption inside the client area

bool same(const QeRect& a, const QeRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
bool unset(const QeRect& r) { return r.x == -1 && r.y == -1 && r.w == -1 && r.h == -1; }
std::vector<int32_t> words(const area_rec& a) {
  std::vector<int32_t> out(64);
  std::memcpy(out.data(), &a, sizeof a);
  return out;
}

class WindowAreasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qe::init_core_tables();
    std::memset(qe::core_tables().design_styles, 0, qe::kDesignStyleCount * sizeof(design_style));
    qe::design_state().settings.flags_a = 0;
    qe::window_metrics() = qe::WindowMetrics{};
    qe::frame_style_values() = {};
    qe::screen_state().width_1 = 1023;
    qe::screen_state().height_1 = 767;
    qe::screen_state().monitors.clear();
    qe::screen_state().work_areas.clear();
    qe::screen_state().desktop_rect = {0, 0, 1024, 768};
    qe::screen_state().win8_or_later = 0;
    qe::window_stack().clear();
    qe::pointer_position() = {};
  }
  void TearDown() override {
    qe::window_stack().clear();
    qe::screen_state().monitors.clear();
    qe::screen_state().work_areas.clear();
  }
  design_style& style(int n) { return qe::core_tables().design_styles[n]; }
  static void set_line(design_style& e, int i, int32_t kind, int32_t width) {
    e.word[4 * i] = kind;
    e.word[4 * i + 1] = width;
  }
};

TEST_F(WindowAreasTest, NoStyleNoRecordAndBadStyles) {
  const QeRect in{100, 200, 300, 150};
  area_rec a;
  ASSERT_EQ(qe::calculate_window(100, 200, 300, 150, kParts, -1, &a, 0, 0), 0);
  for (int k = 0; k < qe::kAreaRects; ++k) {
    if (k == 0 || k == 1 || k == 2 || k == 5)
      EXPECT_TRUE(same(a.rect[k], in)) << k;
    else if (k == 4)
      EXPECT_TRUE(same(a.rect[k], QeRect{100, -1, 300, -1}));
    else
      EXPECT_TRUE(unset(a.rect[k])) << k;
  }
  // The wanted client area without a style is the rectangle itself.
  area_rec b;
  ASSERT_EQ(qe::calculate_window(100, 200, 300, 150, kParts, -1, &b, qe::kAreaClientGiven, 0), 0);
  EXPECT_EQ(words(a), words(b));

  EXPECT_EQ(qe::calculate_window(100, 200, 300, 150, kParts, 10, &a, 0, 0), -1);
  EXPECT_EQ(words(a), std::vector<int32_t>(64, -1));
  EXPECT_EQ(qe::calculate_window(100, 200, 300, 150, kParts, int32_t(0x8000000A), &a, 0, 0), -1);
  EXPECT_EQ(qe::calculate_window(100, 200, 300, 150, kParts, 1, nullptr, 0, 0), -1);
}

TEST_F(WindowAreasTest, NoPartsAndTheStylesSizes) {
  set_line(style(1), 0, 1, 2);
  style(1).word[27] = 0x0A0B0C;
  area_rec a;
  ASSERT_EQ(qe::calculate_window(100, 200, 300, 150, 0, 1, &a, 0, 0), 0);
  for (int k : {0, 1, 2, 5}) EXPECT_FALSE(unset(a.rect[k])) << k;
  EXPECT_EQ(a.rect[4].x, a.rect[2].x);
  EXPECT_EQ(a.rect[4].w, a.rect[2].w);
  EXPECT_EQ(a.rect[4].y, -1);
  for (int k : {3, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}) EXPECT_TRUE(unset(a.rect[k])) << k;

  // The entry's word 27 takes the Windows caption and thumb sizes, except for
  // styles 5, 7 and 9 and while the design keeps the styles' own sizes.
  qe::window_metrics().cy_caption = 23;
  qe::window_metrics().cy_vthumb = 17;
  EXPECT_EQ(style(1).word[27], 23 * 256 + 17);
  for (int n : {5, 7, 9}) {
    style(n).word[27] = 0x0A0B0C;
    qe::calculate_window(0, 0, 300, 150, 0x10, n, &a, 0, 0);
    EXPECT_EQ(style(n).word[27], 0x0A0B0C) << n;
  }
  style(2).word[27] = 0x0A0B0C;
  qe::design_state().settings.flags_a = 0x10000;
  qe::calculate_window(0, 0, 300, 150, 0x10, 2, &a, 0, 0);
  EXPECT_EQ(style(2).word[27], 0x0A0B0C);
  qe::design_state().settings.flags_a = 0;
  qe::calculate_window(0, 0, 300, 150, 0x10, 2, &a, 0, 0);
  EXPECT_EQ(style(2).word[27], 23 * 256 + 17);
}

// Style 1 framed by a line of kind 1 and width 2, with a caption and the two
// arrows of a vertical scroll bar, worked out step by step.
TEST_F(WindowAreasTest, CaptionAndVerticalArrowsByHand) {
  set_line(style(1), 0, 1, 2);
  area_rec a;
  ASSERT_EQ(qe::calculate_window(100, 200, 300, 200, 0xD0, 1, &a, 0, 0), 0);
  // T = 17 (SM_CYVTHUMB), C = T; the frame F = (102, 202, 296, 196), X2 = Y2 = 398.
  const std::vector<QeRect> want = {
      {100, 200, 300, 200},  // 0 outer
      {100, 200, 300, 200},  // 1 given
      {102, 202, 280, 179},  // 2 inside: width 300 - 4 - 17 + 1, height 200 - 4 - 17
      {102, 381, 296, 17},   // 3 caption: Y2 - C
      {102, -1, 280, -1},    // 4 menu: x and width only
      {102, 202, 280, 179},  // 5 client
      {-1, -1, -1, -1},     {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1},
      {381, 364, 17, 17},    // 10 up: x2 - T, Y2 - C - T
      {381, 202, 17, 17},    // 11 down: F.y
      {-1, -1, -1, -1},     {-1, -1, -1, -1},
      {381, 219, 17, 146},   // 14 track: up.y - (down.y + T) + 1
      {-1, -1, -1, -1},
  };
  for (int k = 0; k < qe::kAreaRects; ++k)
    EXPECT_TRUE(same(a.rect[k], want[size_t(k)]))
        << k << ": " << a.rect[k].x << ' ' << a.rect[k].y << ' ' << a.rect[k].w << ' ' << a.rect[k].h;
}

// Style 0 with every part but the inner caption, lines all of kind 0 width 0:
// caption 30 and boxes 30 from the system, T = 17, menu bar 25, frame width 8.
TEST_F(WindowAreasTest, StyleZeroWithAllPartsByHand) {
  area_rec a;
  ASSERT_EQ(qe::calculate_window(0, 0, 400, 300, 0x3FFE, 0, &a, 0, 0), 0);
  // F = the rectangle (widened back for border 0), X2 = 400, Y2 = 300.
  const std::vector<QeRect> want = {
      {0, 0, 400, 300},    // 0
      {0, 0, 400, 300},    // 1
      {8, 24, 368, 212},   // 2: frame width 8; the scroll bars' T; caption, menu bar and T off the height
      {29, 270, 312, 30},  // 3: after box 1 (30 - 1), before boxes 3 and 2
      {8, 238, 368, 32},   // 4: on the inside area plus the shade 2, up to the caption
      {8, 24, 368, 210},   // 5: 2 lower for the menu bar
      {0, 270, 30, 30},    // 6 first box
      {340, 270, 30, 30},  // 7 third box, left of the second
      {370, 270, 30, 30},  // 8 second box
      {370, 0, 30, 30},    // 9 size box
      {383, 228, 17, 17},  // 10 up: below caption and menu bar
      {383, 34, 17, 17},   // 11 down: above the size box, then the horizontal bar
      {0, 0, 17, 17},      // 12 left
      {366, 0, 17, 17},    // 13 right: two T from the right edge
      {383, 51, 17, 178},  // 14 vertical track
      {16, 0, 351, 17},    // 15 horizontal track
  };
  for (int k = 0; k < qe::kAreaRects; ++k)
    EXPECT_TRUE(same(a.rect[k], want[size_t(k)]))
        << k << ": " << a.rect[k].x << ' ' << a.rect[k].y << ' ' << a.rect[k].w << ' ' << a.rect[k].h;
}

// Style 2 (caption 30, boxes 30) with the three caption boxes inside a surface
// frame of border 5: the boxes placed first at the ends, then laid flat at the
// right end of the inside area (one pixel wider for boxes 1 and 3).
TEST_F(WindowAreasTest, FlatBoxesInASurfaceFrameByHand) {
  qe::frame_style_values().border_width = 5;
  qe::frame_style_values().shadow_width = 0;
  area_rec a;
  ASSERT_EQ(qe::calculate_window(100, 100, 400, 300, 0x2006, 2, &a, qe::kAreaSurfaceFrame, 0), 0);
  // T = 17, C = R = 30, R' = 38, B = 5: F = (106, 106, 388, 288), X2 = 494, Y2 = 394; I = 4.
  const std::vector<QeRect> want = {
      {100, 100, 400, 300},  // 0
      {100, 100, 400, 300},  // 1
      {105, 105, 390, 260},  // 2: inset by B, the caption's 30 off the height
      {135, 364, 262, 30},   // 3: after box 1's first place, up to box 3's flat place
      {105, -1, 390, -1},    // 4
      {105, 105, 390, 260},  // 5
      {456, 368, 39, 26},    // 6: bw = R', one wider and one further left
      {397, 368, 31, 26},    // 7 (third box): one wider
      {427, 368, 30, 26},    // 8 (second box)
      {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1},
      {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1},
  };
  for (int k = 0; k < qe::kAreaRects; ++k)
    EXPECT_TRUE(same(a.rect[k], want[size_t(k)]))
        << k << ": " << a.rect[k].x << ' ' << a.rect[k].y << ' ' << a.rect[k].w << ' ' << a.rect[k].h;
}

TEST_F(WindowAreasTest, AClientsPlainStyleIsStyleZeroWithoutBorder) {
  set_line(style(0), 0, 1, 3);
  set_line(style(0), 1, 1, 1);
  style(0).word[27] = 0x14;
  area_rec client, borderless;
  ASSERT_EQ(qe::calculate_window(50, 60, 400, 300, kParts, int32_t(0x80000000u), &client, 0, 0), 0);
  set_line(style(0), 0, 1, 0);
  ASSERT_EQ(qe::calculate_window(50, 60, 400, 300, kParts, 0, &borderless, 0, 0), 0);
  EXPECT_EQ(words(client), words(borderless));
}

TEST_F(WindowAreasTest, CentringMovesEveryRectangleAlike) {
  set_line(style(1), 0, 1, 2);
  area_rec plain, centred;
  ASSERT_EQ(qe::calculate_window(0, 0, 300, 200, 0xD0, 1, &plain, 0, 0), 0);
  ASSERT_EQ(qe::calculate_window(0, 0, 300, 200, 0xD0, 1, &centred, 0, 1), 0);
  // No monitor list: the middle of the screen.
  const int32_t dx = centred.rect[1].x - plain.rect[1].x, dy = centred.rect[1].y - plain.rect[1].y;
  EXPECT_EQ(centred.rect[1].x, 512 - 150);
  EXPECT_EQ(centred.rect[1].y, 384 - 100);
  for (int k = 0; k < qe::kAreaRects; ++k) {
    EXPECT_EQ(centred.rect[k].x, plain.rect[k].x + dx) << k;
    EXPECT_EQ(centred.rect[k].y, plain.rect[k].y + dy) << k;
    EXPECT_EQ(centred.rect[k].w, plain.rect[k].w) << k;
    EXPECT_EQ(centred.rect[k].h, plain.rect[k].h) << k;
  }
}

TEST_F(WindowAreasTest, CentredNearTheFarEdgeStaysInTheWorkArea) {
  // Two monitors side by side; the second's work area leaves 40 rows at its bottom.
  auto& st = qe::screen_state();
  st.width_1 = 2047;
  st.monitors = {{0, 0, 1024, 768}, {1024, 0, 2048, 768}};
  st.work_areas = {{0, 0, 1024, 768}, {1024, 0, 2048, 728}};
  st.desktop_rect = {0, 0, 2048, 768};
  // The pointer on the second monitor: the window goes to the middle of its work area.
  qe::pointer_position() = {2040, 700};
  area_rec a;
  ASSERT_EQ(qe::calculate_window(0, 0, 300, 200, 0, -1, &a, 0, 1), 0);
  EXPECT_TRUE(same(a.rect[1], QeRect{1536 - 150, 40 + 364 - 100, 300, 200}));
  // Centred on a top window near the far edge: pushed back inside.
  static qe::obj_rec tree{};
  qe::window_stack().push_back({});
  qe::window_rec top{};
  top.x = 1900;
  top.y = 600;
  top.w = 140;
  top.h = 160;
  top.tree = &tree;
  top.task = qe::current_task();
  qe::window_stack().push_back(top);
  ASSERT_EQ(qe::calculate_window(0, 0, 300, 200, 0, -1, &a, 0, 1), 0);
  EXPECT_EQ(a.rect[1].x, 2048 - 300);
  EXPECT_EQ(a.rect[1].y, 40 + 728 - 200);
  EXPECT_GE(a.rect[1].x, 1024);
}

TEST_F(WindowAreasTest, CentredBeforeThePointerWasSeenGoesToTheFirstMonitor) {
  auto& st = qe::screen_state();
  st.width_1 = 2047;
  st.monitors = {{0, 0, 1024, 768}, {1024, 0, 2048, 768}};
  st.work_areas = st.monitors;
  st.desktop_rect = {0, 0, 2048, 768};
  area_rec a;
  struct Case {
    qe::PointerPosition pointer;
    QeRect want;
  } const cases[] = {
      // Not seen yet: the first monitor's middle, not the desktop's corner.
      {{}, {512 - 150, 384 - 100, 300, 200}},
      // Seen off every monitor: the desktop's corner, as before.
      {{-50, -50}, {0, 0, 300, 200}},
  };
  for (const Case& c : cases) {
    qe::pointer_position() = c.pointer;
    ASSERT_EQ(qe::calculate_window(0, 0, 300, 200, 0, -1, &a, 0, 1), 0);
    EXPECT_TRUE(same(a.rect[1], c.want)) << c.pointer.x << ": " << a.rect[1].x << " " << a.rect[1].y;
  }
}

// A centred window that is itself on top is centred on its own areas, not on
// its record: a platform-framed window's record is its client area alone, and
// centring on it moved the window by part of its caption at every recalculation,
// so presses landed off what was drawn.
TEST_F(WindowAreasTest, ACentredWindowOnTopKeepsItsPlaceWhenCalculatedAgain) {
  set_line(style(1), 0, 1, 2);
  static qe::obj_rec tree{};
  area_rec first;
  ASSERT_EQ(qe::calculate_window(100, 100, 300, 200, 0xD0, 1, &first, 0, 0), 0);
  const QeRect client = first.rect[qe::kAreaClient];
  ASSERT_FALSE(same(client, first.rect[qe::kAreaObject]));
  qe::window_stack().push_back({});
  qe::window_rec top{};
  top.x = client.x, top.y = client.y, top.w = client.w, top.h = client.h;
  top.tree = &tree;
  top.task = qe::current_task();
  top.area_record = &first;
  qe::window_stack().push_back(top);
  area_rec again;
  ASSERT_EQ(qe::calculate_window(100, 100, 300, 200, 0xD0, 1, &again, 0, 1), 0);
  EXPECT_TRUE(same(again.rect[qe::kAreaObject], first.rect[qe::kAreaObject]));
  EXPECT_TRUE(same(again.rect[qe::kAreaClient], client));
}

// A window's areas (as the forms keep them) come from this calculation.
TEST_F(WindowAreasTest, AWindowsAreasComeFromItsStyle) {
  set_line(style(1), 0, 1, 2);
  static qe::obj_rec tree{};
  tree.typ = qe::QE_FIRSTOBJECT;
  tree.design = 1;
  tree.elements = 0x10;
  tree.x = 100, tree.y = 200, tree.width = 300, tree.height = 200;
  area_rec areas;
  ASSERT_EQ(qe::calc_window_areas(&tree, &areas), 0);
  // Inside the frame of 2 (and its line) and below the caption of T = 17.
  const QeRect& client = areas.rect[qe::kAreaClient];
  EXPECT_TRUE(same(client, QeRect{102, 202, 280 + 16, 179}))
      << client.x << ' ' << client.y << ' ' << client.w << ' ' << client.h;
  EXPECT_TRUE(same(areas.rect[qe::kAreaCaption], QeRect{102, 381, 296, 17}));
}

// A window drawn through its own surface: the frame the server draws, of the
// current frame style's border.
TEST_F(WindowAreasTest, ABufferedWindowGetsTheSurfaceFrame) {
  set_line(style(1), 0, 1, 2);
  static qe::obj_rec tree{};
  tree.typ = qe::QE_FIRSTOBJECT;
  tree.design = 1;
  tree.x = 100, tree.y = 200, tree.width = 300, tree.height = 200;
  area_rec plain, buffered;
  ASSERT_EQ(qe::calc_obj_work_area(&tree, &plain, 0, 0), 0);
  EXPECT_EQ(plain.rect[qe::kAreaInner].x, 102);
  tree.attr |= 0x1000;
  ASSERT_EQ(qe::calc_obj_work_area(&tree, &buffered, 0, 0), 0);
  const int32_t border = std::max(qe::frame_style_values().border_width, 4);
  EXPECT_EQ(buffered.rect[qe::kAreaInner].x, 100 + border);
  EXPECT_TRUE(same(buffered.rect[qe::kAreaObject], QeRect{100, 200, 300, 200}));
}

TEST_F(WindowAreasTest, FrameLineTests) {
  struct Case {
    qe::FrameLine a, b;
    int drawn, ranges;
  };
  const Case cases[] = {
      {{0, 0}, {0, 0}, 1, 0},  // kind 0 is drawn at any width; ranges need widths
      {{1, 1}, {0, 2}, 1, 1},  {{1, 2}, {0, 2}, 1, 0},  {{3, 2}, {1, 1}, 1, 1},
      {{7, 1}, {3, 1}, 1, 1},  {{2, 1}, {0, 1}, 0, 1},  {{4, 1}, {0, 1}, 0, 1},
      {{1, 0}, {1, 1}, 0, 0},  {{8, 1}, {0, 1}, 0, 0},  {{3, 1}, {2, 1}, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qe::both_lines_drawn(c.a, c.b), c.drawn) << c.a.kind << ',' << c.a.width << ' ' << c.b.kind;
    EXPECT_EQ(qe::both_ranges_active(c.a, c.b), c.ranges) << c.a.kind << ',' << c.a.width << ' ' << c.b.kind;
  }
}

}  // namespace
