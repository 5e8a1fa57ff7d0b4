// Range selection of text lists: line marks in multiple selection, the
// character range of plain lists otherwise.
#include <algorithm>
#include <utility>

#include "server/core/event_queue.h"
#include "server/text/lists/list_model.h"
#include "server/text/lists/list_draw.h"
#include "server/win32/keyboard.h"

namespace qe {

namespace {

bool bit(const uint8_t* marks, int32_t n) { return marks && n >= 0 && (marks[n >> 3] >> (n & 7) & 1); }

struct Modifier {
  int32_t kind, value;
};

Modifier modifier_of(uint32_t word) {
  const uint32_t forced = word >> 24 & 0x7f;
  if (forced == 1) return {1, 0};
  if (forced == 2) return {2, 1};
  return {get_select_modifier(), int32_t(word & 0x7fffffffu)};
}

bool visible(const obj_rec* o, int32_t line, int32_t rows) { return line >= o->v_pos && line < o->v_pos + rows; }

void select_lines(obj_rec* o, list_rec& l, const QeRect& area, int32_t first, int32_t last, Modifier m,
                  int32_t rows) {
  if (m.value) {
    EventPosition& p = event_position();
    p.x1 = p.x2 = 0;
    p.y1 = list_map_index(&l, first);
    p.y2 = list_map_index(&l, last);
  }
  const ListSnapshot& snap = list_drag_snapshot();
  const uint8_t* before = snap.list == o ? snap.marks.data() : nullptr;
  for (int32_t i = 0; i < l.line_count; ++i) {
    const bool was = bit(l.marks, i), inside = i >= first && i <= last;
    bool now = was;
    if (inside)
      now = m.kind == 1 || m.kind == 2 ? m.value != 0 : m.kind == 3 ? (first == last) == bit(before, i) : true;
    else if (m.kind == 3)
      now = bit(before, i);
    else if (m.kind == 1)
      now = false;
    if (now == was) continue;
    bitset_put(l.marks, i, now);
    if (visible(o, i, rows)) (void)list_redraw_line(o, area, i, rows, now);
  }
}

struct Range {
  int32_t start_line, start_col, end_line, end_col;
  bool holds(int32_t line) const { return start_line != end_line || start_col != end_col ? line >= start_line && line <= end_line : false; }
  bool ends_at(int32_t line) const { return line == start_line || line == end_line; }
  bool operator==(const Range&) const = default;
};

void select_characters(obj_rec* o, list_rec& l, const QeRect& area, int32_t line, int32_t column, uint32_t word,
                       int32_t rows, int32_t anchor_line, int32_t anchor_col, int32_t value) {
  if (!(word & 0x80000000u)) {
    const int32_t tab = o->position > 1 ? o->position : 8;
    column = text_column_to_index(list_get_line(o, line), column, -1, tab);
    anchor_col = text_column_to_index(list_get_line(o, anchor_line), anchor_col, -1, tab);
  }
  std::pair<int32_t, int32_t> a{anchor_line, anchor_col}, b{line, column};
  if (b < a) std::swap(a, b);
  const Range old{l.sel_start_line, l.sel_start_col, l.sel_end_line, l.sel_end_col};
  const Range now = value ? Range{a.first, a.second, b.first, b.second} : Range{0, 0, 0, 0};
  l.sel_start_line = now.start_line, l.sel_start_col = now.start_col;
  l.sel_end_line = now.end_line, l.sel_end_col = now.end_col;
  if (old == now) return;
  for (int32_t i = o->v_pos; i < std::min(l.line_count, o->v_pos + rows); ++i) {
    const bool changed = old.holds(i) != now.holds(i) || old.ends_at(i) || now.ends_at(i);
    if (changed) (void)list_redraw_line(o, area, i, rows, now.holds(i));
  }
}

}  // namespace

int32_t get_select_modifier() {
  // The key state is read until two reads in a row agree.
  constexpr int kReads = 10;
  int32_t last = -1, now = 1;
  for (int i = 0; i < kReads; ++i) {
    const bool shift = key_state(platform::vk::kShift) != 0, ctrl = key_state(platform::vk::kControl) != 0;
    now = shift ? 2 : ctrl ? 3 : 1;
    if (now == last) break;
    last = now;
  }
  return now;
}

ListSnapshot& list_drag_snapshot() {
  static ListSnapshot s;
  return s;
}

void list_take_snapshot(obj_rec* object) {
  ListSnapshot& s = list_drag_snapshot();
  s.list = object;
  s.marks.clear();
  if (const list_rec* l = text_list_of(object); l && l->marks)
    s.marks.assign(l->marks, l->marks + l->line_count / 8 + 1);
}

int32_t list_select_range(obj_rec* o, const QeRect& area, int32_t line, int32_t column, uint32_t word,
                          int32_t rows, int32_t anchor_line, int32_t anchor_col) {
  list_rec* l = text_list_of(o);
  if (!l || line < 0 || line >= l->line_count || anchor_line < 0 || anchor_line >= l->line_count) return -1;
  const Modifier m = modifier_of(word);
  if (o->event_mode == 2) {
    if (l->marks) select_lines(o, *l, area, std::min(line, anchor_line), std::max(line, anchor_line), m, rows);
  } else if (l->tabs == nullptr || l->tab_count < 2) {
    select_characters(o, *l, area, line, std::max(column, 0), word, rows, anchor_line, std::max(anchor_col, 0),
                      m.value);
  }
  if (line == o->v_pos) return -13;
  if (line >= o->v_pos + rows - 1 && line < l->line_count - 1) return -14;
  return 0;
}

void list_clear_marks(obj_rec* o, const QeRect& area, int32_t first_line, int32_t keep) {
  list_rec* l = text_list_of(o);
  if (!l || !l->marks) return;
  const int32_t rows = list_visible_rows(o, area, true);
  const bool redraw = o->event_mode == 2 || o->event_mode == 3;
  for (int32_t i = 0; i < l->line_count; ++i) {
    if (i == keep || !bit(l->marks, i)) continue;
    if (first_line != kRedrawOnly) bitset_put(l->marks, i, 0);
    if (redraw && visible(o, i, rows)) (void)list_redraw_line(o, area, i, rows, bit(l->marks, i));
  }
}

}  // namespace qe
