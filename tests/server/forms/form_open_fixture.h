// A server in this process for opening forms: the object model with its task
// table, the display in memory, and helpers that make window trees, open
// them and read the screen.
#pragma once
#include <gtest/gtest.h>

#include "server/core/core_tables.h"
#include "server/core/event_queue.h"
#include "server/core/memory.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/objects/area_rec.h"
#include "server/forms/form_draw.h"
#include "server/forms/placement.h"
#include "server/forms/standin_form_open.h"
#include "server/forms/theme_styles.h"
#include "server/forms/window_records.h"
#include "server/render/server_palette.h"
#include "server/win32/display_open.h"
#include "tests/server/objects/object_fixture.h"

namespace qe::test {

class FormOpen : public ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    const char* argv[] = {"Sarvint9", "-ram", "-vga=800x600"};
    ASSERT_EQ(open_display(3, const_cast<char**>(argv)), 0);
    ASSERT_GE(make_rsc("forms"), 0);
    init_core_tables();
    for (int i = 0; i < kThemeStyles; ++i) {
      design_style& s = *theme_style(i);
      s = design_style{};
      s.word[1] = 3;    // border width
      s.word[32] = 18;  // caption height
    }
    form_open_calls().clear();
    window_stack().emplace_back();  // the bottom record, below every window
    placement_metrics() = PlacementMetrics{};
  }
  void TearDown() override {
    for (window_rec& w : window_stack()) free_window_members(&w);
    window_stack().clear();
    mem_inject_failures(0);
    exclusive_window() = 0;
    drawing_state().clip_limit_on = 0;
    if (screen_state().display) close_display();
    ObjectModel::TearDown();
  }

  // A window of w x h at (x, y) (server coordinates) with `texts` text
  // objects; its tree number.
  int32_t window_tree(int32_t x, int32_t y, int32_t w, int32_t h, int texts = 1) {
    const int32_t rsc = current_rsc();
    set_current_task(1);  // the resource's owner
    make_resource_current(rsc);
    const int32_t t = obj_insert(-1, QE_FIRSTOBJECT, 0, -1, nullptr, -1, -1);
    EXPECT_GE(t, 0);
    for (int k = 0; k < texts; ++k) EXPECT_EQ(obj_insert(t, QE_TEXT, 0, text_number(t, k), nullptr, -1, -1), text_number(t, k));
    obj_rec* head = find_obj(t, -1);
    if (!head) return -1;
    head->x = head->design_rect[0] = x;
    head->y = head->design_rect[1] = y;
    head->width = head->design_rect[2] = w;
    head->height = head->design_rect[3] = h;
    for (int k = 0; k < texts; ++k) {
      obj_rec* o = find_obj(t, text_number(t, k));
      if (!o) continue;
      o->x = o->design_rect[0] = 5;
      o->y = o->design_rect[1] = -20 - 10 * k;
      o->width = o->design_rect[2] = 30;
      o->height = o->design_rect[3] = 8;
    }
    return t;
  }
  // Object numbers are unique in a resource: tree t's texts are 100 t + k.
  static int32_t text_number(int32_t tree, int k) { return 100 * tree + k; }
  obj_rec* head(int32_t tree) { return find_obj(tree, -1); }
  int32_t open(int32_t tree, int32_t position = -1, int32_t flags = 0, int32_t task = 1) {
    // The trees live in task 1's resource; other tasks open them from there.
    const int32_t rsc = current_rsc();
    set_current_task(task);
    make_resource_current(rsc);
    return form_draw(tree, task, position, flags, -1);
  }
  window_rec* record(int32_t window) { return find_window_by_handle(window); }
  int32_t stack_index(int32_t window) {
    const window_rec* w = record(window);
    return w ? int32_t(w - window_stack().data()) : -1;
  }
};

}  // namespace qe::test
