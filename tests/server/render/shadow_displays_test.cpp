// Shadow displays: the geometry of their small buffers under a screen-wide row table,
// clipping to the screen, copying in, nesting and popping, and the stack's limit.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/forms/draw_env.h"
#include "server/objects/lookup.h"
#include "server/render/draw_state.h"
#include "server/render/shadow_displays.h"
#include "server/win32/display_open.h"

namespace qe::test {
namespace {

class ShadowDisplays : public ::testing::Test {
 protected:
  void SetUp() override {
    ScreenState& s = screen_state();
    saved_w = s.width_1, saved_h = s.height_1;
    s.width_1 = 1023, s.height_1 = 767;
    cur_shadow_display = nullptr;
  }
  void TearDown() override {
    while (shadow_display_count > 0) DestroyShadowDisplay(&shadow_display_stack[shadow_display_count - 1]);
    EXPECT_EQ(shadow_display_stack, nullptr);
    EXPECT_EQ(cur_shadow_display, nullptr);
    EXPECT_EQ(env_records_held(), 0);
    clear_state_flag(181);
    screen_state().width_1 = saved_w, screen_state().height_1 = saved_h;
    mem_inject_failures(0);
    error_word = 0;
  }
  static int64_t offset(const display_rec* d, int32_t x, int32_t y) { return d->rows[y] + int64_t(x) * 4; }
  int32_t saved_w = 0, saved_h = 0;
};

TEST_F(ShadowDisplays, SmallBufferUnderAScreenWideRowTable) {
  struct Case {
    const char* name;
    int32_t flags;
    int32_t align, size;
    int64_t at_8_59, at_10_20;
  } cases[] = {
      {"bottom-up, not cleared", 0, 2, 4808, 0, 4688},
      {"cleared", kShadowClear, 0, 4800, -8, 4680},
      {"top-down", kShadowTopDown, 2, 4808, 39 * 120, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t rect[4] = {10, 20, 30, 40};
    shadow_display_entry* e = CreateShadowDisplay(rect, nullptr, c.flags);
    ASSERT_NE(e, nullptr);
    display_rec* d = e->display;
    EXPECT_EQ(cur_shadow_display, d);
    EXPECT_EQ(shadow_display_count, 1);
    EXPECT_EQ(d->width, 1024);
    EXPECT_EQ(d->height, 768);
    EXPECT_EQ(d->bits_per_pixel, 32);
    EXPECT_EQ(d->align, c.align);
    EXPECT_EQ(d->pixels_size, c.size);
    EXPECT_EQ(offset(d, 8, 59), c.at_8_59);
    EXPECT_EQ(offset(d, 10, 20), c.at_10_20);
    EXPECT_EQ(d->shadow_x, 10);
    EXPECT_EQ(d->shadow_y, 20);
    EXPECT_EQ(d->shadow_h, 40);
    EXPECT_EQ(env_records_held(), 1);
    if (c.flags & kShadowClear) {
      for (int32_t i = 0; i < d->pixels_size; ++i) ASSERT_EQ(d->pixels[i], 0) << i;
    }
    // Drawing over the whole screen reaches only the rectangle's pixels.
    d->op_fill_rect(d, 0, 0, 1024, 768, 0x11223300);
    uint32_t v;
    std::memcpy(&v, d->pixels + offset(d, 10, 20), 4);
    EXPECT_EQ(v & 0xFFFFFF, 0x112233u);
    DestroyShadowDisplay(e);
    EXPECT_EQ(shadow_display_count, 0);
  }
}

TEST_F(ShadowDisplays, RectanglesAreClippedToTheScreen) {
  int32_t part[4] = {-10, 700, 100, 100};
  ASSERT_NE(CreateShadowDisplay(part, nullptr, 0), nullptr);
  EXPECT_EQ(part[0], 0);
  EXPECT_EQ(part[1], 700);
  EXPECT_EQ(part[2], 90);
  EXPECT_EQ(part[3], 68);
  for (auto r : {std::array<int32_t, 4>{2000, 0, 10, 10}, {0, -50, 10, 20}, {5, 5, 0, 10}, {5, 5, 10, -1}}) {
    int32_t rect[4] = {r[0], r[1], r[2], r[3]};
    EXPECT_EQ(CreateShadowDisplay(rect, nullptr, 0), nullptr);
  }
  EXPECT_EQ(shadow_display_count, 1);
  // The whole screen: the row table as made, row 0 at the last line.
  shadow_display_entry* whole = CreateShadowDisplay(nullptr, nullptr, 0);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->display->rows[767], 0);
  EXPECT_EQ(whole->rect[2], 1024);
  // Unclipped (-1) keeps the rectangle as given.
  int32_t loose[4] = {-8, 10, 16, 4};
  shadow_display_entry* e = CreateShadowDisplay(loose, nullptr, -1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(loose[0], -8);
  EXPECT_EQ(e->rect[0], -8);
}

TEST_F(ShadowDisplays, BeyondTheScreen) {
  int32_t big[4] = {1000, 700, 100, 100};
  shadow_display_entry* e = CreateShadowDisplay(big, nullptr, kShadowBeyondScreen);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->display->width, 1100);
  EXPECT_EQ(e->display->height, 800);
  EXPECT_EQ(screen_state().width_1, 1099);
  EXPECT_EQ(screen_state().height_1, 799);
  DestroyShadowDisplay(e);
  screen_state().width_1 = 1023, screen_state().height_1 = 767;
  // Rows below the screen's row 0 get leading slots one row distance apart.
  int32_t low[4] = {4, -3, 20, 10};
  e = CreateShadowDisplay(low, nullptr, kShadowBeyondScreen);
  ASSERT_NE(e, nullptr);
  display_rec* d = e->display;
  ASSERT_EQ(e->extra_rows, d->rows - 3);
  const int64_t step = d->rows[0] - d->rows[1];
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(d->rows[-k], d->rows[0] + k * step);
  // Row -3 is the rectangle's bottom row: the buffer's last line.
  EXPECT_EQ(d->rows[-3] + int64_t(4 - d->align) * 4, 9 * int64_t(d->bytes_per_line));
}

TEST_F(ShadowDisplays, NestedPushesCopyInAndPopInAnyOrder) {
  set_state_flag(181);  // cleared buffers
  int32_t ra[4] = {0, 0, 64, 64};
  shadow_display_entry* a = CreateShadowDisplay(ra, nullptr, 0);
  ASSERT_NE(a, nullptr);
  display_rec* da = a->display;
  da->op_pixel(da, 12, 13, 0x44556600);
  // A nested cleared display copies the current one in: the pixel comes along.
  int32_t rb[4] = {8, 8, 16, 16};
  shadow_display_entry* b = CreateShadowDisplay(rb, nullptr, 0);
  ASSERT_NE(b, nullptr);
  display_rec* db = b->display;
  EXPECT_EQ(b->previous, da);
  uint32_t v;
  std::memcpy(&v, db->pixels + offset(db, 12, 13), 4);
  EXPECT_EQ(v & 0xFFFFFF, 0x445566u);
  int32_t rc[4] = {0, 0, 4, 4};
  shadow_display_entry* c = CreateShadowDisplay(rc, nullptr, 0);
  ASSERT_NE(c, nullptr);
  display_rec* dc = c->display;
  EXPECT_EQ(shadow_display_count, 3);
  // The middle one goes: the top moves down and the middle's predecessor is current.
  DestroyShadowDisplay(b);
  EXPECT_EQ(shadow_display_count, 2);
  EXPECT_EQ(shadow_display_stack[1].display, dc);
  EXPECT_EQ(cur_shadow_display, da);
  EXPECT_EQ(shadow_display_stack[1].previous, da);
  EXPECT_EQ(env_records_held(), 2);
  DestroyShadowDisplay(&shadow_display_stack[1]);
  EXPECT_EQ(cur_shadow_display, da);
  DestroyShadowDisplay(&shadow_display_stack[0]);
  EXPECT_EQ(cur_shadow_display, nullptr);
  DestroyShadowDisplay(nullptr);
}

TEST_F(ShadowDisplays, PushAndPopGiveTheDrawingStateBack) {
  DrawingState& s = drawing_state();
  s.origin_x = 5, s.origin_y = 6, s.clip = {1, 2, 3, 4};
  s.base_colour = 50, s.background_colour = 60;
  shadow_display_entry* outer = CreateShadowDisplay(nullptr, nullptr, 0);
  ASSERT_NE(outer, nullptr);
  display_rec* d = outer->display;
  d->draw_mode = 3;
  d->clip_x0 = 4, d->clip_x1 = 40;
  shadow_display_entry* inner = CreateShadowDisplay(nullptr, nullptr, 0);
  ASSERT_NE(inner, nullptr);
  s.origin_x = 0, s.origin_y = 0, s.clip = {0, 0, 9, 9}, s.base_colour = 0, s.background_colour = 0;
  d->draw_mode = 1, d->clip_x0 = 0, d->clip_x1 = 1023;
  DestroyShadowDisplay(inner);
  EXPECT_EQ(cur_shadow_display, d);
  EXPECT_EQ(d->draw_mode, 3);
  EXPECT_EQ(d->clip_x0, 4);
  EXPECT_EQ(d->clip_x1, 40);
  EXPECT_EQ(s.origin_x, 5);
  EXPECT_EQ(s.origin_y, 6);
  EXPECT_EQ(s.clip.w, 3);
  EXPECT_EQ(s.base_colour, 50);
  EXPECT_EQ(s.background_colour, 60);
  DestroyShadowDisplay(outer);
  drawing_state() = DrawingState{};
}

TEST_F(ShadowDisplays, TenAtMostAndNoMemory) {
  for (int i = 0; i < kShadowStackSize; ++i) {
    int32_t r[4] = {i, i, 8, 8};
    ASSERT_NE(CreateShadowDisplay(r, nullptr, 0), nullptr) << i;
  }
  int32_t r[4] = {0, 0, 8, 8};
  display_rec* top = cur_shadow_display;
  EXPECT_EQ(CreateShadowDisplay(r, nullptr, 0), nullptr);
  EXPECT_EQ(shadow_display_count, kShadowStackSize);
  EXPECT_EQ(cur_shadow_display, top);
  while (shadow_display_count > 0) DestroyShadowDisplay(&shadow_display_stack[shadow_display_count - 1]);
  // The record comes, the buffer does not: nothing is pushed.
  mem_inject_failures(1, 1);
  EXPECT_EQ(CreateShadowDisplay(r, nullptr, 0), nullptr);
  mem_inject_failures(0);
  EXPECT_EQ(shadow_display_count, 0);
  EXPECT_EQ(error_word, kAllocErrorWord);
}

}  // namespace
}  // namespace qe::test
