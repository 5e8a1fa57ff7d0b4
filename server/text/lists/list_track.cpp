// Following the pointer over a list while a button is held: a row pressed
// and released on, and the rubber band that selects a range.
#include <algorithm>
#include <cstdlib>

#include "server/core/main_loop.h"
#include "server/core/pointer_input.h"
#include "server/forms/view_scroll.h"
#include "server/objects/geometry_queries.h"
#include "server/objects/object.h"
#include "server/text/lists/list_draw.h"
#include "server/text/lists/list_draw_detail.h"
#include "server/text/lists/list_events.h"
#include "server/text/lists/list_model.h"

namespace qe {
namespace {

constexpr uint32_t kHandleColumns = 0x2, kHandleRowDrag = 0x80000;
constexpr int32_t kPlain = 1, kShift = 2;
constexpr uint32_t kForceShift = 2u << 24;
constexpr int32_t kDragSlack = 4;

bool held(int32_t* px, int32_t* py) {
  const int32_t bx = *px, by = *py;
  const int32_t down = read_pointer_pos(px, py);
  if (down && *px == bx && *py == by) wait_for_event(-2);
  return down != 0;
}

bool marked(const list_rec* l, int32_t line) {
  return l->marks && line >= 0 && line < l->line_count && (l->marks[line >> 3] >> (line & 7) & 1);
}

int32_t row_state(obj_rec* o, int32_t line) { return list_line_selected(o, line) ? kRowSelected : 0; }

// Scrolls one line when the pointer left the work area above or below.
bool scroll_past_edge(obj_rec* o, const list_rec* l, const QeRect& area, int32_t py, int32_t rows) {
  if (o->handle & kHandleRowDrag) return false;
  if (py >= area.y + area.h && o->v_pos > 0) return ScrollWindow(0, nullptr, o, o->v_pos - 1, o->h_pos), true;
  if (py < area.y && o->v_pos + rows < l->line_count) return ScrollWindow(0, nullptr, o, o->v_pos + 1, o->h_pos), true;
  return false;
}

}  // namespace

int32_t list_track_press(const list_column* layout, int32_t px, int32_t py, int32_t rows, obj_rec* o,
                         const QeRect& area) {
  list_rec* l = text_list_of(o);
  if (!l) return -1;
  if (o->event_mode == 3 && layout) return l->current;
  const int32_t tree = tree_head(o)->name, number = o->name;
  const QeRect window_area = list_work_area(o);
  QeRect cell;
  const int32_t first = list_row_at(area, l->line_count, o->v_pos, o, &cell, px, py);
  if (first < 0) return -1;
  const bool right = pointer_button_word() & kButtonRight;
  if (o->event_mode == 2 && right && !marked(l, first)) {
    list_clear_marks(o, window_area, o->v_pos, first);
    bitset_put(o, first, 1);
    l->current = first;
  } else if (get_select_modifier() == kPlain && !marked(l, first)) {
    list_clear_marks(o, window_area, o->v_pos, first);
  }
  int32_t row = first;
  (void)list_redraw_line(o, window_area, row, rows, row_state(o, row) | kRowPressed);
  const int32_t start_x = px, start_y = py;
  while (held(&px, &py)) {
    if (!(o = find_obj(tree, number)) || !(l = text_list_of(o))) return -1;
    // Rows that can be dragged leave with the button still down: the caller drags them.
    if ((o->handle & kHandleRowDrag) && (std::abs(px - start_x) > kDragSlack || std::abs(py - start_y) > kDragSlack)) {
      (void)list_redraw_line(o, window_area, row, rows, row_state(o, row));
      return first;
    }
    const bool scrolled = scroll_past_edge(o, l, area, py, rows);
    int32_t now = list_row_at(area, l->line_count, o->v_pos, o, nullptr, px, std::clamp(py, area.y, area.y + area.h - 1));
    if (scrolled) now = py >= area.y + area.h ? o->v_pos : std::min(o->v_pos + rows - 1, l->line_count - 1);
    if (now == row || now < 0) continue;
    (void)list_redraw_line(o, window_area, row, rows, row_state(o, row));
    row = now;
    (void)list_redraw_line(o, window_area, row, rows, row_state(o, row) | kRowPressed);
    if (number < 0) {
      l->current = row;
      return row;
    }
  }
  if (!(o = find_obj(tree, number)) || !(l = text_list_of(o))) return -1;
  const int32_t released = list_row_at(area, l->line_count, o->v_pos, o, nullptr, px, py);
  const bool off = released != row || ((o->handle & kHandleRowDrag) && released != first);
  if (off) {
    (void)list_redraw_line(o, window_area, row, rows, row_state(o, row));
    return -1;
  }
  const int32_t modifier = get_select_modifier();
  if (o->event_mode == 1) list_clear_marks(o, window_area, o->v_pos, -1);
  if (o->event_mode == 2 && modifier == kPlain) list_clear_marks(o, window_area, o->v_pos, row);
  if (o->event_mode == 2 && modifier == kShift) {
    const ListSnapshot& s = list_drag_snapshot();
    const int32_t anchor = s.list == o ? list_press_tracking().anchor_line : l->current;
    (void)list_select_range(o, window_area, row, 0, kForceShift | 1, rows, std::max(anchor, 0), 0);
    list_press_tracking().shift_extension = true;
  } else if (l->marks) {
    bitset_put(o, row, o->event_mode == 1 ? 1 : -1);
  }
  (void)list_redraw_line(o, window_area, row, rows, row_state(o, row));
  int32_t column = -1;
  if (o->event_mode == 2 || (o->handle & kHandleColumns)) (void)list_column_at(o, layout, row, px - area.x, &column);
  EventPosition& p = event_position();
  p.y1 = p.y2 = list_reported_line(l, row);
  p.x1 = p.x2 = column;
  return row;
}

int32_t list_pointer_select(obj_rec* o, const QeRect& area, const list_column* layout, int32_t rows, int32_t px,
                            int32_t py) {
  list_rec* l = text_list_of(o);
  if (!l || l->line_count == 0) return -1;
  const int32_t tree = tree_head(o)->name, number = o->name;
  const QeRect window_area = list_work_area(o);
  const int32_t dx = area.x - window_area.x, dy = area.y - window_area.y;
  if (o->event_mode == 2 && get_select_modifier() == kPlain && (pointer_button_word() & kButtonLeft))
    list_clear_marks(o, window_area, o->v_pos, event_position().line);
  int32_t line = -1, column = -1;
  (void)list_hit_test(layout, px, py, &line, &column, o, area);
  line = std::clamp(line, 0, l->line_count - 1);
  if (o->event_mode == 3 && l->tab_count > 1 && column < 0) {
    event_position().x1 = event_position().x2 = -1;
    return -1;
  }
  if (o->event_mode == 2) list_take_snapshot(o);
  l->current = line;
  l->cur_col = std::max(column, 0);
  const int32_t anchor_line = line, anchor_col = l->cur_col;
  ListPressTracking& t = list_press_tracking();
  t.mouse_drag = true;
  QeRect band{px - dx, py - dy, 0, 0};
  draw_drag_outline(o, band, band, window_area, kOutlineFirst);
  int32_t last_line = line, last_col = l->cur_col;
  bool repeating = false;
  while (held(&px, &py)) {
    if (!(o = find_obj(tree, number)) || !(l = text_list_of(o))) {
      t.mouse_drag = false;
      return -1;
    }
    const int32_t y = std::clamp(py, area.y, area.y + area.h - 1);
    const QeRect before = band;
    band.w = px - dx - band.x, band.h = y - dy - band.y;
    draw_drag_outline(o, before, band, window_area, kOutlineMove);
    (void)list_hit_test(layout, px, y, &last_line, &last_col, o, area);
    last_line = std::clamp(last_line, 0, l->line_count - 1);
    const int32_t edge = list_select_range(o, window_area, last_line, last_col, 1, rows, anchor_line, anchor_col);
    if (edge == -13 || edge == -14) {
      const bool below = py < area.y, above = py >= area.y + area.h;
      if ((edge == -14 && below) || (edge == -13 && above && o->v_pos > 0)) {
        t.scroll_tick = wait_scroll_tick(repeating, t.scroll_tick);
        repeating = true;
        // The band goes before the rows move and comes back after.
        draw_drag_outline(o, band, band, window_area, kOutlineRemove);
        (void)ScrollWindow(0, nullptr, o, o->v_pos + (edge == -14 ? 1 : -1), o->h_pos);
        if (!(o = find_obj(tree, number))) break;
        draw_drag_outline(o, band, band, window_area, kOutlineScrolled);
        continue;
      }
    }
    repeating = false;
  }
  if ((o = find_obj(tree, number))) draw_drag_outline(o, band, band, window_area, kOutlineRemove);
  t.mouse_drag = false;
  if (!o || !(l = text_list_of(o))) return -1;
  l->current = last_line;
  l->cur_col = std::max(last_col, 0);
  EventPosition& p = event_position();
  const int32_t first = std::min(anchor_line, last_line), end = std::max(anchor_line, last_line);
  p.y1 = list_reported_line(l, first), p.y2 = list_reported_line(l, end);
  p.x1 = first == anchor_line ? anchor_col : last_col;
  p.x2 = first == anchor_line ? last_col : anchor_col;
  return o->v_pos;
}

}  // namespace qe
