// Rows, columns and the rows under a point of text lists.
#include <algorithm>

#include "library/core/heap.h"
#include "server/objects/geometry_queries.h"
#include "server/objects/lists/list_common.h"
#include "server/objects/object_fonts.h"
#include "server/objects/set_handlers.h"
#include "server/text/font_cache.h"
#include "server/text/lists/list_model.h"
#include "server/win32/text_metrics.h"

namespace qe {

namespace {

int32_t line_height(const obj_rec* o) { return std::max(obj_line_height(o), 1); }

}  // namespace

int32_t& list_text_indent() {
  static int32_t indent = 1;
  return indent;
}

// The current font is kept.
int32_t list_x_width(const obj_rec* o) {
  const FontState before = font_state();
  (void)select_obj_font(o, -1, -1);
  const int32_t w = text_width(u"x");
  restore_font_state(before);
  return std::max(w, 1);
}

namespace {

// Proportional columns: percentages of the work width.
int32_t proportional_x(const list_rec& l, int32_t w, int32_t n, int32_t* width) {
  int64_t sum = 0;
  for (int32_t i = 0; i < n; ++i) sum += std::max(l.tabs[i], 0);
  int64_t x = sum * w / 100;
  int64_t end = l.tabs[n] < 0 ? 0 : (sum + l.tabs[n]) * w / 100;
  if (client_version() < kPixelColumnsVersion) {
    x = std::min<int64_t>(x, w);
    end = std::min<int64_t>(end, w);
  }
  *width = int32_t(end ? end - x : w - x);
  return int32_t(x);
}

int32_t pixel_x(const obj_rec* o, const list_rec& l, int32_t w, int32_t n, int32_t* width) {
  const int32_t padding = std::max(l.cell_padding, 0);
  int64_t x = 0;
  for (int32_t i = 0; i < n; ++i)
    if (l.tabs[i] > 0) x += padding + l.tabs[i];
  const int32_t own = l.tabs[n];
  int64_t wd = own > 0 ? padding + own : own == 0 ? 0 : w - x;
  if (own > 0 && o->zoom > 10000 && !(o->attr & 0x80)) {
    const int64_t zx = x * o->zoom / 10000;
    wd = (x + wd) * o->zoom / 10000 - zx;
    x = zx;
  }
  *width = int32_t(wd);
  return int32_t(x);
}

}  // namespace

int32_t list_visible_rows(const obj_rec* object, const QeRect& area, bool count_partial) {
  const int32_t lh = line_height(object), h = std::max(area.h, 0);
  int32_t rows = h / lh;
  if (count_partial && h % lh && object->event_mode != 3) ++rows;
  return rows;
}

int32_t list_max_top_line(obj_rec* object, const QeRect& area) {
  const list_rec* l = text_list_of(object);
  if (!l) return 0;
  const int32_t top = l->line_count - list_visible_rows(object, area, object->event_mode != 3);
  object->v_length = top;
  return top;
}

int32_t list_column_x(const obj_rec* object, const QeRect& area, int32_t n, int32_t* width) {
  int32_t scratch = 0;
  if (!width) width = &scratch;
  *width = 0;
  const list_rec* l = text_list_of(object);
  if (!l || !l->tabs || n < 0 || n >= l->tab_count) return -1;
  if (object->handle & kHandleProportionalCols) return proportional_x(*l, area.w, n, width);
  return pixel_x(object, *l, area.w, n, width);
}

list_column* list_column_layout(const obj_rec* object, const QeRect& area) {
  const list_rec* l = text_list_of(object);
  if (!l || !l->tabs || l->tab_count <= 0) return nullptr;
  const long size = long(l->tab_count + 1) * long(sizeof(list_column));
  auto* cols = static_cast<list_column*>(qe_calloc(l->tab_count + 1, sizeof(list_column)));
  if (!cols) {
    note_no_memory(size);
    return nullptr;
  }
  const int32_t padding = std::max(l->cell_padding, 0), cw = list_x_width(object);
  for (int32_t i = 0; i < l->tab_count; ++i) {
    list_column& c = cols[i];
    c.x = list_column_x(object, area, i, &c.width);
    c.text_x = c.x + (padding ? padding / 2 : 0);
    c.text_width = std::max(c.width - padding, 0);
    c.max_chars = std::max((c.width - 4) / cw, 0);
  }
  return cols;
}

int32_t list_row_at(const QeRect& area, int32_t line_count, int32_t first_line, const obj_rec* object,
                    QeRect* cell, int32_t px, int32_t py) {
  if (cell) *cell = {-1, -1, -1, -1};
  const int32_t top = area.y + area.h - 1, lh = line_height(object);
  if (px < area.x || px >= area.x + area.w || py < area.y || py > top) return -1;
  const int32_t row = (top - py) / lh, line = row + first_line;
  if (line < 0 || line >= line_count) return -1;
  if (cell) *cell = {area.x, top - (row + 1) * lh + 1, area.w, lh};
  return line;
}

}  // namespace qe
