#include "server/core/obj_visible.h"

#include "server/objects/lookup.h"
#include "server/render/registers/register_layout.h"

namespace qe {
namespace {

constexpr int kFlagAllVisible = 246;
constexpr int kFlagAllVisibleToo = 235;
constexpr int kFlagNoneVisible = 68;
constexpr int kFlagNoPageTest = 240;
constexpr uint32_t kAttrHidden = 0x100;
constexpr uint32_t kAttrNotCovering = 0x4000000;
// Register pages nest; a longer chain can only come from a loop.
constexpr int kMaxDepth = 64;

bool is_line(const obj_rec* o) { return o->typ == QE_H_LINE || o->typ == QE_V_LINE; }

bool inside(const QeRect& outer, const QeRect& r) {
  return r.x >= outer.x && r.y >= outer.y && int64_t(r.x) + r.w <= int64_t(outer.x) + outer.w &&
         int64_t(r.y) + r.h <= int64_t(outer.y) + outer.h;
}

// A register on the object's own level that lies over it.
bool covered_by_register(const obj_rec* o) {
  const obj_rec* head = tree_head(const_cast<obj_rec*>(o));
  if (!head) return false;
  const QeRect r{o->x, o->y, o->width, o->height};
  for (const obj_rec* k = head + 1; k->typ != QE_END_OF_TREE; ++k) {
    if (k->typ != QE_REGISTER || k == o || k->refer_to_obj != -1 || (k->attr & (kAttrNotCovering | kAttrHidden)))
      continue;
    if (inside({k->x, k->y, k->width, k->height}, r)) return true;
  }
  return false;
}

const obj_rec* find_register(const obj_rec* o) {
  const obj_rec* head = tree_head(const_cast<obj_rec*>(o));
  if (!head) return nullptr;
  for (const obj_rec* k = o - 1; k > head; --k)
    if (k->typ == QE_REGISTER && k->name == o->refer_to_obj) return k;
  for (const obj_rec* k = head + 1; k->typ != QE_END_OF_TREE; ++k)
    if (k->typ == QE_REGISTER && k->name == o->refer_to_obj) return k;
  return nullptr;
}

// Whether the object lies in the register's page as it is scrolled now.
bool on_shown_part(const obj_rec* o, const obj_rec* reg) {
  QeRect r{o->x, o->y, o->width, o->height};
  if (is_line(o)) {
    const int32_t k = o->design & 7;
    r = {r.x - k, r.y - k, r.w + 2 * k, r.h + 2 * k};
  }
  QeRect page{};
  layout_register(reg, &page);
  if (reg->h_length > 0) page.x -= reg->h_pos;
  if (reg->v_length > 0) page.y += reg->v_pos;
  return rects_overlap(page, r) != 0;
}

}  // namespace

int32_t obj_is_visible(const obj_rec* o) {
  if (test_state_flag(kFlagAllVisible) || test_state_flag(kFlagAllVisibleToo)) return 1;
  if (test_state_flag(kFlagNoneVisible) || !o) return 0;
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    if (is_line(o)) {
      const obj_rec* head = tree_head(const_cast<obj_rec*>(o));
      const bool shown = (o->handle & 1) || !(o->attr & kAttrHidden) || (head && head->event_mode != 0);
      if (!shown) return 0;
    } else {
      if (o->attr & kAttrHidden) return 0;
      if (o->typ == QE_END_OF_TREE) return 0;
      if (o->typ != QE_MAIN_MENU && (o->width <= 0 || o->height <= 0)) return 0;
    }
    if (o->refer_to_obj == -1) {
      if ((o->typ == QE_BITMAP || o->typ == QE_G_BOX) && covered_by_register(o)) return 0;
      return 1;
    }
    const obj_rec* reg = find_register(o);
    if (!reg || cur_state_index(reg) != o->refer_to_nr) return 0;
    if (!test_state_flag(kFlagNoPageTest) && !on_shown_part(o, reg)) return 0;
    o = reg;
  }
  return 0;
}

}  // namespace qe
