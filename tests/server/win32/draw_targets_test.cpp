// Drawing reaches the window: primitives through the window's DC, shadow
// bitmaps copied or blended onto it. Pictures are read back from the memory
// display's screen.
#include "server/win32/draw_targets.h"

#include <gtest/gtest.h>

#include "server/core/memory.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/render/display_rec.h"
#include "server/render/draw_state.h"
#include "server/render/server_palette.h"
#include "server/vector/surface.h"
#include "server/render/visible_pieces.h"
#include "server/vector/surface_moves.h"
#include "server/vector/coverage_pixels.h"
#include "server/vector/image_put.h"
#include "server/vector/standin_raster.h"
#include "server/win32/put_pixels.h"
#include "server/win32/display_open.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/primitives.h"
#include "server/win32/screen_pixels.h"
#include "server/win32/windows.h"

namespace qe {
namespace {

using platform::Rect;
using platform::Rgb;

constexpr int32_t packed(int r, int g, int b) { return int32_t(uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8); }

class DrawTargetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* argv[] = {"Sarvint9", "-ram", "-vga=800x600"};
    ASSERT_EQ(open_display(3, const_cast<char**>(argv)), 0);
    // Client area 100 x 100 with its bottom-left pixel at server (0, 0).
    window_ = OpenWindow(0, 0, 100, 100, 0, kModeNormal, nullptr, 0);
    ASSERT_EQ(select_window_dc(window_), 1);
    fill(0, 0, 100, 100, packed(255, 255, 255));
  }
  void TearDown() override {
    set_draw_mode(0);
    fill_brush().color = 0;
    if (screen_state().display) close_display();
  }
  void fill(int32_t x, int32_t y, int32_t w, int32_t h, int32_t colour) {
    fill_brush().color = colour;
    const int32_t r[4] = {x, y, w, h};
    ASSERT_EQ(fill_rect(r), 1);
  }
  // The screen's pixel at a server point of the window.
  Rgb pixel(int32_t x, int32_t y) {
    platform::Display& d = *screen_state().display;
    d.flush();
    const Rect client = *d.client_rect(window_);
    auto s = d.read_screen(Rect::from_xywh(client.left + x, client.top + 99 - y, 1, 1));
    Rgb c = s->decode(s->pixel({0, 0}));
    c.a = 255;
    return c;
  }
  platform::WindowId window_ = 0;
  const Rgb white{255, 255, 255}, black{0, 0, 0};
};

TEST_F(DrawTargetsTest, FillsCopyAndCombine) {
  fill(10, 10, 20, 20, packed(10, 20, 30));
  EXPECT_EQ(pixel(10, 10), (Rgb{10, 20, 30}));
  EXPECT_EQ(pixel(29, 29), (Rgb{10, 20, 30}));
  EXPECT_EQ(pixel(30, 30), white);
  set_draw_mode(1);
  fill(40, 40, 10, 10, packed(0, 255, 0));
  EXPECT_EQ(pixel(45, 45), (Rgb{255, 0, 255}));
  EXPECT_EQ(pixel(40, 49), (Rgb{255, 0, 255}));
  fill(40, 40, 10, 10, packed(0, 255, 0));
  EXPECT_EQ(pixel(45, 45), white);
  EXPECT_EQ(pixel(40, 40), white);
}

TEST_F(DrawTargetsTest, EllipsesDotsAndOutlines) {
  line_state().color = packed(0, 0, 0);
  select_pen();
  draw_ellipse(5, 5, 1, 1, packed(255, 0, 0), -1);
  EXPECT_EQ(pixel(5, 5), (Rgb{255, 0, 0}));
  EXPECT_EQ(pixel(6, 5), white);
  EXPECT_EQ(pixel(5, 4), white);
  draw_ellipse(20, 20, 41, 41, -1, -1);
  EXPECT_EQ(pixel(40, 40), white) << "outline only";
  EXPECT_EQ(pixel(20, 40), black);
  draw_ellipse(20, 20, 41, 41, packed(0, 0, 255), -1);
  EXPECT_EQ(pixel(40, 40), (Rgb{0, 0, 255}));
}

