#include "editors/vecedit/vecedit_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "editors/vecedit/vecedit_anim_panel.h"
#include "editors/vecedit/vecedit_edit.h"
#include "editors/vecedit/vecedit_figures.h"
#include "editors/vecedit/vecedit_geometry.h"
#include "editors/vecedit/vecedit_ops.h"
#include "editors/vecedit/vecedit_panels.h"
#include "editors/vecedit/vecedit_payload.h"
#include "editors/vecedit/vecedit_send.h"
#include "editors/vecedit/vecedit_templates.h"
#include "editors/vecedit/vecedit_undo.h"
#include "editors/vecedit/vecedit_view.h"
#include "editors/vecedit/vecedit_window.h"
#include "form_headers/QeVecEdit.h"
#include "library/Sarvint9.h"
#include "library/core/heap.h"
#include "library/objects/object_desc.h"
#include "library/vectors/graphic.h"

namespace qe::vecedit {
namespace {

int32_t clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
// base + delta / scale cut to an integer; a tiny group scale makes the
// quotient larger than any integer, so it is held in range first.
int32_t add_scaled(int32_t base, double delta, double scale) {
  const double q = delta / (scale != 0 ? scale : 1.0);
  if (std::isnan(q)) return base;
  return clamp32(static_cast<int64_t>(std::clamp(base + q, -4.0e9, 4.0e9)));
}
int kind_at(const vecedit_state& s, int i) { return kind_of(s.elements[i]); }

constexpr int kKeyEvent = -26, kClose = -8, kEscape = 27, kReturn = 13;
constexpr int kMiddleButtonPress = -33, kRightButtonPress = -34;
constexpr int kRightPress = 0x8000FC, kTouchPress = 0x8000FB, kLeftClick = 0x8000FE;
constexpr int kPositionPanel = 1, kTextPanel = 5;
constexpr int kInactive = 0x100;

// The cursor in force over the canvas and the one before a loop.
int g_cursor = -1;

int icon_of_cursor(int cursor) {
  switch (cursor) {
    case kCursorMove: return ICON_MOVE_CURSOR;
    case kCursorCentre: return ICON_CENTRE_CURSOR;
    case kCursorDrag: return ICON_DRAG_CURSOR;
    case kCursorCorner: return ICON_POINT_CURSOR;
    case kCursorVertical: case kCursorHorizontal: case kCursorDiagonalA: case kCursorDiagonalB:
      return ICON_SIZE_CURSOR;
    default: return ICON_SELECT_CURSOR;
  }
}

void set_cursor(int cursor) {
  if (cursor == g_cursor) return;
  g_cursor = cursor;
  if (cursor < 0) {
    qe_set_obj_cursor_style(0, kCanvas, (current_cursor() & 0xffff) | cursor_style(ICON_SELECT_CURSOR) << 16);
    return;
  }
  load_cursors();
  const int icon = icon_of_cursor(cursor);
  const int c = cursor_of_icon(icon);
  if (c >= 0) qe_set_obj_cursor_style(0, kCanvas, (c & 0xffff) | cursor_style(icon) << 16);
}

bool test_mode() { return vecedit_editor_mode() == 2; }

bool is_escape(int e, const Qe_event& ev) { return e == kKeyEvent && ev.button == kEscape; }
bool all_fields_cleared(const Qe_event& ev) {
  return ev.cursor_x1 == -1 && ev.cursor_y1 == -1 && ev.cursor_x2 == -1 && ev.cursor_y2 == -1;
}

// Takes every queued event: true when one of them cancels a pointer loop
// (Escape, a cleared field set, a right or middle press); a right press also
// asks for the context menu.
bool queued_events_cancel(int* right_click) {
  Qe_event ev{};
  bool cancel = false;
  for (int e; !cancel && (e = qe_check_event()) != -1;) {
    qe_get_event_info(&ev);
    if (is_escape(e, ev) || (e == 0 && all_fields_cleared(ev))) cancel = true;
    if (((e == 0 || e == -32) && ev.button == kRightPress) || e == kRightButtonPress) {
      cancel = true;
      if (right_click) *right_click = 1;
    }
    if (e == kMiddleButtonPress) cancel = true;
  }
  return cancel;
}

// The figure's rotation undone on a point (the pointer in the figure's frame).
void unrotate(const vecedit_state& s, int index, int* x, int* y) {
  if (index < 0 || index >= s.count) return;
  const int start = kind_at(s, index) == kGroupStart ? index : figure_start(s, index);
  std::vector<vector_element> t(s.elements, s.elements + s.count);
  vecedit_apply_group_transforms(t.data(), s.count);
  const int r = vecedit_figure_rotate(const_cast<vecedit_state&>(s), start);
  if (r < 0 || t[static_cast<size_t>(r)].value1 == 0) return;
  t[static_cast<size_t>(r)].value1 = -t[static_cast<size_t>(r)].value1;
  rotate_by_figure(t.data(), s.count, start, x, y);
}

void drain_events() {
  Qe_event ev{};
  while (qe_check_event() != -1) qe_get_event_info(&ev);
}

// Waits up to 500 ms for the canvas event that ends a drag and drops it;
// any other event is kept for the main loop.
void drain_after_drag() {
  const uint32_t t0 = qe_get_ticks();
  Qe_event ev{};
  while (qe_get_ticks() - t0 < 500) {
    const int e = qe_check_event();
    if (e != -1) {
      qe_get_event_info(&ev);
      if (!(e == 0 || e == -32 || e == -33) || ev.object != kCanvas) defer_event(e, ev);
      return;
    }
    qe_tsleep(20);
  }
}

// One pass of the automatic scrolling. The client learns the pointer only
// over the canvas, so the part taken as visible is the view's whole area.
void scroll_towards(vecedit_state& s, int x, int y, int flags) {
  int type = 0, ax = 0, ay = 0, aw = 0, ah = 0, vx = 0, vy = 0, vw = 0, vh = 0;
  if (qe_get_g_view(0, kCanvas, &type, &ax, &ay, &aw, &ah, &vx, &vy, &vw, &vh) < 0) return;
  int px = vx, py = vy;
  auto_scroll(s, ax, ay, aw, ah, &px, &py, 0, 0, x, y, flags);
}

}  // namespace

namespace {
int g_deferred = -1;
Qe_event g_deferred_event{};
}  // namespace

void defer_event(int e, const Qe_event& ev) {
  g_deferred = e;
  g_deferred_event = ev;
}

bool take_deferred_event(int* e, Qe_event* ev) {
  if (g_deferred == -1) return false;
  *e = g_deferred;
  *ev = g_deferred_event;
  g_deferred = -1;
  return true;
}

GroupEdit& group_edit() {
  static GroupEdit g;
  return g;
}

bool& right_click_pending() {
  static bool pending = false;
  return pending;
}

// ---- Snapshots ----

Snapshot snapshot_take(const vecedit_state& s) {
  Snapshot snap;
  snap.elements = copy_elements(s.elements, s.count);
  snap.count = snap.elements ? s.count : 0;
  snap.size = static_cast<long>(snap.count) * static_cast<long>(sizeof(vector_element));
  return snap;
}

void snapshot_restore(vecedit_state& s, const Snapshot& snap) {
  if (!snap.elements) return;
  vector_element* copy = copy_elements(snap.elements, snap.count);
  if (!copy) return;
  free_elements(s.elements, s.count);
  s.elements = copy;
  s.count = snap.count;
  s.construction_count = 0;
  vecedit_set_count(s, snap.count);
}

bool snapshot_differs(const vecedit_state& s, const Snapshot& snap) {
  return s.count != snap.count || elements_differ(s.elements, s.count, snap.elements, snap.count);
}

void snapshot_free(Snapshot& snap) {
  free_elements(snap.elements, snap.count);
  snap = Snapshot{};
}

// ---- Numbers ----

int vecedit_angle(int x1, int y1, int x2, int y2) {
  const double dx = double(x2) - x1, dy = double(y2) - y1;
  if (dx == 0 && dy == 0) return 0;
  double a = 0;
  if (std::fabs(dy) > std::fabs(dx) || dx == 0) a = 1.5708 - std::atan(dx / dy);
  else a = std::atan(dy / dx);
  int result = static_cast<int>(a * 180000 / 3.1416);
  if ((dx < 0 && dy < 0) || (dx < 0 && std::fabs(dy) <= std::fabs(dx)) || (dy < 0 && std::fabs(dy) > std::fabs(dx)))
    result += 180000;
  return result;
}

int touched_cursor_for(int handle, int a) {
  if (test_mode()) return -1;
  if (handle == 1 || handle <= 0) return kCursorMove;
  if (handle == 10) return kCursorCentre;
  int c = kCursorDiagonalB;
  if ((a >= 67500 && a <= 112500) || (a >= 247500 && a <= 292598)) c = kCursorVertical;
  else if ((a >= 0 && a <= 22499) || (a >= 157500 && a <= 202500) || (a >= 337500 && a <= 382499))
    c = kCursorHorizontal;
  else if ((a >= 22500 && a <= 67499) || (a >= 202500 && a <= 247499)) c = kCursorDiagonalA;
  if ((c == kCursorDiagonalA || c == kCursorDiagonalB) && (handle == 2 || handle == 4 || handle == 6 || handle == 8))
    c = kCursorCorner;
  return c;
}

Touched read_touched() {
  auto value = [](const char* name) { return qe_vector_find_by_name(nullptr, 0, name); };
  Touched t;
  t.id = value("ReDiduredVectorID");
  t.x = value("ReDiduredVectorX");
  t.y = value("ReDiduredVectorY");
  t.point = value("ReDiduredVectorPoint");
  t.idx = value("ReDiduredVectorIDX");
  t.idy = value("ReDiduredVectorIDY");
  t.angle = value("ReDiduredVectorAngle");
  return t;
}

int vecedit_touched_cursor(int* idx, int* idy, int* a, int* b) {
  const Touched t = read_touched();
  if (idx) *idx = t.idx;
  if (idy) *idy = t.idy;
  if (a) *a = 0;
  if (b) *b = 0;
  return touched_cursor_for(t.point, t.angle);
}

void position_texts(int x1, int y1, int x2, int y2, char* position, char* size) {
  const int64_t lx = std::min(x1, x2), gy = std::max(y1, y2);
  position[0] = size[0] = 0;
  if (x2 < -999999998 && y2 < -999999998) {
    std::snprintf(position, 64, "%ld; %ld", static_cast<long>(x1), static_cast<long>(std::llabs(int64_t{y1})));
    return;
  }
  std::snprintf(position, 64, "%ld; %ld", static_cast<long>(lx), static_cast<long>(std::llabs(gy)));
  const int64_t width = int64_t{std::max(x1, x2)} - lx + 1;
  const int64_t height = std::llabs((int64_t{std::min(y1, y2)} - gy) - 1);
  std::snprintf(size, 64, "%ld x %ld", static_cast<long>(std::llabs(width)), static_cast<long>(height));
}

void vecedit_show_position(int x1, int y1, int x2, int y2) {
  char position[64], size[64];
  position_texts(x1, y1, x2, y2, position, size);
  qe_set_text_unformatedA(0, kPositionText, position, 0);
  if (size[0]) qe_set_text_unformatedA(0, kSizeText, size, 0);
}

void vecedit_position_display(int on) {
  qe_set_attr(0, kPositionLabel, kInactive, on ? 0 : 1);
  qe_set_attr(0, kSizeLabel, kInactive, on ? 0 : 1);
  if (!on) {
    qe_set_text_unformatedA(0, kSizeText, "", 0);
    qe_set_text_unformatedA(0, kPositionText, "", 0);
  }
}

void vecedit_enable_commands(vecedit_state& s) {
  const int n = s.elements ? count_selected_figures(s) : 0;
  for (int o : {189, 69, 70, 175, 23, 24, 27, 801, 802, 803}) qe_set_handling(0, o, QE_SELECTABLE, n > 0);
  for (int o : {210, 211, 202, 201}) qe_set_handling(kMenuTree, o, QE_SELECTABLE, n > 0);
  for (int o : {190, 183}) qe_set_handling(11, o, QE_SELECTABLE, n > 1);
  for (int o : {208, 490}) qe_set_handling(kMenuTree, o, QE_SELECTABLE, n == 1);
}

void vecedit_set_centered(int tree, int object, int value) {
  struct Cached {
    int tree, object, half;
  };
  static std::vector<Cached> cache;
  int half = 0;
  auto it = std::find_if(cache.begin(), cache.end(), [&](const Cached& c) { return c.tree == tree && c.object == object; });
  if (it != cache.end()) {
    half = it->half;
  } else {
    half = std::max(qe_get_length(tree, object), 0) / 2;
    cache.push_back({tree, object, half});
  }
  int length = 0, position = 0;
  qe_get_slider(tree, object, &length, &position);
  qe_set_slider(tree, object, length, clamp32(int64_t{value} + half));
}

int vecedit_figure_rotate(vecedit_state& s, int i) {
  if (!s.elements || i < 0 || i >= s.count) return -1;
  const int start = kind_at(s, i) == kGroupStart ? i : figure_start(s, i);
  for (int j = start + 1; j < s.count && !is_figure_starter(kind_at(s, j)); ++j)
    if (s.elements[j].code == kRotate) return j;
  return -1;
}

int vecedit_group_scale(vecedit_state& s, int i, double* sx, double* sy) {
  if (sx) *sx = 1.0;
  if (sy) *sy = 1.0;
  const group_transform* t = nullptr;
  for (int j = 0; s.elements && j < s.count && j <= i; ++j) {
    const int k = kind_at(s, j);
    if (k == kGroupStart && j < i) {
      if (const group_transform* added = qe_vector_group_info_add(s.elements, j, s.count, nullptr, nullptr)) t = added;
    } else if (k == kGroupEnd && j < i) {
      t = qe_vector_group_info_action(QE_GT_POP, nullptr);
    }
  }
  const bool in_force = t != nullptr;
  if (t) {
    if (sx) *sx = t->scale_x;
    if (sy) *sy = t->scale_y;
  }
  qe_vector_group_info_action(QE_GT_CLEAR, nullptr);
  return in_force ? 1 : 0;
}

// ---- Hit test and hover ----

namespace {

// The index may be a member entered from the menu: the group that holds it.
int edited_group(const vecedit_state& s) {
  const int i = group_edit().index;
  if (!s.elements || i < 0 || i >= s.count) return -1;
  return kind_at(s, i) == kGroupStart ? i : group_start_of(s, i);
}

}  // namespace

int vecedit_hit_test(vecedit_state& s, int x, int y, int mode) {
  if (!s.elements || s.count <= 0) return -1;
  const int zoom = s.zoom == 0 ? 1 : s.zoom;
  int tolerance = zoom >= 1 ? s.hit_tolerance / zoom : -2 * zoom;
  tolerance = std::clamp(tolerance, 0, 0x7fff);
  int h = -1;
  if (s.current >= 0 && s.current < s.count && kind_at(s, s.current) == kGroupStart) {
    const int n = figure_length(s, s.current);
    const int found = n > 0 ? qe_vector_find(s.elements, s.current, n, x, y, tolerance << 1) : -1;
    if (found >= 0) h = found + s.current;
  }
  if (h < 0) h = qe_vector_find(s.elements, 0, s.count, x, y, tolerance << 1);
  if (h < 0 || h >= s.count) return -1;
  if (group_edit().on || mode == 1) return h;
  if (kind_at(s, h) == kRotatePos && !(s.elements[h].code & kMarked)) return h;
  const int outer = outermost_group(s, h);
  return outer >= 0 ? outer : h;
}

int vecedit_hover(vecedit_state& s, int x, int y, int snap) {
  int h = vecedit_hit_test(s, x, y, 0);
  if (property_animation_active(s)) return vecedit_pointer_mode();
  if (h >= 0 && group_edit().on) {
    const int g = edited_group(s);
    const int end = g >= 0 ? group_end_of(s, g) : -1;
    if (g < 0 || h < g || h > end) {
      const int outer = outermost_group(s, h);
      if (outer >= 0) h = outer;
    }
  }
  s.current = h;
  if (h < 0) {
    set_cursor(-1);
    vecedit_set_pointer_mode(kPointerRubberBand);
    return kPointerRubberBand;
  }
  int idx = -1, idy = -1, a = 0, b = 0;
  const int cursor = vecedit_touched_cursor(&idx, &idy, &a, &b);
  const Touched t = read_touched();
  s.polygon_point = t.idx == t.idy ? t.idx : -1;
  if (snap && cursor >= kCursorCentre && cursor != kCursorDrag && idx >= 0 && idy >= 0 && idx < s.count &&
      idy < s.count) {
    if (idx == idy && idx > 0 && s.elements[idx].code == kRotatePos) s.current = idx;
    std::vector<vector_element> tr(s.elements, s.elements + s.count);
    vecedit_apply_group_transforms(tr.data(), s.count);
    int hx = tr[static_cast<size_t>(idx)].value1, hy = tr[static_cast<size_t>(idy)].value2;
    rotate_by_figure(tr.data(), s.count, figure_start(s, idx), &hx, &hy);
    const int zoom = s.zoom == 0 ? 1 : s.zoom;
    const int64_t dx = int64_t{hx} - x, dy = int64_t{hy} - y;
    if (dx != 0 || dy != 0)
      qe_move_cursor(clamp32(zoom > 0 ? dx * zoom : dx / -zoom), clamp32(zoom > 0 ? -dy * zoom : -dy / -zoom));
  }
  set_cursor(cursor);
  int mode = cursor == kCursorMove || cursor == kCursorCentre || cursor < 0 ? kPointerMove : kPointerResize;
  if (vecedit_event_keys() & (kShiftKeys | kCtrlKeys)) mode = kPointerRubberBand;
  vecedit_set_pointer_mode(mode);
  return mode;
}

// ---- Move loop ----

void vecedit_move_loop(vecedit_state& s, int x, int y, int field, int* right_click) {
  if (right_click) *right_click = 0;
  if (test_mode() || !s.elements) return;
  int h = field == -1 ? vecedit_hit_test(s, x, y, 0) : s.current;
  if (h >= 0 && group_edit().on) {
    const int g = edited_group(s), end = g >= 0 ? group_end_of(s, g) : -1;
    if (g < 0 || h < g || h > end) {
      const int outer = outermost_group(s, h);
      if (outer >= 0) h = outer;
      group_edit().on = false;
    }
  }
  if (h < 0) return;
  s.current = h;
  const bool centre = g_cursor == kCursorCentre;
  int rotate = -1, saved_angle = 0;
  if (centre && (rotate = vecedit_figure_rotate(s, h)) >= 0) {
    saved_angle = s.elements[rotate].value1;
    s.elements[rotate].value1 = 0;
    vecedit_send_elements(s, 0);
  }
  const int start_of_h = kind_at(s, h) == kGroupStart ? h : figure_start(s, h);
  const bool selected = kind_at(s, start_of_h) == kGroupStart ? (s.elements[start_of_h].code & kMarked) != 0
                                                               : vecedit_is_marked(s, start_of_h) != 0;
  if (!selected || vecedit_pointer_mode() == kPointerRubberBand) vecedit_edit(s, kEditSelect, 0);
  const int before = g_cursor;
  set_cursor(kCursorDrag);
  int sx = x, sy = y;
  unrotate(s, h, &sx, &sy);
  Snapshot snap = snapshot_take(s);
  const int centre_element = centre && s.current >= 0 && s.current < s.count && s.elements[s.current].code == kRotatePos
                                 ? s.current
                                 : -1;
  bool moved = false, cancel = false, first = true;
  int px = sx, py = sy;
  for (;;) {
    // Every queued event is looked at: the canvas reports the held button.
    if ((cancel = queued_events_cancel(right_click))) break;
    int cx = px, cy = py, b1 = 0, b2 = 0, b3 = 0;
    if (field == -1) {
      vecedit_pointer_state(&cx, &cy, &b1, &b2, &b3);
      if (b2 || b3) {
        cancel = true;
        if (b3 && right_click) *right_click = 1;
        break;
      }
      unrotate(s, h, &cx, &cy);
    } else {
      (field == 702 ? cx : cy) = vecedit_read_number(0, field);
    }
    if (cx != px || cy != py) {
      if (first && vecedit_editor_mode() == 1) show_panel(s, kPositionPanel, nullptr);
      first = false;
      send_state().dragging = true;
      snapshot_restore(s, snap);
      if (centre_element >= 0) {
        double gx = 1.0, gy = 1.0;
        vecedit_group_scale(s, centre_element, &gx, &gy);
        vector_element& c = s.elements[centre_element];
        c.value1 = add_scaled(c.value1, double(cx) - sx, gx);
        c.value2 = add_scaled(c.value2, double(cy) - sy, gy);
      } else {
        vecedit_move_selected(s, clamp32(int64_t{cx} - sx), clamp32(int64_t{cy} - sy));
      }
      vecedit_send_elements(s, 0);
      scroll_towards(s, cx, cy, 7);
      moved = true;
      px = cx, py = cy;
    } else if (field == -1) {
      tsleep(5);
    }
    if (field != -1 || !b1) break;
  }
  send_state().dragging = false;
  if (cancel) {
    snapshot_restore(s, snap);
    vecedit_send_elements(s, 0x100);
  } else if (moved) {
    push_undo(undo_stack(), snap.elements, snap.count, kDeepCopy);
  }
  if (rotate >= 0 && rotate < s.count && s.elements[rotate].code == kRotate) {
    s.elements[rotate].value1 = saved_angle;
    vecedit_send_elements(s, 0);
  }
  snapshot_free(snap);
  set_cursor(before);
  if (field == -1) drain_after_drag();
}

// ---- Resize loop ----

void vecedit_resize_loop(vecedit_state& s, int x, int y, int field, int* right_click) {
  if (right_click) *right_click = 0;
  if (test_mode() || !s.elements) return;
  int h = field == -1 ? vecedit_hit_test(s, x, y, 0) : s.current;
  if (h < 0 || h >= s.count) return;
  Snapshot a = snapshot_take(s);
  Box box{};
  bounding_box(s, h, box, kNoLineWidth | kNoShadow);
  const int g = kind_at(s, h) == kGroupStart ? h : group_start_of(s, h);
  if (g >= 0) {
    const int before = s.count;
    update_surrounding_box(s, g, kBoxMax, kBoxMax);
    if (s.count != before) h = vecedit_hit_test(s, x, y, 0);
    if (h < 0) h = g;
  }
  Snapshot b = snapshot_take(s);
  const bool construction = s.construction_count > 0 && h >= s.count - s.construction_count;
  int sx = x, sy = y;
  unrotate(s, h, &sx, &sy);
  const int64_t anchor_x = sx > int64_t{box.x1} + 2 ? box.x1 : box.x2;
  const int64_t anchor_y = sy > int64_t{box.y1} + 2 ? box.y1 : box.y2;
  const int64_t old_w = std::max<int64_t>(std::llabs(int64_t{box.x2} - box.x1) + 1, 1);
  const int64_t old_h = std::max<int64_t>(std::llabs(int64_t{box.y2} - box.y1) + 1, 1);
  send_state().dragging = true;
  vecedit_send_elements(s, 0);
  vecedit_hit_test(s, x, y, 1);
  const Touched t = read_touched();
  snapshot_restore(s, b);
  s.current = h;
  const int start = kind_at(s, h) == kGroupStart ? h : figure_start(s, h);
  if (!(kind_at(s, start) == kGroupStart ? (s.elements[start].code & kMarked) : vecedit_is_marked(s, start)))
    vecedit_edit(s, kEditSelect, 0);
  // The selection is part of what a cancel or an undo gives back.
  snapshot_free(b);
  b = snapshot_take(s);
  const int before_cursor = g_cursor;
  set_cursor(kCursorDrag);
  const int ftype = figure_type(s, h);
  const bool display = ftype != kPosPolyline && ftype != kPosPolygon;
  if (display) vecedit_position_display(1);
  double gsx = 1.0, gsy = 1.0;
  if (t.idx >= 0) vecedit_group_scale(s, t.idx, &gsx, &gsy);
  bool moved = false, cancel = false;
  int px = sx, py = sy;
  for (;;) {
    int cx = px, cy = py, b1 = 1, b2 = 0, b3 = 0;
    if (field == -1) {
      if ((cancel = queued_events_cancel(right_click))) break;
      vecedit_pointer_state(&cx, &cy, &b1, &b2, &b3);
      if (b2 || b3) {
        cancel = true;
        if (b3 && right_click) *right_click = 1;
        break;
      }
      unrotate(s, h, &cx, &cy);
    } else {
      const int e = qe_event();
      if (e != 702 && e != 704) break;
      (e == 702 ? cx : cy) = vecedit_read_number(0, e);
      b1 = 1;
    }
    if (cx != px || cy != py) {
      snapshot_restore(s, b);
      if (!construction) {
        if (t.idx >= 0 && t.idx < s.count) {
          vector_element& ex = s.elements[t.idx];
          ex.value1 = (ex.p2 & kRelative) ? add_scaled(b.elements[t.idx].value1, double(cx) - sx, gsx)
                                          : cx;
        }
        if (t.idy >= 0 && t.idy < s.count) {
          vector_element& ey = s.elements[t.idy];
          ey.value2 = (ey.p2 & kRelative) ? add_scaled(b.elements[t.idy].value2, double(cy) - sy, gsy)
                                          : cy;
        }
      } else {
        const int64_t new_w = std::llabs(cx - anchor_x) + 1, new_h = std::llabs(cy - anchor_y) + 1;
        for (int i = s.count - s.construction_count; i < s.count; ++i) {
          const int k = kind_at(s, i);
          if (!(is_figure_starter(k) || k == kRect || k == kFrect || k == kEllipse || k == kFellipse ||
                k == kEllipseArc || k == kEllipsePie || k == kBitmapBox || k == kLine))
            continue;
          // Truncation toward zero keeps a mirrored side (anchor on the high edge) symmetric.
          vector_element& e = s.elements[i];
          e.value1 = scale_about(e.value1, anchor_x, new_w, old_w);
          e.value2 = scale_about(e.value2, anchor_y, new_h, old_h);
        }
      }
      vecedit_send_elements(s, 0);
      Box now{};
      bounding_box(s, h, now, kNoLineWidth | kNoShadow);
      if (display) vecedit_show_position(now.x1, now.y2, now.x2, now.y1);
      scroll_towards(s, cx, cy, 6);
      moved = true;
      px = cx, py = cy;
    } else if (field == -1) {
      tsleep(5);
    }
    if (field == -1 && !b1) break;
  }
  send_state().dragging = false;
  if (display) vecedit_position_display(0);
  if (cancel) {
    snapshot_restore(s, a);
    vecedit_send_elements(s, 0x100);
  } else if (moved) {
    vecedit_send_elements(s, 0x100);
    push_undo(undo_stack(), a.elements, a.count, kDeepCopy);
  } else {
    vecedit_send_elements(s, 0x100);
  }
  if (vecedit_normalise(s)) vecedit_send_elements(s, 0x100);
  panel_hook(s);
  snapshot_free(a);
  snapshot_free(b);
  set_cursor(before_cursor);
}

// ---- Draw loop ----

namespace {

// Every point shape of the new figure gets the pointer as its second point.
void follow_pointer(vecedit_state& s, int first, int x, int y, uint8_t writemode) {
  for (int i = first; i < s.count; ++i)
    if (is_point_shape(kind_at(s, i))) {
      s.elements[i].value1 = x, s.elements[i].value2 = y;
      if (i > first && kind_at(s, i - 1) == kWriteMode) s.elements[i - 1].p3 = writemode;
    }
}

void set_fields(vecedit_state& s) {
  vecedit_set_centered(0, 702, s.drag_x1);
  vecedit_set_centered(0, 704, s.drag_y1);
  vecedit_set_centered(0, 145, s.drag_x2);
  vecedit_set_centered(0, 147, s.drag_y2);
  const int64_t w = int64_t{s.drag_x2} - s.drag_x1, h = int64_t{s.drag_y2} - s.drag_y1;
  vecedit_set_centered(0, 706, clamp32(w < 0 ? w - 1 : w + 1));
  vecedit_set_centered(0, 708, clamp32(h < 0 ? h - 1 : h + 1));
}

int last_point(const vecedit_state& s) {
  for (int i = s.count - 1; i >= 0; --i)
    if (kind_at(s, i) == kLine) return i;
  return -1;
}

}  // namespace

int vecedit_draw_loop(vecedit_state& s, int tool, int x, int y, int* end_x, int* end_y) {
  if (!s.elements) return -1;
  vecedit_push_undo(s);
  if (s.construction_count > 0) {
    s.count = std::max(0, s.count - s.construction_count);
    s.construction_count = 0;
  }
  s.drag_x1 = s.drag_x2 = x;
  s.drag_y1 = s.drag_y2 = y;
  if (s.snapshot) free_elements(s.snapshot, s.snapshot_count);
  s.snapshot = copy_elements(s.elements, s.count);
  s.snapshot_count = s.snapshot ? s.count : 0;
  const int first = s.count;
  const int before_cursor = g_cursor;
  set_cursor(kCursorDrag);
  qe_set_handling(0, kCanvas, 0x40000, 0);
  int result = -1;
  bool cancel = false, ended_by_canvas = false, b1 = true;
  int px = x, py = y;
  const bool sized = tool == kToolLine || tool == kToolRect || tool == kToolArc || tool == kToolTextBox ||
                     tool == kToolRotationFrame;
  auto update = [&](int cx, int cy, bool initial) {
    s.drag_x2 = cx, s.drag_y2 = cy;
    set_fields(s);
    vecedit_show_position(s.drag_x1, s.drag_y1, s.drag_x2, s.drag_y2);
    if (tool == kToolRotationFrame) {
      const int keep = s.current;
      for (int i = first; i < s.count; ++i)
        if (is_point_shape(kind_at(s, i))) s.current = i;
      vecedit_edit(s, kEditNoSend | kEditGeometry, 0);
      s.current = -1;
      vecedit_edit(s, kEditAlwaysSend | kEditRubberBand, 0);
      (void)keep;
    }
    follow_pointer(s, first, cx, cy, 0x80);
    if (tool != kToolRotationFrame) vecedit_send_elements(s, 0);
    if (!initial) scroll_towards(s, cx, cy, tool == kToolRotationFrame ? 4 : 6);
  };
  if (sized) {
    append_tool_template(s, tool, false, 0);
    vecedit_position_display(1);
    for (;;) {
      Qe_event ev{};
      bool ended = false;
      for (int e; !ended && (e = qe_check_event()) != -1;) {
        qe_get_event_info(&ev);
        if (is_escape(e, ev) || e == kMiddleButtonPress || e == kRightButtonPress) {
          cancel = ended = true;
        } else if (e == kKeyEvent || e > 0 || e == kClose) {
          result = e;
          ended = true;
        } else if (e == 0 && !all_fields_cleared(ev) && ev.cursor_x2 != -1) {
          drain_events();
          ended_by_canvas = ended = true;
          update(ev.cursor_x2, ev.cursor_y2, false);
          px = ev.cursor_x2, py = ev.cursor_y2;
          b1 = false;
        }
        // Other canvas reports (presses, the held button) change nothing.
      }
      if (ended) break;
      int cx = px, cy = py, m1 = 0, m2 = 0, m3 = 0;
      const int over = vecedit_pointer_state(&cx, &cy, &m1, &m2, &m3);
      if (m2 || m3) {
        cancel = true;
        break;
      }
      // The position that comes with the release is not taken.
      if (!m1 || !over) {
        b1 = m1 != 0;
        break;
      }
      if (cx != px || cy != py) {
        update(cx, cy, px == x && py == y);
        px = cx, py = cy;
      } else {
        tsleep(5);
      }
    }
    if (!cancel && ended_by_canvas) follow_pointer(s, first, px, py, 0x20);
  } else if (tool == kToolPolyline || tool == kToolCurve) {
    append_tool_template(s, tool, false, 0);
    int lx = x, ly = y;  // the last point added
    for (;;) {
      Qe_event ev{};
      const int e = qe_check_event();
      int cx = px, cy = py, m1 = 0, m2 = 0, m3 = 0;
      vecedit_pointer_state(&cx, &cy, &m1, &m2, &m3);
      bool add = false;
      if (e != -1) {
        qe_get_event_info(&ev);
        if (is_escape(e, ev)) {
          cancel = true;
          break;
        }
        if (e == kKeyEvent && ev.button == kReturn) break;
        if (e == kKeyEvent) {
          result = e;
          break;
        }
        if (e == 0 || e == -32) {
          if (ev.doubleclick > 0) break;
          add = (ev.button & 0xffffff) == kLeftClick || e == -32 || e == 0;
        } else if (e > 0 || e == kClose) {
          result = e;
          break;
        }
      }
      if (m2) {
        cancel = true;
        break;
      }
      if (m3) break;
      if (tool == kToolCurve && !m1 && e == -1 && s.count - first > 4) break;
      if (tool == kToolCurve && m1) add = true;
      if (add && (cx != lx || cy != ly)) {
        const int last = last_point(s);
        if (last >= first) s.elements[last].value1 = cx, s.elements[last].value2 = cy;
        s.drag_x2 = cx, s.drag_y2 = cy;
        append_tool_template(s, tool, true, 0);
        lx = cx, ly = cy;
        vecedit_send_elements(s, 0);
      } else if (cx != px || cy != py) {
        const int last = last_point(s);
        if (last >= first) s.elements[last].value1 = cx, s.elements[last].value2 = cy;
        vecedit_send_elements(s, 0);
        scroll_towards(s, cx, cy, 6);
      } else {
        tsleep(5);
      }
      px = cx, py = cy;
    }
    // The point that followed the pointer is no point of the figure.
    if (!cancel && result == -1) {
      const int last = last_point(s);
      if (last > first && s.count - first > 4) vecedit_remove_elements(s, last, 1);
    }
    b1 = false;
  }
  qe_set_handling(0, kCanvas, 0x40000, 1);
  vecedit_position_display(0);
  if (tool == kToolRotationFrame && s.current < 0 && vecedit_any_marked(s)) {
    for (int i = std::min(first, s.count) - 1; i >= 0; --i)
      if (is_figure_starter(kind_at(s, i)) &&
          (kind_at(s, i) == kGroupStart ? (s.elements[i].code & kMarked) != 0 : vecedit_is_marked(s, i))) {
        s.current = kind_at(s, i) == kGroupStart ? i : i;
        break;
      }
    vecedit_update_panels(s, 0);
  }
  if (cancel && s.snapshot) {
    const int n = std::min(s.snapshot_count, s.count);
    std::memcpy(s.elements, s.snapshot, static_cast<size_t>(n) * sizeof(vector_element));
  }
  if (tool == kToolRotationFrame || cancel) {
    const int appended = s.count - s.snapshot_count;
    if (appended > 0) {
      for (int i = s.snapshot_count; i < s.count; ++i) {
        const int k = kind_at(s, i);
        if (k == kTextW) payload_release(s.elements[i].value1);
      }
      qe_change_g_obj(0, kCanvas, send_state().frame_sent + s.snapshot_count - send_state().skipped_animations, appended,
                      0, nullptr);
      s.count = s.snapshot_count;
      if (send_state().last.size() >= static_cast<size_t>(appended)) send_state().last.resize(send_state().last.size() - static_cast<size_t>(appended));
    }
  }
  if (!b1 && (px != x || py != y)) {
    if (end_x) *end_x = px;
    if (end_y) *end_y = py;
  }
  const bool finished = !cancel && result == -1 && tool != kToolRotationFrame && first < s.count;
  if (finished) {
    if (tool == kToolPolyline || tool == kToolCurve) vecedit_remove_duplicate_points(s, first);
    s.current = first;
    vecedit_edit(s, kEditSelect, 0);
    vecedit_set_pointer_mode(kPointerMove);
    set_tool_cursor(current_cursor(), 0);
    qe_set_state(0, kToolSelect, 1, 1);
    result = 21;
  }
  if (s.snapshot) free_elements(s.snapshot, s.snapshot_count);
  s.snapshot = nullptr;
  s.snapshot_count = 0;
  set_cursor(before_cursor);
  // The canvas shows the corners as they are kept.
  if (vecedit_normalise(s)) vecedit_send_elements(s, 0x100);
  panel_hook(s);
  for (int held = 1; held;) {
    int cx = 0, cy = 0, m1 = 0, m2 = 0, m3 = 0;
    vecedit_pointer_state(&cx, &cy, &m1, &m2, &m3);
    held = m1 || m2 || m3;
    if (held) qe_tsleep(100);
  }
  return result;
}

// ---- Insert and toggle points ----

void vecedit_insert_point(vecedit_state& s) {
  if (!s.elements) return;
  const Touched t = read_touched();
  if (t.id < 0 || t.id >= s.count) return;
  vecedit_push_undo(s);
  int at = t.id + 1;
  while (at < s.count) {
    const int k = kind_at(s, at);
    if (k == kLine || k == kPosPolyline || k == kPosPolygon || k == kGroupStart) break;
    ++at;
  }
  vector_element p{};
  p.code = kLine | kMarked;
  p.value1 = t.x, p.value2 = t.y;
  if ((s.elements[t.id].p2 & kCurve) && at < s.count && (s.elements[at].p2 & kCurve)) p.p2 |= kCurve;
  const int g = group_start_of(s, t.id);
  if (g >= 0 && surrounding_box_of(s, g) >= 0) make_relative(s.elements[g], p);
  vecedit_insert_elements(s, at, &p, 1);
  vecedit_send_elements(s, 0x100);
}

void vecedit_toggle_curve_point(vecedit_state& s) {
  if (!s.elements || s.current < 0 || s.current >= s.count) return;
  const int p = s.polygon_point;
  const int start = figure_start(s, s.current);
  const int end = start + figure_length(s, start);
  if (p < start || p >= end || p >= s.count) return;
  const int k = kind_at(s, p);
  if (k != kLine && k != kPosPolyline && k != kPosPolygon) return;
  vecedit_push_undo(s);
  s.elements[p].p2 ^= kCurve;
  vecedit_send_elements(s, 0x100);
}

}  // namespace qe::vecedit
