// A text list in an open window of the memory display: its lines, columns
// and cell tables, and its pixels read back through the screen.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "library/core/heap.h"
#include "server/objects/geometry_queries.h"
#include "server/objects/lists/lists.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/render/draw2d.h"
#include "server/render/server_palette.h"
#include "server/text/lists/list_draw.h"
#include "server/text/lists/list_draw_detail.h"
#include "server/text/lists/list_model.h"
#include "server/win32/screen_pixels.h"
#include "tests/server/forms/form_open_fixture.h"
#include "tests/server/window_paint.h"

namespace qe::test {

class ListWindow : public FormOpen {
 protected:
  // The window at (100, 100), 300 x 240; the list 260 x 200 inside it.
  static constexpr int32_t kWinX = 100, kWinY = 100, kWinW = 300, kWinH = 240;
  static constexpr int32_t kBackground = 15, kText = 0;

  void SetUp() override {
    FormOpen::SetUp();
    tree_ = window_tree(kWinX, kWinY, kWinW, kWinH);
    number_ = text_number(tree_, 5);
    ASSERT_EQ(obj_insert(tree_, QE_L_BOX, 0, number_, nullptr, -1, -1), number_);
    obj_rec* o = list();
    ASSERT_TRUE(o);
    o->x = o->design_rect[0] = 10;
    o->y = o->design_rect[1] = -225;
    o->width = o->design_rect[2] = 260;
    o->height = o->design_rect[3] = 200;
    o->design = 1;
    o->attr = 0;
    o->elements = 0;
    o->color = kBackground;
    o->font_fcolor = kText;
    o->active_color = 4;  // the focused selection
    o->ext_data[2] = o->ext_data[6] = 0xFF;
    o->event_mode = 0;
    o->refer_to_obj = -1;
    window_ = open(tree_);
    ASSERT_GT(window_, 0);
  }
  obj_rec* list() { return find_obj(tree_, number_); }
  list_rec& rec() { return rsc().lists[list()->structur]; }
  void fill(const std::vector<const char16_t*>& lines) {
    ListSource src;
    src.array = lines.data();
    src.count = int32_t(lines.size());
    ASSERT_EQ(set_list(list(), src, 0, {}, 0), 0);
  }
  // Column widths in pixels, and formats of the first row.
  void columns(std::vector<int32_t> widths, std::vector<int32_t> formats = {}) {
    list_rec& l = rec();
    checked_free(l.tabs);
    l.tabs = static_cast<int32_t*>(qe_calloc(int32_t(widths.size()), sizeof(int32_t)));
    std::copy(widths.begin(), widths.end(), l.tabs);
    l.tab_count = int32_t(widths.size());
    if (formats.empty()) return;
    checked_free(l.cell_formats);
    l.cell_formats = static_cast<int32_t*>(qe_calloc(cell_rows(l) * l.tab_count, sizeof(int32_t)));
    std::copy(formats.begin(), formats.end(), l.cell_formats);
  }
  int32_t draw(int32_t mode = 0, int32_t first = -1, int32_t count = -1) {
    return draw_list_obj(list(), head(tree_), mode, first, count);
  }
  QeRect area() { return list_work_area(list()); }
  int32_t line_height() { return obj_line_height(list()); }
  // Window point (x, y) (y up, 0 the top edge) as the screen shows it.
  uint32_t at(int32_t x, int32_t y) { return screen_rgb(kWinX + x, kWinY + kWinH + y); }
  static uint32_t rgb(int32_t colour) { return palette_rgb(colour); }
  // Paints the window rectangle in a colour no list draws with.
  void paint(const QeRect& r, int32_t colour = kMarker) { ASSERT_TRUE(paint_window_rect(head(tree_), r, colour)); }
  // The rows of the work area whose left pixel lost the marker colour.
  std::vector<int32_t> repainted_rows() {
    std::vector<int32_t> rows;
    const QeRect a = area();
    for (int32_t row = 0; (row + 1) * line_height() <= a.h; ++row)
      if (at(a.x + 1, list_row_rect(a, row, line_height()).y + 1) != rgb(kMarker)) rows.push_back(row);
    return rows;
  }
  static constexpr int32_t kMarker = 5;
  int32_t tree_ = -1, number_ = -1, window_ = 0;
};

}  // namespace qe::test
