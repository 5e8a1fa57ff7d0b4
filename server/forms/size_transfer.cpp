#include "server/forms/size_transfer.h"

#include <string>

#include "server/core/request_loop.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/objects/tree_ops.h"
#include "server/render/object_redraw.h"
#include "server/win32/pointer_proc.h"

namespace qe {
namespace {

constexpr int32_t kNoNamePart = 0x0F092804;

// The file name's own part: after the last '/' or '\', without ".rsc".
std::string name_part(const char* name) {
  std::string s(name ? name : "");
  const size_t slash = s.find_last_of("/\\");
  if (slash != std::string::npos) s.erase(0, slash + 1);
  for (const char* ext : {".rsc", ".RSC"})
    if (s.size() >= 4 && s.compare(s.size() - 4, 4, ext) == 0) s.resize(s.size() - 4);
  return s;
}

// The target resource as the task can name it; -1 with the error word set.
int32_t named_resource(int32_t index) {
  const rsc_rec* slot = rsc_slot(index);
  if (!slot || !slot->name) {
    RscScope scope;
    return rs_change(index) < 0 ? -1 : index;  // sets the word of a slot without a name
  }
  if (name_part(slot->name).empty()) {
    error_word = kNoNamePart;
    return -1;
  }
  RscScope scope;
  return rs_change_name(slot->name);
}

}  // namespace

int32_t transfer_sized_object(obj_rec* object, const QeRect& r, int32_t x, int32_t y) {
  const window_rec* source = object ? find_window_of_obj(object) : nullptr;
  if (!source || r.w <= 0 || r.h <= 0) return -1;
  const int32_t source_window = source->window, source_tree = tree_head(object)->name, number = object->name;
  const int32_t source_rsc = source->resource >= 0 ? source->resource : rsc_of_tree(object);
  const window_rec* target = find_window_by_handle(window_at_point(x, y));
  if (!target || !target->tree || target->window == source_window) return -1;
  if (target->resource == source_rsc) return -1;
  const int32_t target_window = target->window, target_tree = target->tree->name;
  const int32_t rsc = named_resource(target->resource);
  if (rsc < 0) return -1;
  const int32_t copy = obj_copy(source_rsc, source_tree, number, rsc, target_tree, 0, -1);
  if (copy < 0) return -1;
  // Placed where it was sized, in the target's client coordinates.
  RscScope scope;
  if (rs_change(rsc) < 0) return -1;
  obj_rec* c = find_obj(target_tree, copy);
  target = find_window_by_handle(target_window);
  if (!c || !target) return copy;
  draw_env* env = alloc_env();
  if (select_window_area(target->tree, 0) == 0) {
    const DrawingState& ds = drawing_state();
    c->x = c->design_rect[0] = r.x - ds.origin_x;
    c->y = c->design_rect[1] = r.y - ds.origin_y;
    c->width = c->design_rect[2] = r.w;
    c->height = c->design_rect[3] = r.h;
    c->stat &= uint8_t(~0x10);
    (void)redraw_obj(c);
  }
  free_env(env);
  return copy;
}

}  // namespace qe
