// Register pages move with their offsets by moving their objects: drawing
// then needs no page-offset arithmetic.
#include "server/render/object_changes_redraw.h"

#include <algorithm>

#include "server/objects/object.h"
#include "server/render/object_draw.h"
#include "server/render/object_geometry.h"

namespace qe {
namespace {

constexpr uint32_t kAttrHidden = 0x100;
constexpr uint32_t kAttrEditing = 0x20;  // attr bit 5: in edit mode
constexpr int kFlagBackgroundPainting = 108, kFlagNoRefresh = 164;
constexpr int kMaxRegisterDepth = 16;  // pages on pages; deeper trees are cut off

bool overlap(const QeRect& a, const QeRect& b) {
  QeRect unused{};
  return intersect_rects(a, b, &unused) != 0;
}

void shift_pages(obj_rec* reg, int32_t dx, int32_t dy, int depth) {
  if (depth > kMaxRegisterDepth) return;
  for (obj_rec* o = reg + 1; o->typ != QE_END_OF_TREE; ++o) {
    if (o->refer_to_obj != reg->name) continue;
    o->x -= dx;
    o->y += dy;
    if (o->typ == QE_REGISTER) shift_pages(o, dx, dy, depth + 1);
  }
}

}  // namespace

int32_t refresh_objs_above(const QeRect* limit, obj_rec* obj, int32_t draw) {
  if (!obj || test_state_flag(kFlagBackgroundPainting) || test_state_flag(kFlagNoRefresh)) return 0;
  obj_rec* head = tree_head(obj);
  const QeRect own = object_outer_rect(obj);
  int32_t count = 0;
  for (obj_rec* o = obj + 1; o->typ != QE_END_OF_TREE; ++o) {
    if (o->refer_to_obj != obj->refer_to_obj || (o->attr & kAttrHidden)) continue;
    if (!overlap(object_outer_rect(o), own)) continue;
    ++count;
    if (!draw) break;
    if (limit && !overlap(object_outer_rect(o), *limit)) continue;
    (void)obj_draw(o, head);
  }
  return count;
}

void shift_register_pages(obj_rec* reg, int32_t dx, int32_t dy) {
  if (reg && reg->typ == QE_REGISTER && (dx || dy)) shift_pages(reg, dx, dy, 0);
}

void set_register_offset(obj_rec* reg, int32_t x, int32_t y) {
  if (!reg || reg->typ != QE_REGISTER) return;
  const int32_t nx = x == -1 ? reg->h_pos : std::clamp(x, 0, 0x7FFF);
  const int32_t ny = y == -1 ? reg->v_pos : std::max(y, 0);
  shift_register_pages(reg, nx - reg->h_pos, ny - reg->v_pos);
  reg->h_pos = int16_t(nx);
  reg->v_pos = ny;
}

std::unique_ptr<obj_rec> clone_edit_object(obj_rec* obj) {
  if (!obj || (obj->typ != QE_COMBO_BOX && obj->typ != QE_SPIN_CONTROL) || (obj->attr & kAttrEditing)) return nullptr;
  auto copy = std::make_unique<obj_rec>(*obj);
  obj->attr |= kAttrEditing;
  obj->design = 12;
  return copy;
}

}  // namespace qe
