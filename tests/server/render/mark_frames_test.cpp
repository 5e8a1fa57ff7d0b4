// Mark frames drawn on the memory display and read back through the screen.
#include "server/render/mark_frames.h"

#include "server/core/memory.h"
#include "server/objects/object.h"
#include "server/render/server_palette.h"
#include "server/vector/gbox/render_caches.h"
#include "server/vector/standin_raster.h"
#include "window_fixture.h"

namespace qe {
namespace {

class MarkFramesTest : public test::WindowTest {
 protected:
  obj_rec object(int16_t type, int32_t x, int32_t y, int32_t w, int32_t h) {
    obj_rec o{};
    o.typ = type;
    o.x = x, o.y = y, o.width = w, o.height = h;
    o.stat = 0x10;
    o.refer_to_obj = o.refer_to_nr = -1;
    return o;
  }
  // A handle fills at least the 3 x 3 middle of its 5 x 5 circle.
  bool handle(int32_t x, int32_t y) { return drawn_in(x - 1, y - 1, 3, 3) == 9; }
};

TEST_F(MarkFramesTest, RectangleGetsDottedEdgesAndEightHandles) {
  obj_rec o = object(QE_GROUP_BOX, 40, 30, 60, 40);
  draw_mark_frame(&o);
  const int32_t r = 99, t = 69;
  for (auto [x, y] : {std::pair{40, 30}, {70, 30}, {r, 30}, {40, 50}, {r, 50}, {40, t}, {70, t}, {r, t}})
    EXPECT_TRUE(handle(x, y)) << x << "," << y;
  // Dotted: along an edge between handles some pixels stay white, some are drawn.
  const int edge = drawn_in(45, 30, 20, 1);
  EXPECT_GT(edge, 0);
  EXPECT_LT(edge, 20);
  EXPECT_EQ(drawn_in(45, 35, 50, 30), 0);  // the inside is left alone
}

TEST_F(MarkFramesTest, FlatLinesGetAHandleAtEachEnd) {
  struct Case {
    int32_t w, h, ex, ey;
  };
  for (const Case& c : {Case{60, 0, 100, 40}, Case{0, 60, 40, 100}}) {
    fill_area(0, 0, kW, kH, white_);
    obj_rec o = object(c.h == 0 ? QE_H_LINE : QE_V_LINE, 40, 40, c.w, c.h);
    draw_mark_frame(&o);
    EXPECT_TRUE(handle(40, 40));
    EXPECT_TRUE(handle(c.ex, c.ey));
    EXPECT_FALSE(handle(70, 70));
    EXPECT_EQ(drawn_in(110, 110, 20, 20), 0);
  }
}

TEST_F(MarkFramesTest, DeepTargetsShowingTheMarkTintGetNoFrame) {
  ASSERT_GT(server_palette().depth, 8);
  obj_rec o = object(QE_GROUP_BOX, 40, 30, 60, 40);
  set_state_flag(191);
  draw_mark_frame(&o);
  clear_state_flag(191);
  EXPECT_EQ(drawn_in(30, 20, 80, 60), 0);
  draw_mark_frame(&o);
  EXPECT_GT(drawn_in(30, 20, 80, 60), 0);
}

TEST_F(MarkFramesTest, MainMenuFrameStaysInsideItsEntryWithoutHandles) {
  obj_rec o = object(QE_MAIN_MENU, 40, 30, 60, 20);
  draw_mark_frame(&o);
  EXPECT_EQ(drawn_in(40, 30, 1, 20), 0);  // moved in by 1
  EXPECT_EQ(drawn_in(40, 30, 60, 2), 0);  // and by 2
  EXPECT_GT(drawn_in(41, 33, 1, 16), 0);
  EXPECT_EQ(drawn_in(99, 30, 1, 20), 0);  // the right edge 1 less
  EXPECT_FALSE(handle(70, 30));
  EXPECT_FALSE(handle(40, 30));
}

TEST_F(MarkFramesTest, FreesTheRenderersPendingBlockCache) {
  auto* pending = static_cast<block_cache_entry*>(mem_alloc(sizeof(block_cache_entry)));
  pending->points = mem_alloc(64);
  const cache_pair saved = current_cache_pair;
  current_cache_pair.ellipse_cache = pending, current_cache_pair.ellipse_count = 1;
  obj_rec o = object(QE_GROUP_BOX, 40, 30, 60, 40);
  draw_mark_frame(&o);
  EXPECT_EQ(current_cache_pair.ellipse_cache, nullptr);  // freed (a leak shows under the sanitizers)
  EXPECT_EQ(current_cache_pair.ellipse_count, 0);
  current_cache_pair = saved;
}

}  // namespace
}  // namespace qe
