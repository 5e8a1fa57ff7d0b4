#include "server/render/hit_object.h"

#include <cstring>

#include "library/core/heap.h"
#include "server/core/obj_visible.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/objects/area_rec.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/objects/window_areas.h"
#include "server/render/icons/icon_layout.h"
#include "server/render/standin_hit_lists.h"
#include "server/text/lists/list_model.h"

namespace qe {
namespace {

constexpr uint8_t kStatMarked = 0x10;
constexpr uint32_t kHandleSelectable = 0x1;
// A tree's walk ends at its end record; a longer one is a damaged tree.
constexpr int32_t kMaxTreeObjects = 32768;

bool has_tree(const window_rec& w) { return w.tree && _qe_addr_check(reinterpret_cast<intptr_t>(w.tree)); }

bool passes(const obj_rec& o, int32_t filter, bool selectable_only) {
  if (o.typ == QE_SUB_MENU) return false;
  if (filter == kHitMarkedOnly) return (o.stat & kStatMarked) != 0;
  if (filter == kHitSelectableOnly) return !selectable_only || (o.handle & kHandleSelectable);
  return filter == kHitAny || o.name != filter;
}

// The list line under the point; a tree list's view row answers its model line.
int32_t list_line_at(const obj_rec& o, int32_t px, int32_t py) {
  const list_rec* l = text_list_of(&o);
  area_rec a;
  std::memset(&a, -1, sizeof a);
  if (!l || calc_obj_work_area(&o, &a, 0, 0) != 0 || !area_present(a.rect[kAreaClient])) return -1;
  const list_rec* view = l->tree_view && l->tree_view->line_count < l->line_count ? l->tree_view : nullptr;
  const int32_t row = list_row_at(a.rect[kAreaClient], view ? view->line_count : l->line_count, o.v_pos, &o,
                                  nullptr, px, py);
  return view && row >= 0 ? list_map_index(view, row) : row;
}

int32_t element_at(const obj_rec& o, int32_t px, int32_t py) {
  if (o.typ == QE_I_BOX) return icon_list_item_at(&o, px, py);
  if (o.typ == QE_L_BOX) return list_line_at(o, px, py);
  return -1;
}

// The window's task and resource current for the walk, and back after it.
class WindowContext {
 public:
  explicit WindowContext(const window_rec& w) : task_(current_task()), rsc_(current_rsc()) {
    if (w.task >= 0) set_current_task(w.task);
    if (w.resource >= 0) rs_change(w.resource);
    env_ = alloc_env();
    select_window_area(w.tree, 0);
  }
  ~WindowContext() {
    free_env(env_);
    set_current_task(task_);
    rs_change(rsc_);
  }
  WindowContext(const WindowContext&) = delete;
  WindowContext& operator=(const WindowContext&) = delete;

 private:
  int32_t task_;
  int32_t rsc_;
  draw_env* env_;
};

}  // namespace

int32_t point_in_rect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t px, int32_t py) {
  if (w < 0 || h < 0) return 0;
  const int64_t right = int64_t(x) + (w ? w - 1 : 0), bottom = int64_t(y) + (h ? h - 1 : 0);
  return px >= x && px <= right && py >= y && py <= bottom ? 1 : 0;
}

int32_t point_in_box(const QeRect& b, int32_t px, int32_t py) {
  if (b.w < 0 || b.h < 0) return point_in_rect(b.x, b.y, b.w, b.h, px, py);
  return px >= b.x && px < int64_t(b.x) + b.w && py >= b.y && py < int64_t(b.y) + b.h ? 1 : 0;
}

int32_t point_in_obj(const obj_rec* o, int32_t px, int32_t py) {
  return o ? point_in_box({o->x, o->y, o->width, o->height}, px, py) : 0;
}

int32_t hit_object(window_rec* w, int32_t* object, int32_t* element, int32_t filter) {
  if (object) *object = -1;
  if (element) *element = -1;
  if (!w || !has_tree(*w)) return 0;
  const PressPosition p = last_press_position();
  obj_rec* head = w->tree;
  const bool selectable_only = filter == kHitSelectableOnly && head->event_mode == 0;
  int32_t end = 1;
  while (end < kMaxTreeObjects && head[end].typ != QE_END_OF_TREE) ++end;
  if (end == kMaxTreeObjects) return 0;
  WindowContext context(*w);
  for (int32_t i = end - 1; i >= 1; --i) {
    const obj_rec& o = head[i];
    if (!passes(o, filter, selectable_only) || !point_in_obj(&o, p.x, p.y) || !obj_is_visible(&o)) continue;
    if (filter != kHitMarkedOnly) {
      if (object) *object = o.name;
      if (element) *element = element_at(o, p.x, p.y);
    }
    return 1;
  }
  return 0;
}

}  // namespace qe
