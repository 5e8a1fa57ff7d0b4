// An icon list in an open window of the memory display: its items, and its
// pixels read back through the screen.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "library/core/heap.h"
#include "server/core/memory.h"
#include "server/forms/gestures.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/objects/trees.h"
#include "server/render/draw2d.h"
#include "server/render/icons/icon_layout.h"
#include "server/render/icons/icon_lists.h"
#include "server/render/server_palette.h"
#include "server/text/lists/list_draw_detail.h"
#include "server/win32/screen_pixels.h"
#include "tests/server/forms/form_open_fixture.h"
#include "tests/server/window_paint.h"

namespace qe::test {

class IconListWindow : public FormOpen {
 protected:
  // The window at (100, 100), 300 x 240; the list 260 x 200 inside it.
  static constexpr int32_t kWinX = 100, kWinY = 100, kWinW = 300, kWinH = 240;
  static constexpr int32_t kBackground = 15, kText = 0, kMarker = 5;

  void SetUp() override {
    FormOpen::SetUp();
    for (int32_t& z : gesture_state().zoom_default) z = 0;  // layouts remember their zoom here
    tree_ = window_tree(kWinX, kWinY, kWinW, kWinH);
    number_ = text_number(tree_, 5);
    ASSERT_EQ(obj_insert(tree_, QE_I_BOX, 0, number_, nullptr, -1, -1), number_);
    obj_rec* o = list();
    ASSERT_TRUE(o && icon_list_of(o));
    o->x = o->design_rect[0] = 10;
    o->y = o->design_rect[1] = -225;
    o->width = o->design_rect[2] = 260;
    o->height = o->design_rect[3] = 200;
    o->design = 1;
    o->attr = 0;
    o->handle = 0;
    o->elements = 0;
    o->color = kBackground;
    o->font_fcolor = kText;
    o->event_mode = 0;
    o->refer_to_obj = -1;
    window_ = open(tree_);
    ASSERT_GT(window_, 0);
  }

 public:  // table cases reach these through the fixture
  obj_rec* list() { return find_obj(tree_, number_); }
  ltext_rec& rec() { return *icon_list_of(list()); }
  // n items labelled by `label` (null: none), image ids 0, no selection.
  void items(int32_t n, const char16_t* label = nullptr) {
    ltext_rec& t = rec();
    t.lines = static_cast<char16_t**>(qe_calloc(n, sizeof(char16_t*)));
    for (int32_t i = 0; label && i < n; ++i) t.lines[i] = mem_wcsdup(label);
    t.line_count = n;
    t.values = static_cast<int32_t*>(qe_calloc(n, sizeof(int32_t)));
    t.marks = static_cast<uint8_t*>(qe_calloc(n / 8 + 1, 1));
  }
  QeRect cell(int32_t i) { return icon_rect(rec().cell_rects, rec(), i); }
  QeRect image(int32_t i) { return icon_rect(rec().image_rects, rec(), i); }
  QeRect label(int32_t i) { return icon_rect(rec().label_rects, rec(), i); }
  QeRect area() { return list_work_area(list()); }
  // A grid rectangle in window coordinates, as the list shows it unscrolled.
  QeRect shown(const QeRect& r) {
    const QeRect a = area();
    return {a.x + r.x, a.y + a.h + r.y, r.w, r.h};
  }
  // Window point (x, y) (y up, 0 the top edge) as the screen shows it.
  uint32_t at(int32_t x, int32_t y) { return screen_rgb(kWinX + x, kWinY + kWinH + y); }
  static uint32_t rgb(int32_t colour) { return palette_rgb(colour); }
  void paint(const QeRect& r, int32_t colour = kMarker) { ASSERT_TRUE(paint_window_rect(head(tree_), r, colour)); }
  int32_t tree_ = -1, number_ = -1, window_ = 0;
};

}  // namespace qe::test
