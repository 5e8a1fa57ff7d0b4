#include "server/text/lists/list_caret.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "server/core/memory.h"
#include "server/objects/geometry_queries.h"
#include "server/objects/object.h"
#include "server/objects/object_fonts.h"
#include "server/objects/text_setters.h"
#include "server/render/object_redraw.h"
#include "server/render/server_palette.h"
#include "server/text/caret.h"
#include "server/text/caret_draw.h"
#include "server/text/font_cache.h"
#include "server/text/lists/list_model.h"
#include "server/text/lists/list_draw.h"
#include "server/text/lists/list_events.h"
#include "server/text/text_output.h"

namespace qe {
namespace {

constexpr uint32_t kHandleFocus = 0x400;
constexpr int32_t kAttrFixedBars = 0x80;
constexpr int16_t kBarBits = 0xfc0;
constexpr int32_t kDarkMean = 50;
constexpr int kFlagDrawingOff = 58;

// Keeps drawing that a placement triggers from placing the caret again.
class PlacementGuard {
 public:
  PlacementGuard() : busy_(running) { running = true; }
  ~PlacementGuard() {
    if (!busy_) running = false;
  }
  bool busy() const { return busy_; }

 private:
  static inline bool running = false;
  bool busy_;
};

int32_t tab_width(const obj_rec* o) { return o->position > 1 ? o->position : text_tab_factor; }

// The display column of unit `units` of a line: TABs advance to tab stops,
// escapes and control codes take no column.
int32_t display_column(const char16_t* line, int32_t units, int32_t tabs) {
  int32_t column = 0;
  for (int32_t i = 0; line && i < units && line[i];) {
    const char16_t c = line[i];
    if (c == 0xFFFF) {
      i += 4;
      continue;
    }
    if (c == u'\t') column = tabs > 0 ? (column / tabs + 1) * tabs : column + 1;
    else if (c >= 32) ++column;
    ++i;
  }
  return column;
}

// Pixels from the line start to unit `units`, font escapes and tab stops included.
int32_t caret_offset(const char16_t* line, int32_t units, int32_t tabs) {
  const int32_t saved = text_tab_factor;
  text_tab_factor = tabs;
  const int32_t x = units > 0 ? measure_text(line, units, 1) : 0;
  text_tab_factor = saved;
  return x;
}

obj_rec* status_object(obj_rec* list, int32_t id) {
  obj_rec* head = id ? tree_head(list) : nullptr;
  for (obj_rec* o = head ? head + 1 : nullptr; o && o->typ != QE_END_OF_TREE; ++o)
    if (o->name == id) return o;
  return nullptr;
}

void show_status(obj_rec* list, const list_rec& l, int32_t column) {
  char16_t text[24];
  auto put = [&](int32_t id, long value) {
    obj_rec* o = status_object(list, id);
    if (!o) return;
    char digits[24];
    std::snprintf(digits, sizeof digits, "%ld", value);
    size_t i = 0;
    for (; digits[i]; ++i) text[i] = char16_t(digits[i]);
    text[i] = 0;
    (void)set_text(o, text);
  };
  put(l.line_status_obj, long(l.current) + 1);
  put(l.col_status_obj, long(column) + 1);
  if (obj_rec* o = status_object(list, l.mode_status_obj)) (void)set_text(o, l.insert_mode ? u"INS" : u"    ");
}

// A new horizontal position that shows caret column `col` in `cols` columns,
// in steps of `step`; the old one when it is shown already.
int32_t scrolled_column(int32_t h_pos, int32_t col, int32_t cols, int32_t step) {
  if (col < h_pos) return col / step * step;
  if (col >= h_pos + std::max(cols, 1)) return (col - std::max(cols, 1) + step) / step * step;
  return h_pos;
}

int32_t caret_colour(const obj_rec* o) {
  const int32_t ink = list_text_colour(o);
  const uint32_t e = palette_entry(ink);
  const int mean = (int(e >> 16 & 0xFF) + int(e >> 8 & 0xFF) + int(e & 0xFF)) / 3;
  if (mean >= kDarkMean) return ink;
  return list_background(o);
}

// Mode 3 plain lists: the caret block itself.
void place_block(const QeRect& area, obj_rec* o, list_rec& l, int32_t shown) {
  const char16_t* line = list_get_line(o, l.current);
  const FontState font = font_state();
  (void)select_obj_font(o, -1, -1);
  const int32_t xw = list_x_width(o), lh = std::max(obj_line_height(o), 1);
  const int32_t left = area.x + xw - xw * o->h_pos;
  const int32_t row = l.current - o->v_pos;
  const QeRect rect{left + caret_offset(line, l.cur_col, tab_width(o)), area.y + area.h - (row + 1) * lh,
                    l.insert_mode ? 2 : xw, half_height_caret ? lh / 2 + 2 : lh};
  CaretRecord& c = caret_record();
  const bool ours = c.shown_flag == &l.caret_shown;
  if (shown) {
    checked_free(c.line);
    c.line = mem_wcsdup(line ? line : u"");
    c.line_x = left, c.line_y = rect.y + lh;
    c.font_height = font_state().height, c.font_type = font_state().type;
  }
  restore_font_state(font);
  const int32_t colour = caret_colour(o);
  if (shown != l.caret_shown) {
    // A caret is taken off where it was drawn: the position may have moved since.
    const QeRect at = !shown && ours ? c.drawn_rect : rect;
    draw_caret(o, &at, colour, shown, &l.caret_shown);
    l.caret_shown = shown;
  }
  if (!shown) return;
  QeRect inside{};
  const bool in_area = intersect_rects(rect, area, &inside) && inside.w == rect.w && inside.h == rect.h;
  const bool focused = (o->handle & kHandleFocus) != 0;
  if (!in_area || !(focused || c.active)) return;
  if (c.active && !ours) (void)cursor_blink(nullptr, kCaretStop);
  (void)cursor_blink(o, kCaretStart, &rect, colour, &l.caret_shown);
}

}  // namespace

bool half_height_caret = false;

int32_t list_caret_scroll_step(const obj_rec* o) { return std::clamp(o->width / list_x_width(o) / 5, 1, 20); }

int32_t list_place_caret(const QeRect& area, obj_rec* o, const list_column* layout, int32_t state,
                         int32_t visible_rows, int32_t visible_cols) {
  list_rec* l = text_list_of(o);
  if (!l || l->line_count <= 0 || !l->lines) return 0;
  const int32_t mode = o->event_mode, shown = state & 1;
  const bool table = l->tab_count > 1;
  if (mode == 3 && l->cur_col == -1 && l->current == -1) return 1;
  // Placed once drawing is back, or once the drag ends.
  if (test_state_flag(kFlagDrawingOff) || list_press_tracking().mouse_drag) return 1;
  PlacementGuard guard;
  if (guard.busy()) return 1;
  const int32_t rows = std::max(visible_rows, 1);
  if (mode == 3 && (l->current < o->v_pos || l->current >= o->v_pos + rows || l->cur_col < 0)) {
    (void)cursor_blink(nullptr, kCaretStop);
    return 1;
  }
  l->current = std::clamp(l->current, 0, l->line_count - 1);
  if (mode == 1 && l->marks) {
    std::memset(l->marks, 0, size_t(l->line_count / 8 + 1));
    bitset_put(l->marks, l->current, shown);
  }
  if (!(o->attr & kAttrFixedBars)) {
    const int16_t bars = int16_t(o->elements & kBarBits);
    QeRect work = area;
    list_update_scroll(o, &work, layout, l->tab_count);
    if ((o->elements & kBarBits) != bars) return redraw_obj(o), 1;
  }
  // The current line stays in view (mode 3 keeps the last row free).
  const int32_t last_row = mode == 3 ? std::max(rows - 2, 0) : rows - 1;
  int32_t v_pos = o->v_pos;
  if (l->current < v_pos) v_pos = l->current;
  else if (l->current > v_pos + last_row) v_pos = l->current - last_row;
  l->cur_col = std::clamp(l->cur_col, 0, list_line_length(o, l->current));
  int32_t h_pos = o->h_pos;
  if (mode == 3 && !table) {
    const FontState font = font_state();
    (void)select_obj_font(o, -1, -1);
    const int32_t xw = list_x_width(o);
    const int32_t col = caret_offset(list_get_line(o, l->current), l->cur_col, tab_width(o)) / xw;
    restore_font_state(font);
    const int32_t step = list_caret_scroll_step(o);
    h_pos = scrolled_column(o->h_pos, col, visible_cols, step);
    if (h_pos > o->h_pos && o->h_length <= 0) {
      h_pos = step;
      o->h_length = int16_t(step);
      l->max_line_chars += step;
    }
    h_pos = std::min(h_pos, int32_t(INT16_MAX));
    o->h_length = int16_t(std::max<int32_t>(o->h_length, h_pos));
  }
  if (v_pos != o->v_pos || h_pos != o->h_pos) {
    o->v_pos = v_pos, o->h_pos = int16_t(h_pos);
    return redraw_obj(o), 1;
  }
  if (mode != 3 || table) {
    (void)list_redraw_line(o, area, l->current, rows, shown);
    if (!shown && (o->handle & kHandleFocus)) (void)cursor_blink(nullptr, kCaretStop);
    return 1;
  }
  place_block(area, o, *l, shown);
  if (shown) show_status(o, *l, display_column(list_get_line(o, l->current), l->cur_col, tab_width(o)));
  return 1;
}

}  // namespace qe