TEST_F(DrawTargetsTest, PolygonOutlines) {
  const path_point square[] = {{10, 10, 0, 0, 0, 0, 0}, {10, 40, 0, 0, 0, 0, 0}, {40, 40, 0, 0, 0, 0, 0},
                               {40, 10, 0, 0, 0, 0, 0}};
  struct Case {
    const char* name;
    int32_t fill, frame;
    Rgb inside, edge;
  } cases[] = {
      {"fill and frame", packed(0, 0, 255), packed(255, 0, 0), {0, 0, 255}, {255, 0, 0}},
      {"frame -1 outlines in the fill colour", packed(0, 255, 0), -1, {0, 255, 0}, {0, 255, 0}},
      {"both -1 draw nothing", -1, -1, {255, 255, 255}, {255, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fill(0, 0, 100, 100, packed(255, 255, 255));
    draw_polygon(square, 4, c.fill, c.frame, 0);
    EXPECT_EQ(pixel(25, 25), c.inside);
    EXPECT_EQ(pixel(10, 25), c.edge);
    EXPECT_EQ(pixel(25, 40), c.edge);
  }
}

TEST_F(DrawTargetsTest, ScrollCopiesOnlyTheVisiblePart) {
  fill(0, 0, 10, 10, packed(255, 0, 0));
  scroll_dc(0, 0, 10, 10, 50, 50);
  EXPECT_EQ(pixel(55, 55), (Rgb{255, 0, 0}));
  EXPECT_EQ(pixel(5, 5), (Rgb{255, 0, 0})) << "the source keeps its pixels";
  // A destination beyond the screen's left edge: only the part on it moves.
  scroll_dc(0, 0, 10, 10, -5, 60);
  EXPECT_EQ(pixel(2, 62), (Rgb{255, 0, 0}));
  EXPECT_EQ(pixel(6, 62), white);
  // Nothing left after cutting: nothing moves.
  scroll_dc(0, 0, 10, 10, 900, 0);
  scroll_dc(0, 0, 0, 10, 20, 0);
  EXPECT_EQ(pixel(20, 5), white);
}

TEST_F(DrawTargetsTest, ShadowBitmapShowsOnlyAfterTheCopy) {
  EXPECT_EQ(end_shadow_drawing(42, nullptr), 42);
  const int32_t empty[4] = {10, 10, 0, 10};
  platform::Canvas* window_dc = current_canvas();
  EXPECT_EQ(begin_shadow_drawing(empty, nullptr, 0), nullptr);
  EXPECT_EQ(current_canvas(), window_dc);
  const int32_t area[4] = {10, 10, 40, 30};
  shadow_handle* h = begin_shadow_drawing(area, nullptr, 0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(drawing_to_shadow(), 1);
  EXPECT_NE(current_canvas(), window_dc);
  fill(10, 10, 40, 30, packed(0, 128, 0));
  fill(20, 20, 5, 5, packed(0, 0, 255));
  EXPECT_EQ(pixel(15, 15), white);
  EXPECT_EQ(copy_shadow_to_window(0, nullptr), 1);
  EXPECT_EQ(pixel(15, 15), (Rgb{0, 128, 0}));
  EXPECT_EQ(pixel(22, 22), (Rgb{0, 0, 255}));
  EXPECT_EQ(pixel(49, 39), (Rgb{0, 128, 0}));
  EXPECT_EQ(pixel(50, 40), white);
  EXPECT_EQ(end_shadow_drawing(7, h), 1);
  EXPECT_EQ(drawing_to_shadow(), 0);
  EXPECT_EQ(current_canvas(), window_dc);
  fill(60, 60, 2, 2, packed(1, 2, 3));
  EXPECT_EQ(pixel(60, 60), (Rgb{1, 2, 3})) << "the window's origin is back";
}

TEST_F(DrawTargetsTest, ShadowCopyGoesPieceByPieceWhilePiecesArePreset) {
  const int32_t area[4] = {0, 0, 100, 100};
  shadow_handle* h = begin_shadow_drawing(area, nullptr, 0);
  ASSERT_NE(h, nullptr);
  fill(0, 0, 100, 100, packed(0, 128, 0));
  // Two pieces left and right of a window above, preset for the copy.
  const QeRect pieces[2] = {{0, 0, 30, 100}, {60, 0, 40, 100}};
  restore_visible_rects(pieces, 2);
  if (visible_count == 0) {
    visible_rects(0, 0, 1, 1, -1);  // makes the piece buffer
    restore_visible_rects(pieces, 2);
  }
  pieces_preset = 1;
  EXPECT_EQ(copy_shadow_to_window(0, nullptr), 1);
  pieces_preset = 0;
  EXPECT_EQ(pixel(10, 50), (Rgb{0, 128, 0}));
  EXPECT_EQ(pixel(45, 50), white) << "between the pieces";
  EXPECT_EQ(pixel(80, 50), (Rgb{0, 128, 0}));
  end_shadow_drawing(0, h);
}

TEST_F(DrawTargetsTest, AnEmptyClipLetsNothingThrough) {
  DrawingState& st = drawing_state();
  st.clip_on = 1;
  st.clip = {10, 10, 0, 10};
  restore_clip(1);
  fill(0, 0, 100, 100, packed(255, 0, 0));
  EXPECT_EQ(pixel(10, 12), white);
  EXPECT_EQ(pixel(9, 12), white);
  restore_clip(0);
  fill(0, 0, 100, 100, packed(255, 0, 0));
  EXPECT_EQ(pixel(10, 12), (Rgb{255, 0, 0})) << "the whole screen again";
  st.clip_on = 0;
}

TEST_F(DrawTargetsTest, ScrollsAreRecordedInTheRectangleList) {
  rect_list_alloc(1);
  scroll_dc(0, 0, 10, 10, 50, 50);
  scroll_dc(0, 0, 10, 10, 60, 60);  // no room left: moved, not recorded
  EXPECT_EQ(rect_list.count, 1);
  EXPECT_EQ(rect_list.items[0].x, 50);
  EXPECT_EQ(rect_list.items[0].w, 10);
  rect_list_free();
  scroll_dc(0, 0, 10, 10, 50, 50);  // without a list nothing is recorded
  EXPECT_EQ(rect_list.count, 0);
}

// Read back at 32 bits: (col, row) of a bottom-up block w pixels wide.
Rgb read_back(const uint8_t* buffer, int32_t w, int32_t col, int32_t row) {
  const uint8_t* p = buffer + size_t(row) * size_t(dib_line_bytes(w, 32)) + size_t(col) * 4;
  return Rgb{p[2], p[1], p[0]};
}

TEST_F(DrawTargetsTest, ReadingPixelsSeesTheShadowWhileItIsDrawn) {
  const int32_t area[4] = {10, 10, 40, 30};
  shadow_handle* h = begin_shadow_drawing(area, nullptr, 0);
  ASSERT_NE(h, nullptr);
  fill(10, 10, 40, 30, packed(0, 128, 0));
  fill(20, 20, 5, 5, packed(0, 0, 255));
  // A block over the shadow's bottom-left corner: what lies outside it reads black.
  uint8_t* got = read_screen_pixels(8, 8, 4, 4, nullptr, 32);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(read_back(got, 4, 2, 2), (Rgb{0, 128, 0}));
  EXPECT_EQ(read_back(got, 4, 3, 3), (Rgb{0, 128, 0}));
  EXPECT_EQ(read_back(got, 4, 1, 2), black);
  EXPECT_EQ(read_back(got, 4, 2, 1), black);
  mem_free(got);
  got = read_screen_pixels(24, 24, 2, 2, nullptr, 32);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(read_back(got, 2, 0, 0), (Rgb{0, 0, 255}));
  EXPECT_EQ(read_back(got, 2, 1, 1), (Rgb{0, 128, 0}));
  mem_free(got);
  EXPECT_EQ(pixel(24, 24), white) << "the window is untouched until the copy";
  end_shadow_drawing(0, h);
  got = read_screen_pixels(24, 24, 1, 1, nullptr, 32);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(read_back(got, 1, 0, 0), pixel(24, 24)) << "the screen again once the shadow ended";
  mem_free(got);
}

TEST_F(DrawTargetsTest, SelectingAWindowMakesItTheTasksLastWindow) {
  const int32_t task = current_task();
  const platform::WindowId other = OpenWindow(200, 200, 50, 50, 0, kModeNormal, nullptr, 0);
  const platform::WindowId aux = OpenWindow(300, 300, 50, 50, 0, kModeAux, nullptr, 0);
  ASSERT_EQ(select_window_dc(other), 1);
  EXPECT_EQ(task_last_window(task), int32_t(other));
  ASSERT_EQ(select_window_dc(aux), 1);
  EXPECT_EQ(task_last_window(task), int32_t(other)) << "an auxiliary window is not recorded";
  ASSERT_EQ(select_window_dc(window_), 1);
  EXPECT_EQ(task_last_window(task), int32_t(window_));
  EXPECT_EQ(select_window_dc(0), -1);
  EXPECT_EQ(task_last_window(task), int32_t(window_)) << "nor the hidden server window";
}

TEST_F(DrawTargetsTest, ParkedShadowComesBackWithItsOrigin) {
  EXPECT_EQ(swap_shadow_target(nullptr), nullptr) << "nothing to park";
  const int32_t area[4] = {30, 30, 20, 20};
  shadow_handle* h = begin_shadow_drawing(area, nullptr, 0);
  ASSERT_NE(h, nullptr);
  fill(30, 30, 20, 20, packed(0, 0, 255));
  parked_target* parked = swap_shadow_target(nullptr);
  ASSERT_NE(parked, nullptr);
  EXPECT_EQ(drawing_to_shadow(), 0);
  fill(5, 5, 2, 2, packed(255, 0, 0));  // a request drawn meanwhile goes to the window
  EXPECT_EQ(pixel(5, 5), (Rgb{255, 0, 0}));
  EXPECT_EQ(swap_shadow_target(parked), nullptr);
  EXPECT_EQ(drawing_to_shadow(), 1);
  fill(40, 40, 2, 2, packed(0, 255, 0));
  copy_shadow_to_window(0, nullptr);
  EXPECT_EQ(pixel(31, 31), (Rgb{0, 0, 255}));
  EXPECT_EQ(pixel(40, 40), (Rgb{0, 255, 0}));
  end_shadow_drawing(0, h);
}

TEST_F(DrawTargetsTest, LayeredContentReachesTheWindowAtTheEnd) {
  shadow_handle* h = begin_shadow_drawing(nullptr, nullptr, 0);
  ASSERT_NE(h, nullptr);
  fill(0, 0, 100, 100, packed(9, 99, 199));
  EXPECT_EQ(pixel(50, 50), white);
  end_shadow_drawing(0, h);
  EXPECT_EQ(pixel(50, 50), (Rgb{9, 99, 199}));
  EXPECT_EQ(pixel(0, 99), (Rgb{9, 99, 199}));
}

TEST_F(DrawTargetsTest, AlphaBlendingTheShadowOntoTheWindow) {
  struct Case {
    int32_t transparency;
    Rgb result;
  } cases[] = {
      {0, {200, 200, 200}},
      {255, {255, 255, 255}},
      {128, {227, 227, 227}},  // once premultiplied: 200 x 127/255 + 255 x 128/255
  };
  const int32_t area[4] = {0, 0, 20, 20};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.transparency);
    fill(0, 0, 100, 100, packed(255, 255, 255));
    shadow_handle* h = begin_shadow_drawing(area, kRowTableMarker, 0);
    ASSERT_NE(h, nullptr);
    fill(0, 0, 20, 20, packed(200, 200, 200));
    EXPECT_EQ(alpha_blend_window(area, c.transparency), 1);
    const Rgb p = pixel(5, 5);
    EXPECT_NEAR(p.r, c.result.r, 1);
    EXPECT_NEAR(p.g, c.result.g, 1);
    end_shadow_drawing(0, h);
  }
}

TEST_F(DrawTargetsTest, ImagesWithoutADisplayReachTheWindow) {
  // 8 x 2 top-down, palette index 5 everywhere; 20 columns asked, 7 left after column 1.
  const std::vector<uint8_t> img(16, 5);
  const auto& e = server_palette().entries[5];
  const Rgb five{e[2], e[1], e[0]};
  ASSERT_NE(five, white);
  EXPECT_EQ(surface_put_image(nullptr, 3, 4, 1, 0, 20, 2, 8, -2, 8, img.data(), nullptr), 1);
  EXPECT_EQ(pixel(3, 4), five);
  EXPECT_EQ(pixel(9, 5), five);
  EXPECT_EQ(pixel(10, 4), white);
  EXPECT_EQ(pixel(3, 6), white);
}

TEST_F(DrawTargetsTest, CoveragePixelsWithoutADisplayReachTheWindow) {
  coverage_pixel px[] = {{12, 34, 255}, {13, 34, 0}};
  draw_coverage_pixels(nullptr, px, 2, 0x00FF0000u, nullptr, 0);
  EXPECT_EQ(pixel(12, 34), (Rgb{0, 255, 0}));
  EXPECT_EQ(pixel(13, 34), white);
}

// Closing a window makes the last one current: fills and glyph pixels must land
// in that window, not in the closed window's freed canvas or at its origin.
TEST_F(DrawTargetsTest, DrawingFollowsTheWindowMadeCurrentByAClose) {
  platform::Display& d = *screen_state().display;
  const int32_t screen_bottom = display_size().screen_height - 1;
  struct Case {
    const char* name;
    int current, closed, now;  // 0: the fixture's window, 1 and 2: the two opened here
  } cases[] = {
      {"the current window, last", 2, 2, 1},
      {"the current window, another moves into its place", 1, 1, 2},
      {"another window, last", 0, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const platform::WindowId w[3] = {window_, OpenWindow(200, 200, 50, 50, 0, kModeNormal, nullptr, 0),
                                     OpenWindow(400, 100, 60, 60, 0, kModeNormal, nullptr, 0)};
    ASSERT_NE(w[1], 0u);
    ASSERT_NE(w[2], 0u);
    ASSERT_NE(select_window_dc(w[c.current]), -1);
    ASSERT_EQ(CloseWindow(w[c.closed]), 0);
    const WindowRecords& r = window_records();
    ASSERT_EQ(r.records[size_t(r.current)].window, w[c.now]);
    // A point inside the now current window, in server and in screen coordinates.
    const Rect client = *d.client_rect(w[c.now]);
    const int32_t sx = client.left + 5, sy = client.top + 5;
    const int32_t x = sx, y = screen_bottom - sy;
    auto screen = [&](int32_t at_x) {
      d.flush();
      auto s = d.read_screen(Rect::from_xywh(at_x, sy, 1, 1));
      Rgb p = s ? s->decode(s->pixel({0, 0})) : Rgb{};
      p.a = 255;
      return p;
    };
    fill(x, y, 1, 1, packed(10, 20, 30));
    EXPECT_EQ(screen(sx), (Rgb{10, 20, 30}));
    // Glyph pixels go through the raster engine's own handle on the window.
    ASSERT_EQ(screen_target.window_dc, current_canvas());
    coverage_pixel px[] = {{x + 1, y, 255}};
    draw_coverage_pixels(nullptr, px, 1, 0x00FF0000u, nullptr, 0);
    EXPECT_EQ(screen(sx + 1), (Rgb{0, 255, 0}));
    for (int k : {1, 2}) {
      if (k == c.closed) continue;
      ASSERT_EQ(CloseWindow(w[k]), 0);
    }
  }
}

TEST_F(DrawTargetsTest, PutPixelsRowsColoursAndAlpha) {
  // A bottom-up 2 x 2 image of 24 bits: the first memory row is the bottom one.
  const uint8_t rgb[] = {0, 0, 255, 0, 255, 0, 0, 0,  // red, green, padding
                         255, 0, 0, 0, 0, 0, 0, 0};   // blue, black
  put_pixels(50, 50, 0, 0, 2, 2, 8, 2, rgb, 24, nullptr);
  EXPECT_EQ(pixel(50, 50), (Rgb{255, 0, 0}));
  EXPECT_EQ(pixel(51, 50), (Rgb{0, 255, 0}));
  EXPECT_EQ(pixel(50, 51), (Rgb{0, 0, 255}));
  // 32 bits with straight alpha: half-transparent black over white.
  const uint8_t argb[] = {0, 0, 0, 128, 0, 0, 0, 0};
  put_pixels(60, 60, 0, 0, 2, 1, 8, 1, argb, 33, nullptr);
  EXPECT_NEAR(pixel(60, 60).r, 127, 1);
  EXPECT_EQ(pixel(61, 60), white) << "alpha 0 leaves the window";
  // Nothing for empty sizes.
  put_pixels(70, 70, 0, 0, 0, 2, 8, 2, rgb, 24, nullptr);
  put_pixels(70, 70, 0, 0, 2, -1, 8, 2, rgb, 24, nullptr);
  EXPECT_EQ(pixel(70, 70), white);
  // An active clip that is empty lets nothing through.
  drawing_state().clip_on = 1;
  drawing_state().clip = {0, 0, 0, 0};
  put_pixels(70, 70, 0, 0, 2, 2, 8, 2, rgb, 24, nullptr);
  EXPECT_EQ(pixel(70, 70), white);
  drawing_state() = DrawingState{};
}

TEST_F(DrawTargetsTest, DisplaysBlendWithTheirOwnAlpha) {
  display_rec* d = create_display(4, 4, 32);
  ASSERT_NE(d, nullptr);
  std::vector<uint8_t> buffer(4 * 4 * 4, 0);
  surface_set_depth(buffer.data(), kRowsBottomUp, d);
  auto put = [&](int32_t x, int32_t y, uint8_t r, uint8_t a) {
    uint8_t* p = buffer.data() + d->rows[y] + x * 4;
    p[0] = 0, p[1] = 0, p[2] = r, p[3] = a;
  };
  put(0, 1, 200, 255);
  put(1, 1, 200, 0);
  put(2, 1, 0, 128);
  alpha_blend_displays(d, 70, 70, 0, 1, 3, 1);
  EXPECT_EQ(pixel(70, 70), (Rgb{200, 0, 0}));
  EXPECT_EQ(pixel(71, 70), white);
  EXPECT_NEAR(pixel(72, 70).g, 127, 1);
  // Asked beyond the display: cut to it.
  alpha_blend_displays(d, 80, 80, 3, 3, 10, 10);
  EXPECT_EQ(pixel(81, 80), white);
  mem_free(d);
}

TEST_F(DrawTargetsTest, PixelListModeRecordsFramesInsteadOfDrawingThem) {
  line_state().color = packed(0, 0, 0);
  auto border_only = [](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    for (int32_t i = 0; i < pixel_list.count; ++i) {
      const pixel_entry& e = pixel_list.entries[i];
      const bool on_side = (e.x == x0 || e.x == x1) && e.y >= y0 && e.y <= y1;
      const bool on_top_or_bottom = (e.y == y0 || e.y == y1) && e.x >= x0 && e.x <= x1;
      if (!on_side && !on_top_or_bottom) return false;
    }
    return true;
  };
  auto recorded = [](int32_t x, int32_t y) {
    for (int32_t i = 0; i < pixel_list.count; ++i)
      if (pixel_list.entries[i].x == x && pixel_list.entries[i].y == y) return true;
    return false;
  };
  set_draw_mode(128);
  set_draw_mode(5);  // not a mode: the pixel list stays
  pixel_list.count = 0;
  screen_rect_frame(10, 10, 20, 15);
  EXPECT_EQ(pixel(10, 10), white) << "nothing reaches the window";
  EXPECT_TRUE(border_only(10, 10, 19, 14));
  for (auto [x, y] : {std::pair{10, 10}, {19, 10}, {19, 14}, {10, 14}, {15, 10}, {10, 12}})
    EXPECT_TRUE(recorded(x, y)) << x << "," << y;
  // With the clip on, only what lies in the clip is recorded.
  pixel_list.count = 0;
  drawing_state().clip_on = 1;
  set_clip_xywh(0, 0, 15, 100);
  screen_rect_frame(10, 10, 20, 15);
  drawing_state().clip_on = 0;
  EXPECT_TRUE(recorded(10, 12));
  EXPECT_FALSE(recorded(19, 12)) << "right of the clip";
  mem_free(pixel_list.entries);
  pixel_list = PixelList{};
  set_draw_mode(0);
  screen_rect_frame(10, 10, 20, 15);
  EXPECT_EQ(pixel(10, 12), black) << "back on the window in copy mode";
}

TEST_F(DrawTargetsTest, PixelsOfAWindowWithItsOwnBufferGoIntoTheBuffer) {
  display_rec* d = create_display(10, 10, 32);
  ASSERT_NE(d, nullptr);
  std::vector<uint8_t> buffer(size_t(d->bytes_per_line) * 10, 0);
  d->pixels_size = int32_t(buffer.size());
  surface_set_depth(buffer.data(), kRowsBottomUp, d);
  window_stack().clear();
  window_stack().push_back(window_rec{});
  window_rec w;
  w.x = 20, w.y = 30, w.w = 10, w.h = 10;
  w.window = int32_t(window_);
  w.buffer_surface = d;
  window_stack().push_back(w);
  ASSERT_EQ(select_object_window_id(int32_t(window_)), int32_t(window_));
  d->clip_x1 = 7;  // a clip narrower than the buffer
  auto at = [&](int32_t x, int32_t y) {
    const uint8_t* p = buffer.data() + d->rows[y] + x * 4;
    return Rgb{p[2], p[1], p[0]};
  };
  struct Case {
    int32_t x, y;  // server point
    bool lands;    // at the point relative to the window
  } cases[] = {{25, 33, true}, {20, 30, true}, {27, 39, true}, {28, 33, false}, {19, 33, false}, {25, 40, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    set_pixel(c.x, c.y, packed(10, 20, 30));
    if (c.lands) {
      EXPECT_EQ(at(c.x - 20, c.y - 30), (Rgb{10, 20, 30}));
    }
    EXPECT_EQ(pixel(c.x, c.y), white) << "the window's DC is not drawn";
  }
  EXPECT_EQ(at(8, 3), black) << "outside the clip";
  window_stack().clear();
  drawing_state() = DrawingState{};
  surface_free_bits(d);
  mem_free(d);
  draw_targets().stack_index = -1;
}

TEST_F(DrawTargetsTest, ObjectWindowsBecomeTheTarget) {
  std::vector<obj_rec> tree(3), other(2);
  tree[0].typ = QE_FIRSTOBJECT;
  other[0].typ = QE_FIRSTOBJECT;
  window_stack().clear();
  window_stack().push_back(window_rec{});
  window_rec w;
  w.x = 0, w.y = 0, w.w = 100, w.h = 100;
  w.tree = tree.data();
  w.window = int32_t(window_);
  window_stack().push_back(w);
  ASSERT_EQ(select_window_dc(0), -1);
  EXPECT_EQ(select_object_window(&tree[2]), int32_t(window_));
  EXPECT_EQ(draw_targets().stack_index, 1);
  EXPECT_EQ(drawing_state().clip.w, 100);
  EXPECT_EQ(select_object_window(&other[1]), -1);
  EXPECT_EQ(select_object_window_id(12345), -1);
  const int32_t area[4] = {0, 0, 10, 10};
  shadow_handle* h = begin_shadow_drawing(area, nullptr, 0);
  EXPECT_EQ(select_object_window_id(int32_t(window_)), 0) << "not while drawing off-screen";
  end_shadow_drawing(0, h);
  window_stack().clear();
  drawing_state() = DrawingState{};
}

TEST_F(DrawTargetsTest, OpeningSelectsTheNewWindowAndKeepsTheClip) {
  drawing_state().clip = {1, 2, 3, 4};
  drawing_state().clip_on = 1;
  set_draw_mode(1);
  const platform::WindowId w = open_window_and_select(200, 200, 50, 50, 200, 0, kModeNormal, nullptr, 0);
  ASSERT_NE(w, 0u);
  const WindowRecords& r = window_records();
  EXPECT_EQ(r.records[size_t(r.current)].window, w);
  EXPECT_EQ(current_canvas()->rop2(), platform::Rop2::Copy);
  EXPECT_EQ(drawing_state().clip.w, 3);
  EXPECT_EQ(drawing_state().clip_on, 1);
  const platform::WindowId button = open_window_and_select(0, 0, 5, 5, 0, 0, kModeTaskButton, nullptr, 0);
  ASSERT_NE(button, 0u);
  EXPECT_EQ(r.records[size_t(r.current)].window, w) << "a task button is not drawn into";
  drawing_state() = DrawingState{};
}

TEST_F(DrawTargetsTest, MinimisedWindowsGiveTheServerWindow) {
  screen_state().display->show(window_, platform::ShowCommand::Minimize);
  ASSERT_EQ(select_window_dc(0), -1);
  EXPECT_EQ(select_window_dc(window_), -1);
  EXPECT_EQ(window_records().current, 0);
}

TEST_F(DrawTargetsTest, OnlyLiveWindowsAreSelected) {
  const WindowRecords& r = window_records();
  const int32_t before = r.current;
  EXPECT_EQ(select_window_dc(platform::WindowId(0x7777)), -1);
  EXPECT_EQ(r.current, before);
  EXPECT_EQ(select_window_dc(window_), 0) << "already current";
  EXPECT_EQ(select_window_dc(0), -1) << "the hidden server window";
  EXPECT_EQ(select_window_dc(window_), 1);
}

}  // namespace
}  // namespace qe
