// Saving and restoring the drawing state around drawing into other windows.
#include "server/forms/draw_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/core/core_tables.h"
#include "server/core/memory.h"
#include "server/core/window_stack.h"
#include "server/forms/areas.h"
#include "server/forms/standin_forms.h"
#include "server/render/draw2d.h"
#include "server/render/visible_pieces.h"
#include "server/render/display_rec.h"
#include "server/text/font_cache.h"
#include "server/win32/display_open.h"
#include "server/win32/draw_targets.h"
#include "server/win32/standin_win32.h"
#include "server/win32/windows.h"

namespace qe {
namespace {

class DrawEnv : public ::testing::Test {
 protected:
  void TearDown() override {
    drawing_state() = DrawingState{};
    mem_inject_failures(0);
    EXPECT_EQ(env_records_held(), 0);
  }
};

TEST_F(DrawEnv, TwentyNinePoolSlotsThenHeapRecords) {
  const int32_t base = env_pool_count();
  std::vector<draw_env*> held;
  for (int32_t i = base; i < kEnvPoolHanded; ++i) {
    held.push_back(alloc_env());
    EXPECT_EQ(env_pool_slot(held.back()), i);
  }
  EXPECT_EQ(env_pool_count(), kEnvPoolHanded);
  draw_env* heap = alloc_env();
  ASSERT_NE(heap, nullptr);
  EXPECT_EQ(env_pool_slot(heap), -1);
  free_env(heap);
  EXPECT_EQ(env_pool_count(), kEnvPoolHanded);
  while (!held.empty()) {
    free_env(held.back());
    held.pop_back();
  }
  EXPECT_EQ(env_pool_count(), base);
}

TEST_F(DrawEnv, OutOfOrderReleaseKeepsTheSlotTaken) {
  const int32_t base = env_pool_count();
  draw_env* first = alloc_env();
  draw_env* second = alloc_env();
  drawing_state().origin_x = 99;
  testing::internal::CaptureStderr();
  free_env(first);
  const std::string message = testing::internal::GetCapturedStderr();
  EXPECT_EQ(message, "free_env: " + std::to_string(base) + " of " + std::to_string(base + 2) + "\n");
  EXPECT_EQ(drawing_state().origin_x, 0) << "the state comes back before the message";
  EXPECT_EQ(env_pool_count(), base + 2);
  free_env(second);
  EXPECT_EQ(env_pool_count(), base + 1);
  draw_env* next = alloc_env();
  EXPECT_EQ(env_pool_slot(next), base + 1);
  drop_env(next);
}

TEST_F(DrawEnv, DropReleasesWithoutRestoringAndIgnoresNull) {
  drop_env(nullptr);
  draw_env* e = alloc_env();
  drawing_state().origin_y = 7;
  drop_env(e);
  EXPECT_EQ(drawing_state().origin_y, 7);
}

TEST_F(DrawEnv, FreeRestoresTheSavedStateWithoutAWindow) {
  DrawingState& s = drawing_state();
  s.origin_x = 3, s.origin_y = 4, s.clip = {1, 2, 30, 40};
  s.clip_limit_on = 1, s.clip_limit = {0, 0, 500, 500};
  s.base_colour = 200, s.light_shade = 201, s.dark_shade = 202, s.background_colour = 9;
  set_text_style(20, 2, 5, 6);
  set_colors(11, 12);
  s.line_height = 18, s.covered_window = 1, s.target_window_index = 4;
  set_state_flag(kFlagOwnBuffer);
  draw_env* e = alloc_env();
  s = DrawingState{};
  clear_state_flag(kFlagOwnBuffer);
  free_env(e);
  EXPECT_EQ(s.origin_x, 3);
  EXPECT_EQ(s.origin_y, 4);
  EXPECT_EQ(s.clip.w, 0);
  EXPECT_EQ(s.clip_limit_on, 1);
  EXPECT_EQ(s.clip_limit.w, 500);
  EXPECT_EQ(s.base_colour, 200);
  EXPECT_EQ(s.light_shade, 201);
  EXPECT_EQ(s.dark_shade, 202);
  EXPECT_EQ(s.background_colour, 9);
  // No window is current: clip, font, pen and line height have nothing to go to.
  EXPECT_EQ(s.font_height, 12);
  EXPECT_EQ(s.line_colour, 0);
  EXPECT_EQ(s.line_height, 0);
  EXPECT_EQ(s.covered_window, 1);
  EXPECT_EQ(s.target_window_index, 4);
  EXPECT_TRUE(test_state_flag(kFlagOwnBuffer));
  clear_state_flag(kFlagOwnBuffer);
}

TEST_F(DrawEnv, FailingPoolAndHeapStillGiveRecords) {
  const int32_t base = env_pool_count();
  std::vector<draw_env*> held;
  for (int32_t i = base; i < kEnvPoolHanded; ++i) held.push_back(alloc_env());
  mem_inject_failures(100);
  testing::internal::CaptureStderr();
  drawing_state().origin_x = 5;
  draw_env* a = alloc_env();
  drawing_state().origin_x = 6;
  draw_env* b = alloc_env();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Sarvint9: calloc(size="), std::string::npos);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  drawing_state().origin_x = 0;
  free_env(b);
  EXPECT_EQ(drawing_state().origin_x, 6);
  free_env(a);
  EXPECT_EQ(drawing_state().origin_x, 5);
  mem_inject_failures(0);
  while (!held.empty()) {
    free_env(held.back());
    held.pop_back();
  }
}

// A window on the memory display, current, in the window stack.
class DrawEnvWindow : public DrawEnv {
 protected:
  void SetUp() override {
    platform::MemoryConfig c;
    c.size = {640, 480};
    c.monitors = {{platform::Rect::from_xywh(0, 0, 640, 480), platform::Rect::from_xywh(0, 0, 640, 480)}};
    const char* args[] = {"Sarvint9"};
    ASSERT_EQ(open_windows_display(1, const_cast<char**>(args), platform::display_open_memory(c)), 0);
    window_stack().clear();
    window_stack().push_back(window_rec{});
    tree_.resize(4);
    init_core_tables();  // the style records the areas are computed by
    tree_[0].typ = QE_FIRSTOBJECT;
    tree_[3].typ = QE_END_OF_TREE;
    // A window whose rectangle is its client area.
    tree_[0].attr = 0x800;
    tree_[0].x = 10, tree_[0].y = 20, tree_[0].width = 100, tree_[0].height = 50;
    window_rec w;
    w.x = 10, w.y = 20, w.w = 100, w.h = 50;
    w.tree = tree_.data();
    w.window = int32_t(OpenWindow(w.x, w.y, w.w, w.h, 0, kModeNormal, nullptr, 0));
    ASSERT_NE(w.window, 0);
    window_stack().push_back(w);
    ASSERT_EQ(select_window_dc(platform::WindowId(w.window)), 1);
  }
  void TearDown() override {
    cur_shadow_display = nullptr;
    window_stack().clear();
    close_display();
    DrawEnv::TearDown();
  }
  window_rec& window() { return window_stack()[1]; }
  std::vector<obj_rec> tree_;
};

TEST_F(DrawEnvWindow, MinimisedWindowKeepsClipFontAndPenUnlessOffScreen) {
  struct Case {
    const char* name;
    int32_t focus_state;
    bool off_screen;
    bool window_state_back;
  } cases[] = {
      {"shown", 1, false, true},
      {"minimised", 2, false, false},
      {"minimised, drawing off-screen", 2, true, true},
  };
  display_rec* off = create_display(8, 8, 32);
  ASSERT_NE(off, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window().focus_state = c.focus_state;
    cur_shadow_display = c.off_screen ? off : nullptr;
    DrawingState& s = drawing_state();
    s = DrawingState{};
    set_clip_xywh(1, 1, 10, 10);
    set_text_style(14, 1, 2, 3);
    set_colors(4, 5);
    s.line_height = 16, s.origin_x = 21, s.base_colour = 40;
    draw_env* e = alloc_env();
    set_clip_xywh(0, 0, 99, 99);
    set_text_style(30, 0, 0, 0);
    set_colors(0, 0);
    s.line_height = 0, s.origin_x = 0, s.base_colour = 0;
    free_env(e);
    EXPECT_EQ(s.origin_x, 21);
    EXPECT_EQ(s.base_colour, 40);
    EXPECT_EQ(s.clip.w, c.window_state_back ? 10 : 99);
    EXPECT_EQ(s.font_height, c.window_state_back ? 14 : 30);
    EXPECT_EQ(s.line_colour, c.window_state_back ? 4 : 0);
    EXPECT_EQ(s.line_height, c.window_state_back ? 16 : 0);
  }
  cur_shadow_display = nullptr;
  mem_free(off);
}

TEST_F(DrawEnvWindow, TheSavedWindowBecomesCurrentAgain) {
  draw_env* e = alloc_env();
  ASSERT_EQ(select_window_dc(0), -1);
  free_env(e);
  const WindowRecords& r = window_records();
  EXPECT_EQ(int32_t(r.records[size_t(r.current)].window), window().window);
}

TEST_F(DrawEnvWindow, WindowAreaBecomesTheDrawingArea) {
  struct Case {
    const char* name;
    bool limit;
    QeRect clip;
  } cases[] = {
      {"whole client area", false, {10, 20, 100, 50}},
      {"under a clip limit", true, {50, 20, 60, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawingState& s = drawing_state();
    s = DrawingState{};
    s.clip_limit_on = c.limit ? 1 : 0;
    s.clip_limit = {50, 0, 200, 40};
    ASSERT_EQ(select_window_area(&tree_[2], 1), 0);
    EXPECT_EQ(s.clip.x, c.clip.x);
    EXPECT_EQ(s.clip.y, c.clip.y);
    EXPECT_EQ(s.clip.w, c.clip.w);
    EXPECT_EQ(s.clip.h, c.clip.h);
    EXPECT_EQ(s.origin_x, 10);
    EXPECT_EQ(s.origin_y, 70);
    EXPECT_EQ(s.clip_on, 1);
  }
}

TEST_F(DrawEnvWindow, WindowAreaUsesTheWindowsOwnAreaRecord) {
  area_rec areas;
  clear_area_rec(&areas);
  areas.rect[kAreaClient] = {0, 0, 5, 6};
  window().area_record = &areas;
  ASSERT_EQ(select_window_area(&tree_[1], 0), 0);
  EXPECT_EQ(drawing_state().clip.w, 5);
  EXPECT_EQ(drawing_state().origin_y, 6);
  ASSERT_EQ(select_window_area(&tree_[1], 1), 0);
  EXPECT_EQ(areas.rect[kAreaClient].w, 100);
  window().area_record = nullptr;
}

TEST_F(DrawEnvWindow, WindowAreaRefusals) {
  std::vector<obj_rec> unshown(2);
  unshown[0].typ = QE_FIRSTOBJECT;
  EXPECT_EQ(select_window_area(nullptr, 1), -1);
  EXPECT_EQ(select_window_area(reinterpret_cast<obj_rec*>(intptr_t(12)), 1), -1);
  EXPECT_EQ(select_window_area(&unshown[1], 1), -1);
  testing::internal::CaptureStderr();
  mem_inject_failures(1);
  EXPECT_EQ(select_window_area(&tree_[1], 1), -1);
  mem_inject_failures(0);
  testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace qe
