// Where the cell editor shows: its field drawn over the edited cell of the
// window whose list edits with it, and the soft keyboard kept off that cell.
#include <algorithm>

#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/forms/window_records.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/render/draw2d.h"
#include "server/render/fields/edit_field_draw.h"
#include "server/render/visible_pieces.h"
#include "server/text/edit/edit_fields.h"
#include "server/text/lists/cell_editor.h"
#include "server/text/lists/list_draw.h"
#include "server/text/lists/list_draw_detail.h"
#include "server/text/lists/list_events.h"
#include "server/text/lists/list_model.h"
#include "server/text/lists/list_keys.h"
#include "server/win32/keyboard.h"
#include "server/web/web_display.h"

namespace qe {
namespace {

constexpr int kFlagNoSoftKeyboard = 310;
constexpr int kFlagNoFollow = 175;
constexpr int32_t kNearEdge = 10;
constexpr uint32_t kHandleFocus = 0x400;

int32_t column_shift(const obj_rec* list) { return list->h_pos * std::max<int32_t>(list->h_step, 1); }

}  // namespace

CellOrigin cell_screen_origin(obj_rec* list) {
  draw_env* env = alloc_env();
  CellOrigin at{0, 0};
  if (select_window_area(tree_head(list), 0) == 0)
    at = {drawing_state().origin_x - column_shift(list), drawing_state().origin_y};
  free_env(env);
  return at;
}

int32_t draw_cell_editor(obj_rec* field) {
  obj_rec* list = cell_editor_list(field);
  if (!list) return 0;
  auto& stack = window_stack();
  for (size_t i = stack.size(); i-- > 1;) {
    if (stack[i].active_input != list) continue;
    // The field's place is that of the cell as the rows draw it: the window
    // origin moved by the columns scrolled out, inside the work area.
    const ListDrawing drawing(list, true);
    if (!drawing.ok) continue;
    DrawingState& ds = drawing_state();
    const QeRect work = list_work_area(list);
    QeRect clip{work.x + ds.origin_x, work.y + ds.origin_y, work.w, work.h};
    if (ds.clip_on && !intersect_rects(clip, ds.clip, &clip)) continue;
    set_clip(&clip);
    set_draw_origin(ds.origin_x - column_shift(list), ds.origin_y);
    (void)draw_edit_field(field);
  }
  return 0;
}

void keyboard_avoid_field() {
  KeyboardAvoidance& cell = keyboard_avoidance();
  if (!cell.pending) return;
  cell.pending = false;
  if (test_state_flag(kFlagNoSoftKeyboard)) return;
  auto& stack = window_stack();
  for (size_t i = stack.size(); i-- > 1;) {
    window_rec& w = stack[i];
    if (!w.tree || !is_started_soft_keyboard(w.task)) continue;
    const bool across = w.x < cell.x + kNearEdge && cell.x < w.x + w.w;
    const bool over = w.y < cell.y + cell.height && cell.y < w.y + w.h;
    if (!across || !over) return;
    int32_t y = cell.y - w.h;                // directly below the cell
    if (y < 0) y = cell.y + cell.height;     // no room: directly above it
    if (y == w.y) return;
    obj_rec* tree = w.tree;
    tree->y += y - w.y;
    (void)update_window_geometry(tree);
    return;
  }
}

void cell_edit_follow_scroll(obj_rec* list) {
  const list_rec* l = text_list_of(list);
  if (!l || !l->edit_tree || !(list->handle & kHandleFocus)) return;
  if (!list_cell_is_edited(list, l->cur_col, l->current)) return;
  const int32_t rows = list_visible_rows(list, list_work_area(list), false);
  const bool seen = rows <= 0 || (l->current >= list->v_pos && l->current < list->v_pos + rows);
  if (seen && !test_state_flag(kFlagNoFollow)) (void)TextListEventProc(list, 1);
  // The browsers show or hide their own edit field with the cell.
  (void)httpd_msg(reinterpret_cast<intptr_t>(list), 46, seen ? 1 : 0);
}

void cell_editor_take_ime() {
  auto& stack = window_stack();
  if (stack.size() < 2) return;
  const window_rec& top = stack.back();
  enable_window_ime(top.window, top.active_input && field_wants_ime(top.active_input) ? 1 : 0);
}

}  // namespace qe
