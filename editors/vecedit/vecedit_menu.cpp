// The canvas click of the main loop, the pointer without an event, and the
// context menu of the canvas.
#include <algorithm>
#include <cstring>
#include <vector>

#include "editors/vecedit/vecedit_canvas.h"
#include "editors/vecedit/vecedit_edit.h"
#include "editors/vecedit/vecedit_figures.h"
#include "editors/vecedit/vecedit_file.h"
#include "editors/vecedit/vecedit_group_edit.h"
#include "editors/vecedit/vecedit_menu.h"
#include "editors/vecedit/vecedit_ops.h"
#include "editors/vecedit/vecedit_panels.h"
#include "editors/vecedit/vecedit_send.h"
#include "editors/vecedit/vecedit_templates.h"
#include "editors/vecedit/vecedit_undo.h"
#include "editors/vecedit/vecedit_value_table.h"
#include "editors/vecedit/vecedit_window.h"
#include "library/Sarvint9.h"
#include "library/objects/object_desc.h"

namespace qe::vecedit {
namespace {

constexpr int kKeyEvent = -26, kClose = -8, kRest = -84, kEscape = 27, kReturn = 13;
constexpr int kUp = 0x148, kDown = 0x150;
constexpr int kTouchPress = 0x8000FB, kRightPress = 0x8000FC;
constexpr int kPositionPanel = 1, kTextPanel = 5;
constexpr int kChoiceTree = 23, kChoiceElement = 806, kChoiceSelection = 805;
constexpr int kCopyEntry = 211, kCutEntry = 210, kPasteEntry = 198, kDeleteEntry = 202, kPropertiesEntry = 201,
              kPositionEntry = 208, kValueTableEntry = 490;
constexpr int kSkipSelected = 1 << 19;
constexpr int kBuiltinGroupIcon = 0x801B, kBuiltinPointIcon = 0x801C;

int kind_at(const vecedit_state& s, int i) { return kind_of(s.elements[i]); }

bool group_selected(const vecedit_state& s, int i) { return (s.elements[i].code & 0x7f) == kMarkedGroup; }
bool figure_selected(const vecedit_state& s, int i) {
  if (i < 0 || i >= s.count) return false;
  const int start = kind_at(s, i) == kGroupStart ? i : figure_start(s, i);
  return kind_at(s, start) == kGroupStart ? group_selected(s, start) : vecedit_is_marked(s, start) != 0;
}

int count_lines(const vecedit_state& s, int start) {
  int n = 0;
  for (int i = start + 1, end = start + figure_length(s, start); i < end && i < s.count; ++i)
    n += kind_at(s, i) == kLine;
  return n;
}

void set_entry(const MenuEntryState& e, int object) {
  char16_t text[300] = {};
  int at = 0;
  if (e.icon) at = qe_make_text_iconW(reinterpret_cast<qe_wchar*>(text), 16, 0, e.icon);
  if (at < 0) at = 0;
  qe_get_textW(-2, e.text, reinterpret_cast<qe_wchar*>(text + at), 0);
  qe_set_text_unformatedW(kMenuTree, object, reinterpret_cast<const qe_wchar*>(text), 0);
  qe_set_handling(kMenuTree, object, QE_SELECTABLE, e.on ? 1 : 0);
}

}  // namespace

Qe_event& vecedit_current_event() {
  static Qe_event ev{};
  return ev;
}

int& loop_tool() {
  static int tool = 0;
  return tool;
}

bool& figure_created() {
  static bool created = false;
  return created;
}

ContextMenu configure_context_menu(vecedit_state& s, int x, int y) {
  ContextMenu m;
  m.hit = qe_vector_find(s.elements, 0, s.count, x, y, std::clamp(s.hit_tolerance, 0, 0x7fff) << 1);
  if (m.hit >= s.count) m.hit = -1;
  const int selected_before = count_selected_figures(s);
  if ((s.current == -1 && selected_before > 0) || (s.current >= 0 && !figure_selected(s, s.current)))
    vecedit_edit(s, 0x101, 0);
  const bool current_group = s.current >= 0 && s.current < s.count && kind_at(s, s.current) == kGroupStart;
  m.element_mode = m.hit >= 0 && !(current_group && m.hit == s.current);
  vecedit_enable_commands(s);
  const int n = count_selected_figures(s);
  const int start = s.current >= 0 && s.current < s.count ? (current_group ? s.current : figure_start(s, s.current)) : -1;
  const int kind = start >= 0 ? kind_at(s, start) : -1;
  MenuEntryState& a = m.entries[0];
  MenuEntryState& b = m.entries[1];
  MenuEntryState& c = m.entries[2];
  MenuEntryState& d = m.entries[3];
  if (kind == kPosPolyline || kind == kPosPolygon) {
    const bool closed = s.elements[start].p2 & kFigureOption;
    a = {closed ? 66 : 65, closed ? 88 : 87, true};
    const int cursor = vecedit_touched_cursor(nullptr, nullptr, nullptr, nullptr);
    const bool resizing = cursor >= kCursorVertical;
    d = {0, 0, true};
    if (resizing) {
      const int p = s.polygon_point;
      const int end = start + figure_length(s, start);
      if (p >= start && p < end && p < s.count && (kind_at(s, p) == kLine || p == start)) {
        const bool curve = s.elements[p].p2 & kCurve;
        b = {curve ? 64 : 63, curve ? 71 : 72, true};
      } else {
        b = {34, 61, true};
      }
      c = {count_lines(s, start) < 2 ? 0 : 33, kBuiltinPointIcon, true};
    } else {
      b = {34, 61, true};
      c = {33, kBuiltinPointIcon, false};
    }
  } else if (kind == kGroupStart) {
    a = n < 2 ? MenuEntryState{77, 41, true} : MenuEntryState{31, 40, true};
    b = {78, kBuiltinGroupIcon, true};
    // Inside the group, past the pass that finds the selected group itself.
    const int n_group = figure_length(s, s.current);
    const int found = n_group > 0 ? qe_vector_find(s.elements, s.current, n_group, x, y,
                                                   (std::clamp(s.hit_tolerance, 0, 0x7fff) << 1) | kSkipSelected)
                                  : -1;
    const int member = found >= 0 ? found + s.current : -1;
    const bool inside = member >= 0 && member != s.current;
    c = {79, kBuiltinGroupIcon, inside};
    if (inside) m.member = member;
    d = {76, 0, true};
  } else if (n < 2) {
    a = {65, 88, false};
    b = {34, 61, false};
    c = {64, 71, false};
    d = {0, 0, s.current >= 0};
  } else {
    a = {31, 40, true};
    b = {78, kBuiltinGroupIcon, false};
    c = {79, kBuiltinGroupIcon, false};
    d = {76, 0, true};
  }
  if (m.element_mode) d.text = 82;
  if (vecedit_editor_mode() == 2)
    for (MenuEntryState& e : m.entries) e.on = false;
  static constexpr int kObjects[] = {kEntryA, kEntryB, kEntryC, kEntryD};
  for (int i = 0; i < 4; ++i) set_entry(m.entries[i], kObjects[i]);
  return m;
}

namespace {

// The choice popup beside an entry: 806, 805, or 0 when left without choice.
int choose_target(int entry) {
  int ex = 0, ey = 0, ew = 0, eh = 0;
  qe_get_obj_size(kMenuTree, entry, &ex, &ey, &ew, &eh);
  Object menu{}, popup{};
  qe_get_obj_desc(kMenuTree, -1, &menu);
  if (qe_get_obj_desc(kChoiceTree, -1, &popup) >= 0) {
    int sw = 0, sh = 0;
    qe_get_screen_size(&sw, &sh);
    const int right = menu.x + menu.width;
    popup.x = right + popup.width <= sw ? right : std::max(menu.x - popup.width, 0);
    popup.y = menu.y + ey;
    qe_set_obj_desc(kChoiceTree, -1, &popup);
  }
  const int window = qe_form_draw(kChoiceTree);
  int highlighted = kChoiceElement, chosen = 0;
  for (;;) {
    const int e = qe_event();
    Qe_event ev{};
    qe_get_event_info(&ev);
    if (e == kChoiceElement || e == kChoiceSelection) {
      chosen = e;
      break;
    }
    if (e == kKeyEvent && (ev.button == kUp || ev.button == kDown)) {
      highlighted = highlighted == kChoiceElement ? kChoiceSelection : kChoiceElement;
      qe_set_state(kChoiceTree, kChoiceElement, 1, highlighted == kChoiceElement);
      qe_set_state(kChoiceTree, kChoiceSelection, 1, highlighted == kChoiceSelection);
      continue;
    }
    if (e == kKeyEvent && ev.button == kReturn) {
      chosen = highlighted;
      break;
    }
    if ((e == kKeyEvent && ev.button == kEscape) || e == kClose) {
      chosen = kClose;
      break;
    }
    if (e != kRest) break;
  }
  if (window > 0) qe_form_redraw(window);
  return chosen;
}

// After an Escape in the popup: wait while a button is held.
void wait_for_release() {
  for (;;) {
    int x = 0, y = 0, b1 = 0, b2 = 0, b3 = 0;
    vecedit_pointer_state(&x, &y, &b1, &b2, &b3);
    if (!(b1 || b2 || b3)) break;
    qe_tsleep(20);
  }
  qe_tsleep(50);
}

}  // namespace

void run_menu_entry(vecedit_state& s, const ContextMenu& m, int entry, int x, int y) {
  const MenuEntryState& b = m.entries[1];
  const MenuEntryState& c = m.entries[2];
  const MenuEntryState& a = m.entries[0];
  switch (entry) {
    case kCopyEntry: vecedit_copy(s); return;
    case kCutEntry:
      vecedit_copy(s);
      if (vecedit_delete_selected(s)) vecedit_send_elements(s, 0x100);
      return;
    case kPasteEntry: vecedit_paste(s, x, y); return;
    case kDeleteEntry:
      if (vecedit_delete_selected(s)) vecedit_send_elements(s, 0x100);
      return;
    case kPropertiesEntry: show_panel(s, -1, nullptr); return;
    case kPositionEntry: show_panel(s, kPositionPanel, nullptr); return;
    case kValueTableEntry:
      if (read_touched().point <= 0) s.polygon_point = -1;
      run_value_table_dialog(s, x, y);
      return;
    case kEntryB:
      if (b.text == 63 || b.text == 64) {
        vecedit_toggle_curve_point(s);
      } else if (b.text == 34) {
        vecedit_insert_point(s);
      } else if (b.text == 78) {
        if (m.element_mode) {
          const int outer = outermost_group(s, s.current);
          if (outer >= 0) s.current = outer;
          group_edit().index = -1;
        }
        edit_group_in_new_editor(s);
      }
      return;
    case kEntryC:
      if (c.text == 33) {
        remove_polygon_point(s);
      } else if (c.text == 79) {
        // The member under the pointer is selected, not the group: a marked
        // group answers every hit inside its box and hides its members.
        if (m.member >= 0) s.current = m.member;
        group_edit().on = true;
        group_edit().index = s.current;
        send_state().group_edit = s.current;
        vecedit_edit(s, 0x101, 0);
      }
      vecedit_read_settings(s);
      vecedit_update_panels(s, 0);
      return;
    case kEntryA:
      if (a.text == 77) {
        vecedit_ungroup(s);
      } else if (a.text == 31) {
        vecedit_group(s);
      } else if (s.current >= 0 && s.current < s.count) {
        const int start = figure_start(s, s.current);
        vecedit_push_undo(s);
        s.elements[start].p2 ^= kFigureOption;
        vecedit_send_elements(s, 0x100);
      }
      return;
    default:
      return;
  }
}

void vecedit_context_menu(vecedit_state& s, int x, int y) {
  if (vecedit_editor_mode() == 2 || !s.elements) return;
  const ContextMenu m = configure_context_menu(s, x, y);
  Object menu{};
  if (qe_get_obj_desc(kMenuTree, -1, &menu) >= 0) {
    int px = 0, py = 0, b1 = 0, b2 = 0, b3 = 0;
    qe_get_cursor(&px, &py, &b3);
    int sw = 0, sh = 0;
    qe_get_screen_size(&sw, &sh);
    menu.x = std::clamp(px, 0, std::max(sw - menu.width, 0));
    menu.y = std::clamp(py, 0, std::max(sh - menu.height, 0));
    qe_set_obj_desc(kMenuTree, -1, &menu);
    (void)b1, (void)b2;
  }
  const int window = qe_form_draw(kMenuTree);
  int chosen = 0, target = 0;
  for (;;) {
    const int e = qe_event();
    Qe_event ev{};
    qe_get_event_info(&ev);
    if (e == kClose || e == kKeyEvent) break;
    const bool choice_entry = e == kPropertiesEntry || e == kDeleteEntry || e == kPositionEntry || e == kValueTableEntry;
    const int entry = e == kRest ? ev.dest_name : e;
    if (m.element_mode && (e == kRest ? (entry == kPropertiesEntry || entry == kDeleteEntry ||
                                         entry == kPositionEntry || entry == kValueTableEntry)
                                      : choice_entry)) {
      target = choose_target(entry);
      if (target == kClose) {
        wait_for_release();
        continue;
      }
      if (target == 0) continue;
      chosen = entry;
      break;
    }
    if (e > 0) {
      chosen = e;
      break;
    }
  }
  if (window > 0) qe_form_redraw(window);
  if (!chosen) return;
  if (target == kChoiceElement && m.hit >= 0) {
    s.current = m.hit;
    vecedit_edit(s, 0x101, 0);
    vecedit_read_settings(s);
    vecedit_update_panels(s, 0);
  }
  run_menu_entry(s, m, chosen, x, y);
}

// ---- The main loop's canvas ----

void vecedit_pointer_idle(vecedit_state& s, int x, int y, int b1, int b3, int doubleclick) {
  if (doubleclick) {
    if (s.current == -1) {
      vecedit_edit(s, kEditRubberBand, 0);
      vecedit_send_elements(s, 0x100);
      vecedit_settings_dialog(s);
    } else if (!figure_selected(s, s.current)) {
      vecedit_edit(s, kEditSelect, 0);
    }
    return;
  }
  if (b3 || right_click_pending()) {
    right_click_pending() = false;
    const int h = vecedit_hit_test(s, x, y, 2);
    if (group_edit().on && h >= 0 && h != group_edit().index && group_start_of(s, h) >= 0) {
      const int g = group_start_of(s, h);
      s.current = g;
      group_edit().on = false;
      vecedit_edit(s, 0x101, 0);
    } else {
      s.current = h;
    }
    if (s.current >= 0) vecedit_hover(s, x, y, b1);
    vecedit_context_menu(s, x, y);
    return;
  }
  static int last_x = -123456789, last_y = -123456789;
  const int mode = vecedit_pointer_mode();
  if (!b1 && (x != last_x || y != last_y) &&
      (mode == kPointerNone || mode == kPointerRubberBand || mode == kPointerMove || mode == kPointerResize)) {
    const int keep = s.current;
    vecedit_hover(s, x, y, 0);
    s.current = keep;
  } else {
    tsleep(10);
  }
  last_x = x, last_y = y;
}

int vecedit_click(vecedit_state& s) {
  const Qe_event& ev = vecedit_current_event();
  if (ev.button == kTouchPress) right_click_pending() = false;
  int x = ev.cursor_x1, y = ev.cursor_y1;
  {
    int px = 0, py = 0, b1 = 0, b2 = 0, b3 = 0;
    if (vecedit_pointer_state(&px, &py, &b1, &b2, &b3) && (x == -1 && y == -1)) x = px, y = py;
    if (x == -1 && y == -1) x = px, y = py;
  }
  if (vecedit_editor_mode() == 2) {
    int right = 0;
    vecedit_move_loop(s, x, y, -1, &right);
    return 1;
  }
  if (group_edit().on && s.current != group_edit().index) {
    group_edit().on = false;
    send_state().group_edit = -1;
  }
  const int tool = loop_tool();
  if (tool == kToolLine || tool == kToolRect || tool == kToolArc || tool == kToolPolyline || tool == kToolCurve ||
      tool == kToolTextBox) {
    if (vecedit_editor_mode() == 1) show_panel(s, kPositionPanel, nullptr);
    const int old = s.count;
    int ex = 0, ey = 0;
    const int r = vecedit_draw_loop(s, tool, x, y, &ex, &ey);
    if (r == 21) {
      s.current = old;
      vecedit_read_settings(s);
      vecedit_update_panels(s, 0);
      if (vecedit_editor_mode() == 1 && tool == kToolTextBox) show_panel(s, kTextPanel, nullptr);
      figure_created() = true;
      loop_tool() = 0;
    }
    vecedit_enable_commands(s);
    // What the canvas reported during the drag is over.
    Qe_event dropped{};
    while (qe_check_event() != -1) qe_get_event_info(&dropped);
    return r;
  }
  vecedit_hover(s, x, y, 1);
  const int mode = vecedit_pointer_mode();
  if ((mode == kPointerMove || mode == kPointerResize) && s.current >= 0) {
    vecedit_read_settings(s);
    vecedit_update_panels(s, 0);
    const int panel = active_panel();
    if ((vecedit_editor_mode() == 1 && panel == 11 && !(qe_get_handling(0, 212) & QE_SELECTABLE)) ||
        (panel == 15 && !(panel_flags() & 1)) || (panel == 14 && !(qe_get_handling(0, 278) & QE_SELECTABLE)))
      show_panel(s, kPositionPanel, nullptr);
  }
  if (ev.doubleclick <= 0) {
    int right = 0;
    if (mode == kPointerMove) {
      vecedit_move_loop(s, x, y, -1, &right);
    } else if (mode == kPointerResize) {
      vecedit_resize_loop(s, x, y, -1, &right);
    } else if (mode == kPointerRubberBand) {
      s.current = -1;
      int ex = 0, ey = 0;
      vecedit_draw_loop(s, kToolRotationFrame, x, y, &ex, &ey);
      if (!vecedit_any_marked(s)) {
        vecedit_reset_settings(s);
        vecedit_update_panels(s, 0);
      }
    }
    if (right) right_click_pending() = true;
    vecedit_enable_commands(s);
    Qe_event dropped{};
    while (qe_check_event() != -1) qe_get_event_info(&dropped);
  }
  return -1;
}

}  // namespace qe::vecedit
