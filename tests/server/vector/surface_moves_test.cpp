// Moving rectangles within a surface, recording them, covering rectangles on the window
// stack and splitting two rectangles into pieces of their union.
#include "server/core/window_stack.h"
#include "server/vector/cover_rects.h"
#include "server/vector/surface_moves.h"
#include "tests/server/vector/surface_fixture.h"

namespace qe::test {
namespace {

class SurfaceMoves : public RasterTest {
 protected:
  void TearDown() override {
    clear_state_flag(155);
    clear_state_flag(172);
    rect_list_free();
    RasterTest::TearDown();
  }
};

// Every pixel its own value.
void pattern(TestSurface& s) {
  for (int32_t y = 0; y < s.d.height; ++y)
    for (int32_t x = 0; x < s.d.width; ++x) {
      const uint32_t v = uint32_t(y * 1000 + x + 1);
      std::memcpy(s.at(x, y), &v, size_t(s.d.bytes_per_pixel));
    }
}

TEST_F(SurfaceMoves, EveryDirectionEqualsACopyThroughASecondBuffer) {
  const int32_t steps[][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}, {3, 2}};
  for (int row_order : {kRowsTopDown, kRowsBottomUp})
    for (int bits : {32, 24, 16, 8})
      for (const auto& st : steps) {
        SCOPED_TRACE(std::to_string(bits) + " " + std::to_string(st[0]) + "," + std::to_string(st[1]));
        TestSurface s(bits, 12, 9, row_order), want(bits, 12, 9, row_order);
        pattern(s), pattern(want);
        const int32_t x = 2, y = 2, w = 6, h = 4;
        // The expected result: read the whole rectangle first, then write it.
        std::vector<uint32_t> copy;
        for (int32_t r = 0; r < h; ++r)
          for (int32_t c = 0; c < w; ++c) copy.push_back(want.pixel(x + c, y + r));
        for (int32_t r = 0; r < h; ++r)
          for (int32_t c = 0; c < w; ++c)
            std::memcpy(want.at(x + st[0] + c, y + st[1] + r), &copy[size_t(r * w + c)], size_t(want.d.bytes_per_pixel));
        EXPECT_EQ(surface_blit(&s.d, x, y, w, h, x + st[0], y + st[1]), 1);
        EXPECT_EQ(s.buffer, want.buffer);
        if (bits == 32) {
          TestSurface m(32, 12, 9, row_order);
          pattern(m);
          EXPECT_EQ(surface_move_rect32(&m.d, x, y, w, h, x + st[0], y + st[1]), 1);
          EXPECT_EQ(m.buffer, want.buffer);
        }
      }
}

TEST_F(SurfaceMoves, ClippingCutsSourceAndDestination) {
  TestSurface s(32, 10, 10), want(32, 10, 10);
  pattern(s), pattern(want);
  // A negative destination cuts the source's first columns and rows.
  EXPECT_EQ(surface_blit(&s.d, 4, 4, 5, 5, -2, -1), 1);
  for (int32_t r = 0; r < 4; ++r)
    for (int32_t c = 0; c < 3; ++c) EXPECT_EQ(s.px32(c, r), want.px32(4 + 2 + c, 4 + 1 + r)) << c << "," << r;
  EXPECT_EQ(s.px32(3, 0), want.px32(3, 0));
  EXPECT_EQ(surface_blit(&s.d, 0, 0, 5, 5, 10, 0), 0);
  EXPECT_EQ(surface_blit(&s.d, 0, 0, 0, 5, 1, 1), 0);
  EXPECT_EQ(surface_blit(&s.d, -(1 << 30), -(1 << 30), 1 << 30, 1 << 30, 1 << 30, 0), 0);
  EXPECT_EQ(surface_blit(&s.d, 8, 8, 100, 100, -(1 << 30), 5), 0);
  TestSurface s16(16, 4, 4);
  EXPECT_EQ(surface_move_rect32(&s16.d, 0, 0, 2, 2, 1, 1), 0);
  EXPECT_TRUE(s.guard_intact());
}

TEST_F(SurfaceMoves, RecordedMovesCarryTheScreenPosition) {
  TestSurface s(32, 10, 10);
  s.d.origin_x = 100, s.d.origin_y = 200;
  rect_list_alloc(2);
  surface_move_rect32(&s.d, 0, 0, 2, 2, 3, 4);  // not recording
  set_state_flag(155);
  surface_move_rect32(&s.d, 0, 0, 2, 2, 3, 4);
  surface_move_rect32(&s.d, 0, 0, 2, 2, 5, 5);  // full: capacity - 1 reached
  ASSERT_EQ(rect_list.count, 1);
  EXPECT_EQ(rect_list.items[0].x, 103);
  EXPECT_EQ(rect_list.items[0].y, 204);
  EXPECT_EQ(rect_list.items[0].w, 2);
  rect_list_free();
  EXPECT_EQ(rect_list.capacity, 0);
  surface_move_rect32(&s.d, 0, 0, 2, 2, 3, 4);  // no list: nothing recorded
}

struct StackFixture {
  std::vector<window_rec> before;
  obj_rec trees[10]{};
  StackFixture() {
    before = window_stack();
    window_stack().clear();
    for (int i = 0; i < 10; ++i) {
      window_rec w{};
      w.x = i;
      w.tree = &trees[i];
      window_stack().push_back(w);
    }
  }
  ~StackFixture() { window_stack() = before; }
};

TEST_F(SurfaceMoves, CoversAppendPseudoWindowsInBlocksOfSixteen) {
  StackFixture f;
  const std::vector<window_rec>* address = &window_stack();
  for (int n : {3, 7}) {
    rect_list_alloc(10);
    for (int i = 0; i < n; ++i) rect_list.items[rect_list.count++] = {10 * i, 5, 8, 8};
    CoverSaved* saved = push_cover_rects(nullptr);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(window_stack().size(), size_t(10 + n));
    EXPECT_EQ(window_stack().capacity(), n == 3 ? 16u : 32u);
    EXPECT_EQ(window_stack()[10].focus_state, 7);
    EXPECT_EQ(window_stack()[10 + n - 1].x, 10 * (n - 1));
    EXPECT_EQ(window_stack()[10].tree, nullptr);
    // A buffer surface made while covered is carried over to the restored record.
    int buffer = 0;
    window_stack()[4].buffer_surface = &buffer;
    pop_cover_rects(saved);
    EXPECT_EQ(window_stack().size(), 10u);
    EXPECT_EQ(window_stack()[4].buffer_surface, &buffer);
    window_stack()[4].buffer_surface = nullptr;
    rect_list_free();
  }
  EXPECT_EQ(&window_stack(), address);
}

TEST_F(SurfaceMoves, OneRectangleCoverLeavesTheListAlone) {
  StackFixture f;
  rect_list_alloc(4);
  rect_list.items[rect_list.count++] = {1, 2, 3, 4};
  const QeRect one{50, 60, 70, 80};
  set_state_flag(172);
  top_window_index = 5;
  CoverSaved* saved = push_cover_rects(&one);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(window_stack().size(), 7u);  // records 0..5 and the cover
  EXPECT_EQ(window_stack()[6].w, 70);
  EXPECT_EQ(rect_list.count, 1);
  EXPECT_EQ(rect_list.items[0].x, 1);
  pop_cover_rects(saved);
  EXPECT_EQ(window_stack().size(), 10u);
  top_window_index = 0;
}

TEST_F(SurfaceMoves, NothingToCoverAndForeignRecords) {
  StackFixture f;
  EXPECT_EQ(push_cover_rects(nullptr), nullptr);
  CoverSaved foreign{};
  pop_cover_rects(&foreign);
  pop_cover_rects(nullptr);
  EXPECT_EQ(window_stack().size(), 10u);
}

TEST(SplitRectUnion, PiecesOfTheUnion) {
  struct Case {
    const char* name;
    QeRect a, b;
    int result;
    std::vector<QeRect> want;
  } cases[] = {
      {"b whole, strips of a below and right", {100, 100, 100, 100}, {50, 50, 80, 80}, 3,
       {{50, 50, 80, 80}, {100, 130, 100, 70}, {130, 100, 70, 30}}},
      {"b spans a vertically", {100, 100, 100, 100}, {120, 50, 40, 200}, 3,
       {{100, 100, 20, 100}, {120, 50, 40, 200}, {160, 100, 40, 100}}},
      {"one pixel apart side by side", {0, 0, 10, 10}, {11, 0, 10, 10}, 1, {{0, 0, 21, 10}}},
      {"touching in one column", {0, 0, 10, 10}, {10, 0, 10, 10}, 1, {{0, 0, 20, 10}}},
      {"stacked and overlapping", {0, 0, 10, 10}, {0, 5, 10, 10}, 1, {{0, 0, 10, 15}}},
      {"far apart in line", {0, 0, 100, 100}, {500, 0, 100, 100}, 2, {{0, 0, 100, 100}, {500, 0, 100, 100}}},
      {"apart, not in line", {0, 0, 10, 10}, {50, 50, 10, 10}, 0, {}},
      {"contained", {0, 0, 100, 100}, {10, 10, 5, 5}, 1, {{0, 0, 100, 100}}},
      {"small overlap wastes little", {0, 0, 20, 20}, {10, 10, 20, 20}, 1, {{0, 0, 30, 30}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QeRect out[3] = {};
    EXPECT_EQ(split_rect_union(c.a, c.b, &out[0], &out[1], &out[2]), c.result);
    for (size_t i = 0; i < c.want.size(); ++i) {
      EXPECT_EQ(out[i].x, c.want[i].x) << i;
      EXPECT_EQ(out[i].y, c.want[i].y) << i;
      EXPECT_EQ(out[i].w, c.want[i].w) << i;
      EXPECT_EQ(out[i].h, c.want[i].h) << i;
    }
  }
}

}  // namespace
}  // namespace qe::test
