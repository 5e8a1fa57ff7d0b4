// Pointer presses on a text list: the frame's answer, column borders, the
// caption, rows pressed and released on, and scrolling by arrows and pages.
#include <algorithm>
#include <cstdlib>

#include "library/core/heap.h"
#include "library/core/signals.h"
#include "server/core/main_loop.h"
#include "server/core/pointer_hit.h"
#include "server/core/pointer_input.h"
#include "server/core/poll_input.h"
#include "server/core/standin_stack_paths.h"
#include "server/forms/activation.h"
#include "server/forms/drag_image.h"
#include "server/forms/frame_events.h"
#include "server/forms/icon_list_drop.h"
#include "server/forms/move_box.h"
#include "server/forms/press_wait.h"
#include "server/forms/view_scroll.h"
#include "server/objects/geometry_queries.h"
#include "server/objects/object.h"
#include "server/text/edit/edit_fields.h"
#include "server/render/object_redraw.h"
#include "server/text/lists/list_draw.h"
#include "server/text/lists/list_events.h"
#include "server/text/lists/list_events_detail.h"
#include "server/text/lists/list_keys.h"
#include "server/text/lists/list_model.h"
#include "server/text/lists/tree_views.h"
#include "server/win32/cursors.h"

namespace qe {
namespace {

constexpr uint32_t kHandleEditable = 0x1, kHandleClearsMarks = 0x40, kHandleFocus = 0x400;
constexpr uint32_t kHandleResizable = 0x1000, kHandleCaption = 0x2000, kHandleRowDrag = 0x80000;
constexpr uint32_t kDoubleClickBit = 0x80000000u;
constexpr int32_t kFirstRepeatMs = 400;
constexpr int32_t kZoneRestMs = 150, kZoneStepMs = 64, kStill = 4;
constexpr int32_t kPointerFormDefault = 0, kPointerFormDrag = 20;
constexpr int32_t kTreeListMode = 0x100;

bool left_down() { return pointer_button_word() & kButtonLeft; }

// One pass of the pointer while a button is held; false once none is.
bool pointer_held(int32_t* px, int32_t* py) {
  const int32_t before_x = *px, before_y = *py;
  const int32_t held = read_pointer_pos(px, py);
  if (held && *px == before_x && *py == before_y) wait_for_event(-2);
  return held != 0;
}

}  // namespace

uint64_t& scroll_tick_waits() {
  static uint64_t n = 0;
  return n;
}

uint32_t wait_scroll_tick(bool repeating, uint32_t last) {
  if (repeating) {
    while (qe_get_ticks() - last <= 24) {
      ++scroll_tick_waits();
      // Short waits that serve no client: a request now could change the list under us.
      for (const uint32_t start = qe_get_ticks(); qe_get_ticks() - start < 20;) wait_for_event(-2);
    }
  }
  return qe_get_ticks();
}

void ListCall::pointer_loop(int32_t x, int32_t y) {
  int32_t px = x, py = y, v = o->v_pos, h = o->h_pos;
  const int32_t code =
      number < 0 ? kEventWindowInside : FrameEventProc(&areas, o, o->v_length, &v, o->h_length, &h, &px, &py, 0, 0);
  if (!alive()) return;
  if (code == kEventVSliderDragged || code == kEventHSliderDragged) {
    (void)ScrollWindow(0, nullptr, o, v, h);
    scrolled = true;
    return;
  }
  if (code == kEventWindowInside) {
    if (zone_scroll(&px, &py)) return;
    (void)work_area_press(px, py);
    return;
  }
  if (code == kEventVSlider || code == kEventHSlider) {
    // The frame moved the positions a page; the current line goes along.
    const int32_t moved = v - o->v_pos;
    l->current = std::clamp(l->current + moved, 0, std::max(0, l->line_count - 1));
    (void)ScrollWindow(0, nullptr, o, v, h);
    scrolled = true;
    return;
  }
  if (code >= kEventWindowDown && code <= kEventWindowLeft) {
    (void)scroll_press(code);
    return;
  }
  result = code;
}

bool ListCall::scroll_press(int32_t code) {
  if (o->event_mode == 0 && (o->handle & kHandleReports)) result = -number;
  const int32_t dv = code == kEventWindowUp ? -1 : code == kEventWindowDown ? 1 : 0;
  const int32_t dh = code == kEventWindowLeft ? -1 : code == kEventWindowRight ? 1 : 0;
  ListPressTracking& t = list_press_tracking();
  for (bool repeating = false;; repeating = true) {
    t.scroll_tick = wait_scroll_tick(repeating, t.scroll_tick);
    (void)ScrollWindow(0, nullptr, o, o->v_pos + dv, o->h_pos + dh);
    scrolled = true;
    if (!alive()) return true;
    int32_t px = pointer_position().x, py = pointer_position().y;
    obj_rec* again = o;
    const int32_t held = repeating ? read_pointer_pos(&px, &py)
                                   : wait_while_pressed(kFirstRepeatMs, &px, &py, &again, nullptr);
    if (!held || !alive()) return true;
  }
}

// The scroll code of the auto-scroll zone at screen y: the top and bottom
// rows of the work area while lines lie beyond them; 0 elsewhere.
int32_t ListCall::scroll_zone(int32_t y) const {
  const int32_t zone = std::max(obj_line_height(o), 1);
  if (y >= screen.y + screen.h - zone && y < screen.y + screen.h && l->current >= 1 && o->v_pos > 0)
    return kEventWindowUp;
  if (y >= screen.y && y < screen.y + zone && o->v_pos + rows < l->line_count) return kEventWindowDown;
  return 0;
}

// A press held in a zone for a while scrolls the list a line at a time
// until the pointer leaves it; true when the press ended there.
bool ListCall::zone_scroll(int32_t* x, int32_t* y) {
  const int32_t mode = o->event_mode;
  if ((mode != 1 && mode != 2) || (o->handle & kHandleRowDrag) || !left_down() || !scroll_zone(*y)) return false;
  // A click or a drag is no scroll: the press must rest where it is first.
  int32_t px = *x, py = *y;
  for (int32_t waited = 0; waited < kZoneRestMs; waited += kZoneStepMs) {
    for (const uint32_t start = qe_get_ticks(); qe_get_ticks() - start < uint32_t(kZoneStepMs);) {
      if (!pointer_held(&px, &py) || !alive()) return false;
      if (std::abs(px - *x) > kStill || std::abs(py - *y) > kStill) return false;
    }
  }
  *x = px, *y = py;
  ListPressTracking& t = list_press_tracking();
  for (bool repeating = false;; repeating = true) {
    const int32_t code = scroll_zone(*y);
    if (!code) return false;  // left the zone: the press goes on from here
    t.scroll_tick = wait_scroll_tick(repeating, t.scroll_tick);
    const int32_t step = code == kEventWindowUp ? -1 : 1;
    // The current line rides on the edge row, where the list keeps it in view.
    const int32_t edge = step < 0 ? o->v_pos - 1 : o->v_pos + rows;
    l->current = std::clamp(edge, 0, std::max(0, l->line_count - 1));
    (void)ScrollWindow(0, nullptr, o, o->v_pos + step, o->h_pos);
    scrolled = true;
    if (!alive()) return true;
    if (!pointer_held(x, y) || !alive()) return true;
  }
}

bool ListCall::work_area_press(int32_t x, int32_t y) {
  if (!(o->handle & kHandleEditable) && !tree_head(o)->event_mode) return true;
  o->handle |= kHandleFocus;
  if ((o->handle & kHandleResizable) || list_press_tracking().row_drag) {
    // The border under the press: callers that wait for a drag hand us the
    // press point after the pointer has moved on.
    const PointerPosition now = pointer_position();
    pointer_position() = {x, y};
    const int32_t border = list_column_border_at(&areas, o);
    pointer_position() = now;
    if (border > 0) return resize_column(border - 1);
  }
  if ((o->handle & kHandleCaption) && caption_press(x, y)) return true;
  if (o->event_mode == 3 && (o->handle & kHandleRowDrag) && l->tab_count > 1) return table_row_drag(x, y);
  return row_press(x, y);
}

// The column's border follows the pointer while the button is held.
bool ListCall::resize_column(int32_t c) {
  if (!layout || c >= l->tab_count) return true;
  const int32_t shift = (o->elements & 0x800) ? o->h_pos * list_x_width(o) : 0;
  const int32_t start = screen.x + layout[c].x - shift;
  const bool proportional = o->handle & kHandleProportionalCols;
  const int32_t old_width = l->tabs[c];
  int32_t px = pointer_position().x, py = pointer_position().y;
  for (bool held = true; held;) {
    held = pointer_held(&px, &py);
    const int32_t at = std::clamp(px, start, screen.x + screen.w);
    int32_t width = at - start;
    if (proportional) {
      width = screen.w > 0 ? (width * 100 - 100) / screen.w : 0;
    } else {
      width -= l->cell_padding;
      if (o->zoom > 1000) width = int32_t(int64_t(width) * 10000 / o->zoom);
    }
    width = std::max(width, 0);
    if (width != l->tabs[c]) {
      l->tabs[c] = width;
      (void)redraw_obj(o);
      if (!alive()) return true;
    }
  }
  (void)set_cursor_form(kPointerFormDefault);
  if (l->tabs[c] != old_width) {
    post(kListTabConfiguration, pointer_state().button_code, -1, 0);
    // Callers that move objects must not take the drag as their own.
    result = kListTabConfiguration;
  }
  return true;
}

// A press on the caption: a table's header cell or the caption as a button.
bool ListCall::caption_press(int32_t x, int32_t y) {
  const QeRect& c = areas.rect[kAreaCaption];
  const bool on_caption = c.w > 0 && c.h > 0 && x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
  if (!on_caption) return false;
  const int32_t column = l->tab_count > 1 ? draw_list_header(o, area, x, y) : 0;
  if (!alive() || column < 0) return true;
  const int32_t reported_column = l->index_map && column < l->tab_count ? l->index_map[column] : column;
  (void)post_task_event(-1, tree, kListCaptionEvent, pointer_state().button_code, -1, -1, -1, number, -1,
                        reported_column, -1);
  queued = true;
  return true;
}

bool ListCall::row_press(int32_t x, int32_t y) {
  const int32_t mode = o->event_mode;
  const int32_t before = l->current;
  if (mode == 2 && left_down() && !(o->handle & kHandleRowDrag)) {
    if (list_pointer_select(o, screen, layout, rows, x, y) < 0 || !alive()) return true;
    const EventPosition& p = event_position();
    if (p.y1 != p.y2) {
      post(kListRangeEvent, pointer_state().button_code, reported(l->current), 0);
    } else {
      bitset_put(o, l->current, 1);
      (void)list_redraw_line(o, area, l->current, rows, kRowSelected);
    }
    return true;
  }
  if (mode == 3 && pointer_mode() != kPointerThird) {
    const int32_t button = pointer_state().button_code;
    // A press that stays put may be the first of a double click; one that
    // moves selects characters below.
    int32_t px = x, py = y;
    const bool twice = pointer_mode() != kPointerTouch && wait_pointer_release(&px, &py, 0) != 0;
    if (!alive()) return true;
    const bool pressed = list_pointer_select(o, screen, layout, rows, x, y) >= 0;
    if (!alive()) return true;
    // The range starts again at the pressed point; the line goes out with the double-click word.
    const int32_t word = twice ? int32_t(uint32_t(l->current) | kDoubleClickBit) : 0;
    if (twice) event_position().doubleclick = word, event_position().line = reported(l->current);
    // A tap that selected nothing in an editable list asks for the soft keyboard.
    const EventPosition& p = event_position();
    if (l->tab_count < 2 && p.y1 == p.y2 && p.x1 == p.x2 && soft_keyboard_wanted()) {
      start_soft_keyboard(o);
      return true;
    }
    // A pressed row is reported with the button that pressed it: the waits have read other input since.
    if (pressed && (o->handle & kHandleReports)) post(number, button, reported(l->current), word);
    return true;
  }
  // The row's event goes out with the button that pressed it (a right
  // press opens a client's popup): the waits below read other input.
  struct KeepButton {
    int32_t button;
    ~KeepButton() {
      if (button) pointer_state().last_code = button;
    }
  } const keep{pointer_state().button_code};
  int32_t px = x, py = y;
  const int32_t line = list_track_press(layout, px, py, rows, o, screen);
  if (!alive()) return true;
  if (line < 0) {
    if (list_row_at(screen, l->line_count, o->v_pos, o, nullptr, x, y) < 0) empty_press = true;
    return true;
  }
  if ((o->handle & kHandleRowDrag) && left_down()) {
    row_drag(line);
    return true;
  }
  // A press that stayed put may be the first of a double click.
  const int32_t still = pointer_mode() == kPointerTouch ? obj_line_height(o) : 4;
  int32_t twice = 0;
  if (pointer_mode() != kPointerThird && std::abs(pointer_position().x - x) <= still &&
      std::abs(pointer_position().y - y) <= still) {
    twice = wait_pointer_release(&px, &py, 0);
    if (!alive()) return true;
  }
  if (twice) {
    event_position().doubleclick = int32_t(uint32_t(line) | kDoubleClickBit);
    event_position().line = reported(line);
    if (line > 0 && (l->tree_view || (l->mode & kTreeListMode))) (void)list_toggle_node(o, area, layout, line, -1);
    if (!alive()) return true;
    result = number;
  }
  if ((o->handle & kHandleClearsMarks) || twice) list_clear_marks(o, area, o->v_pos, line);
  l->current = line;
  if (before != line && before >= 0) (void)list_redraw_line(o, area, before, rows, 0);
  (void)list_redraw_line(o, area, line, rows, kRowSelected);
  return true;
}

// A press on the first cell of a row of an editable table drags the row;
// presses elsewhere edit as usual.
bool ListCall::table_row_drag(int32_t x, int32_t y) {
  int32_t line = -1, column = -1;
  (void)list_hit_test(layout, x, y, &line, &column, o, screen);
  const bool handle_row = column == 0 && line >= 0 && line < l->line_count && list_cell_focusable(o, 0, line) &&
                          !list_cell_is_edited(o, 0, line);
  if (!handle_row) return row_press(x, y);
  l->current = line, l->cur_col = 0;
  // The rest of the press is that of a single-selection list.
  const uint8_t mode = o->event_mode;
  o->event_mode = 1;
  (void)row_press(x, y);
  if (alive()) o->event_mode = mode;
  return true;
}

// The pressed rows follow the pointer as a drag image; where they land
// fills the drop registers the list's event goes out with.
void ListCall::row_drag(int32_t line) {
  int32_t first = line;
  const int32_t count = count_selected_items(o, line, &first);
  if (o->event_mode == 2 && !list_line_selected(o, line)) {
    list_clear_marks(o, area, o->v_pos, line);
    bitset_put(o, line, 1);
    (void)list_redraw_line(o, area, line, rows, kRowSelected);
  }
  ListPressTracking& t = list_press_tracking();
  t.row_drag = true;
  (void)set_cursor_form(kPointerFormDrag);
  const char16_t* text = list_get_line(o, first >= 0 ? first : line);
  create_drag_image(32, count, nullptr, text ? text : u"");
  const PointerPosition at = pointer_position();
  int32_t px = 0, py = 0;
  const bool dropped = move_box(at.x - 16, at.y - 16, 32, 32, 0, 0, 0, 0, &px, &py, o, nullptr, 0) == 1;
  clear_drag_image();
  if (!alive()) return;
  if (dropped) icon_list_drop_destination(pointer_position().x, pointer_position().y, activation_running());
  event_position().line = reported(first >= 0 ? first : line);
  result = number;  // the window stack posts it with the destination
  if (o->event_mode == 2) (void)TextListEventProc(o, 257);
}

}  // namespace qe
