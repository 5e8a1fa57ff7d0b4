// The draw and refresh commands. An object is drawn with what lies behind it
// regenerated first when it lets it show through, then the objects above it
// that overlap are drawn again.
#include "server/render/object_redraw.h"

#include <algorithm>

#include "library/core/heap.h"
#include "server/core/command_table.h"
#include "server/core/handlers.h"
#include "server/core/obj_visible.h"
#include "server/core/request_loop.h"
#include "server/core/window_buffers.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/forms/view_scroll.h"
#include "server/forms/window_records.h"
#include "server/objects/object.h"
#include "server/objects/standin_object_changes.h"
#include "server/render/object_changes_redraw.h"
#include "server/render/object_colors.h"
#include "server/render/object_draw.h"
#include "server/win32/draw_targets.h"

namespace qe {
namespace {

constexpr int kFlagDrawingOff = 58;
constexpr uint32_t kAttrInvisible = 0x100;

// Restores a pointer-sized slot on every way out.
struct Keep {
  obj_rec*& slot;
  obj_rec* old;
  Keep(obj_rec*& s, obj_rec* now) : slot(s), old(s) { slot = now; }
  ~Keep() { slot = old; }
};

bool cut(const QeRect& a, const QeRect& b, QeRect* out) { return intersect_rects(a, b, out) != 0; }

}  // namespace

int32_t obj_draws_asked = 0;

obj_rec*& redrawn_object() {
  static obj_rec* object = nullptr;
  return object;
}

obj_rec*& refreshed_object() {
  static obj_rec* object = nullptr;
  return object;
}

int32_t visible_window_index(const obj_rec* obj) {
  const window_rec* w = obj ? find_window_of_obj(obj) : nullptr;
  if (!w || !w->tree || w->focus_state == 2 || w->display_state == 2) return -1;
  return int32_t(w - window_stack().data());
}

int32_t draw_found_object(obj_rec* obj) {
  if (test_state_flag(kFlagDrawingOff)) return 0;
  if (!obj_is_visible(obj)) return 0;
  const int32_t index = visible_window_index(obj);
  if (index < 0) return 0;
  obj_rec* head = window_stack()[size_t(index)].tree;
  clear_tree_mark(head);
  if (obj->typ == QE_SUB_MENU || obj->typ == QE_FIRSTOBJECT || obj->typ == QE_END_OF_TREE) return 1;
  if (select_object_window(head) <= 0) return 0;
  draw_env* env = alloc_env();
  (void)select_window_area(head, 0);
  const DrawingState& ds = drawing_state();
  const QeRect own = object_rect(obj);
  const QeRect on_screen{own.x + ds.origin_x, own.y + ds.origin_y, own.w, own.h};
  QeRect r{};
  const bool shown = !ds.clip_on || cut(on_screen, ds.clip, &r);
  if (!ds.clip_on) r = on_screen;
  if (shown && r.w > 0 && r.h > 0) {
    Keep refreshed(refreshed_object(), obj), redrawn(redrawn_object(), obj);
    if (object_is_transparent(obj)) {
      // What lies behind comes back first; that draws the object too.
      (void)regenerate_window(index, r.x, r.y, r.w, r.h);
    } else {
      (void)obj_draw(obj, head);
      (void)refresh_objs_above(nullptr, obj, 1);
    }
  }
  free_env(env);
  return 1;
}

int32_t _obj_draw(int32_t tree, int32_t number) {
  if (test_state_flag(kFlagDrawingOff)) return 0;
  obj_rec* obj = find_obj(tree, number);
  if (!obj) {
    error_word = kErrDrawNoObject;
    return -1;
  }
  return draw_found_object(obj);
}

void _obj_draw(obj_rec* rec) {
  ++obj_draws_asked;
  if (rec && _qe_addr_check(reinterpret_cast<intptr_t>(rec)) && find_window_of_obj(rec)) (void)draw_found_object(rec);
}

int32_t obj_refresh(int32_t tree, int32_t number, int32_t first, int32_t count) {
  if (test_state_flag(kFlagDrawingOff)) return 0;
  obj_rec* obj = find_obj(tree, number);
  if (!obj) {
    error_word = kErrRefreshNoObject;
    return -1;
  }
  if (visible_window_index(obj) < 0) return 0;  // closed or hidden window
  if (first != -1 && count == -1) return 0;
  if (obj->attr & kAttrInvisible) return 0;
  // A range of elements is drawn with its whole object until elements draw alone.
  return draw_found_object(obj);
}

namespace {

constexpr uint32_t kAttrNoAutoRefresh = 0x2000000;

// The new position: relative or absolute, -1 unchanged.
int32_t scrolled(int32_t now, int32_t asked, int32_t mode) {
  if (mode == 1) return now + asked;
  return asked == -1 ? now : asked;
}

}  // namespace

int32_t obj_scroll(int32_t tree, int32_t number, int32_t mode, int32_t v_pos, int32_t h_pos) {
  obj_rec* obj = find_obj(tree, number);
  if (!obj) return -1;
  const int32_t v = scrolled(obj->v_pos, v_pos, mode), h = scrolled(obj->h_pos, h_pos, mode);
  switch (obj->typ) {
    case QE_ETEXT: {
      const bool changed = v != obj->v_pos || h != obj->h_pos;
      obj->v_pos = v, obj->h_pos = int16_t(h);
      if (changed && !(obj->attr & (kAttrInvisible | kAttrNoAutoRefresh))) _obj_draw(obj);
      return 0;
    }
    case QE_L_BOX: case QE_I_BOX: case QE_REGISTER: {
      const int32_t nv = std::clamp(v, 0, std::max<int32_t>(obj->v_length, 0));
      const int32_t nh = std::clamp(h, 0, std::max<int32_t>(obj->h_length, 0));
      const bool v_changed = nv != obj->v_pos, h_changed = nh != obj->h_pos;
      if (!v_changed && !h_changed) return 0;
      if (v_changed && h_changed) {
        obj->v_pos = nv, obj->h_pos = int16_t(nh);
        _obj_draw(obj);
      } else {
        (void)ScrollWindow(0, nullptr, obj, nv, nh);  // stores the positions and moves the pixels
      }
      return 0;
    }
    default:
      error_word = kErrScrollType;
      return -1;
  }
}

namespace handlers {

int32_t obj_draw(Call& c) { return qe::_obj_draw(c.arg[0], c.arg[1]); }
int32_t obj_refresh(Call& c) { return qe::obj_refresh(c.arg[0], c.arg[1], c.arg[2], c.arg[3]); }
int32_t obj_scroll(Call& c) { return qe::obj_scroll(c.arg[0], c.arg[1], c.arg[2], c.arg[3], c.arg[4]); }

}  // namespace handlers
}  // namespace qe
