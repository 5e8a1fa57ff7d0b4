#include "server/forms/window_ops.h"

#include <algorithm>

#include "library/core/heap.h"
#include "server/core/memory.h"
#include "server/core/window_buffers.h"
#include "server/core/window_stack.h"
#include "server/forms/areas.h"
#include "server/forms/resize_layout.h"
#include "server/forms/splitters.h"
#include "server/objects/area_rec.h"
#include "server/objects/window_areas.h"
#include "server/render/visible_pieces.h"
#include "server/win32/display_open.h"

namespace qe {
namespace {

constexpr uint32_t kAttrMaximised = 0x40;
constexpr int16_t kElementMenu = 0x1000;
constexpr int kFlagUnclipped = 126;

bool valid(const obj_rec* o) { return o && _qe_addr_check(reinterpret_cast<intptr_t>(o)); }
bool window_ok(const window_rec* w) { return w && valid(w->tree) && w->tree->typ == QE_FIRSTOBJECT; }

// An area record: the caller's, else one of our own (freed with the holder).
struct Areas {
  explicit Areas(area_rec* given) : rec(given) {
    if (!rec) rec = own = static_cast<area_rec*>(mem_alloc(sizeof(area_rec)));
  }
  ~Areas() { (void)mem_free(own); }
  Areas(const Areas&) = delete;
  Areas& operator=(const Areas&) = delete;
  area_rec* rec = nullptr;
  area_rec* own = nullptr;
};

void set_rect(obj_rec* o, const QeRect& r) { o->x = r.x, o->y = r.y, o->width = r.w, o->height = r.h; }

// The object's own rectangle in window coordinates (y up), lines as thick as
// their style.
QeRect placed_rect(const obj_rec* o, const QeRect& client) {
  QeRect r{client.x + o->x, client.y + client.h + o->y, o->width, o->height};
  if (o->typ == QE_V_LINE) r.w = o->design & 7;
  if (o->typ == QE_H_LINE) r.h = o->design & 7;
  return r;
}

}  // namespace

int32_t maximize_window(window_rec* w, area_rec* areas) {
  if (!window_ok(w)) return -1;
  obj_rec* tree = w->tree;
  Areas a(areas);
  if (a.rec) (void)calc_window_areas(tree, a.rec);
  tree->attr |= kAttrMaximised;
  if (a.rec) {
    const QeRect& frame = a.rec->rect[kAreaObject];
    w->normal_x = frame.x, w->normal_y = frame.y, w->normal_w = frame.w, w->normal_h = frame.h;
  }
  int32_t mx = 0, my = 0, mw = 0, mh = 0;
  if (monitor_rect_of_obj(tree, &mx, &my, &mw, &mh) != 0) {
    const ScreenState& s = screen_state();
    mx = 0, my = 0, mw = s.width_1 + 1, mh = s.height_1 + 1;
  }
  maximizing = 1;
  (void)set_window_size(tree, mx, my, mw, mh);
  maximizing = 0;
  set_rect(tree, {mx, my, mw, mh});
  return 0;
}

int32_t restore_window(window_rec* w) {
  if (!window_ok(w)) return -1;
  obj_rec* tree = w->tree;
  Areas a(nullptr);
  tree->attr &= ~kAttrMaximised;
  QeRect frame{tree->x, tree->y, tree->width, tree->height};
  QeRect client = frame;
  if (a.rec && calc_window_areas(tree, a.rec) == 0) frame = a.rec->rect[kAreaObject], client = a.rec->rect[kAreaClient];
  set_rect(tree, frame);
  tree->attr &= ~kAttrGeometryTaken;
  if (w->normal_w == 0 || w->normal_h == 0)
    w->normal_x = frame.x, w->normal_y = frame.y, w->normal_w = frame.w, w->normal_h = frame.h;
  // Kept where it can be grabbed: its left edge on the screen, its top below
  // the screen's top.
  const ScreenState& s = screen_state();
  const int32_t screen_w = s.width_1 + 1, screen_h = s.height_1 + 1;
  w->normal_x = std::min(w->normal_x, screen_w + frame.x - client.x - 1);
  if (w->normal_y + w->normal_h > screen_h) w->normal_y = screen_h - w->normal_h;
  maximizing = 1;
  (void)set_window_size(tree, w->normal_x, w->normal_y, w->normal_w, w->normal_h);
  maximizing = 0;
  set_rect(tree, {w->normal_x, w->normal_y, w->normal_w, w->normal_h});
  if (a.rec && calc_window_areas(tree, a.rec) == 0 && area_present(a.rec->rect[kAreaClient]))
    set_rect(tree, a.rec->rect[kAreaClient]);
  tree->attr |= kAttrGeometryTaken;
  return 0;
}

int32_t window_outer_size(const obj_rec* tree, int32_t* width, int32_t* height) {
  if (!valid(tree) || tree->typ != QE_FIRSTOBJECT || !find_window_of_obj(tree)) return 0;
  int32_t w = 0, h = 0;
  if (min_window_size(const_cast<obj_rec*>(tree), &w, &h) < 0) return 0;
  if (tree->elements & kElementMenu) h += window_metrics().menu_height;
  if (width) *width = w;
  if (height) *height = h;
  return 1;
}

int32_t object_visible_rect(const obj_rec* object, QeRect* out) {
  QeRect r{0, 0, 0, 0};
  window_rec* w = valid(object) ? find_window_of_obj(object) : nullptr;
  area_rec a;
  if (w && valid(w->tree) && calc_window_areas(w->tree, &a) == 0) {
    const QeRect client = a.rect[kAreaClient];
    if (object->typ == QE_FIRSTOBJECT) {
      r = client;
    } else {
      r = placed_rect(object, client);
      if (!test_state_flag(kFlagUnclipped)) {
        if (!intersect_rects(r, client, &r)) r = {r.x, r.y, 0, 0};
        int guard = 0;
        for (obj_rec* o = owner_object(const_cast<obj_rec*>(object)); o && guard < 64; o = owner_object(o), ++guard)
          if (!intersect_rects(r, placed_rect(o, client), &r)) r = {r.x, r.y, 0, 0};
      }
    }
  }
  if (out) *out = r;
  return r.w > 0 && r.h > 0 ? 1 : 0;
}

int32_t clip_to_object(const obj_rec* object) {
  QeRect r;
  const int32_t shown = object_visible_rect(object, &r);
  set_clip_xywh(r.x, r.y, r.w, r.h);
  if (valid(object) && (object->typ == QE_FIRSTOBJECT || object->typ == QE_MAIN_MENU || object->typ == QE_SUB_MENU))
    return 1;
  return shown;
}

}  // namespace qe
