// Memory lists of objects with their screen rectangles.
#include "server/objects/screen_lists.h"

#include <cstring>
#include <vector>

#include "library/core/heap.h"
#include "server/core/obj_visible.h"
#include "server/render/object_colors.h"
#include "server/render/registers/register_layout.h"
#include "server/objects/memory_lists.h"
#include "server/objects/resources.h"
#include "server/objects/value_queries.h"

namespace qe {
namespace {

constexpr int32_t kCurrentPage = 0xFF;

// Writes records while they fit; false when the next one does not.
struct Writer {
  uint8_t* out;
  size_t room;
  int32_t n = 0;
  bool put(const obj_rec* r) {
    if (size_t(n + 1) * sizeof(Object) > room) return false;
    Object o;
    describe_object(r, &o);
    // The rectangle as a client reads it (register pages scrolled), on the screen.
    QeRect screen = obj_screen_rect(r);
    screen.x += o.x - r->x;
    screen.y += o.y - r->y;
    if (r->typ == QE_REGISTER) {
      QeRect page;
      layout_register(r, &page);
      screen = {screen.x + page.x - r->x, screen.y + page.y - r->y, page.w, page.h};
    }
    o.x = screen.x, o.y = screen.y, o.width = screen.w, o.height = screen.h;
    std::memcpy(out + size_t(n) * sizeof(Object), &o, sizeof o);
    ++n;
    return true;
  }
  int32_t finish(bool walked_all, int32_t next) {
    if (walked_all && size_t(n) * sizeof(Object) + 4 <= room) {
      const int32_t end = -1;
      std::memcpy(out + size_t(n) * sizeof(Object), &end, 4);
    }
    return (n & 0xffff) | int32_t(uint32_t(next & 0xffff) << 16);
  }
};

bool listed(const obj_rec* r) { return obj_is_visible(r) && !(r->typ == QE_G_BOX && object_is_transparent(r)); }

int32_t visible_objects(int32_t source, int32_t start, Writer& w) {
  std::vector<obj_rec*> heads;
  const RscGlobals& g = rsc();
  if (source == -1) {
    for (int32_t t = 0; g.trees && t < g.tree_slots(); ++t)
      if (g.trees[t]) heads.push_back(g.trees[t]);
  } else {
    obj_rec* head = find_obj(source, -1);
    if (!head) return -1;
    heads.push_back(head);
  }
  int32_t index = 0, next = start;
  for (obj_rec* head : heads)
    for (obj_rec* r = head; r->typ != QE_END_OF_TREE; ++r, ++index) {
      if (index < start) continue;
      if (listed(r) && !w.put(r)) return w.finish(false, next);
      next = index + 1;
    }
  return w.finish(true, next);
}

int32_t page_objects(int32_t source, int32_t sub, int32_t start, Writer& w) {
  obj_rec* reg = find_obj(source, sub & 0xFFFF);
  if (!reg) return -1;
  int32_t page = (sub >> 16) & 0xFF;
  if (page == kCurrentPage) page = cur_state_index(reg);
  int32_t count = 0;
  obj_rec* group = collect_group_objs(reg, page, nullptr, &count);
  if (!group) return -1;
  int32_t next = start, i = std::max(start, 0);
  bool all = true;
  obj_rec* head = tree_head(reg);
  for (; i < count; ++i) {
    // The buffer holds copies; the records themselves know their tree.
    const obj_rec* r = i == 0 ? head : nullptr;
    for (const obj_rec* o = head; !r && o->typ != QE_END_OF_TREE; ++o)
      if (o->name == group[i].name && o != head) r = o;
    if (!w.put(r ? r : &group[i])) {
      all = false;
      break;
    }
    next = i + 1;
  }
  qe_free(group);
  return w.finish(all, next);
}

}  // namespace

QeRect obj_screen_rect(const obj_rec* r) {
  const obj_rec* head = tree_head(const_cast<obj_rec*>(r));
  if (!head || head == r) return {r->x, r->y, r->width, r->height};
  return {head->x + r->x, head->y + head->height + r->y, r->width, r->height};
}

int32_t write_screen_records(int32_t mode, int32_t source, int32_t sub, int32_t start, uint8_t* out, size_t room) {
  const bool was = test_state_flag(kFlagMemlist) != 0;
  set_state_flag(kFlagMemlist);
  Writer w{out, room};
  const int32_t result = mode == 13 ? visible_objects(source, start, w) : page_objects(source, sub, start, w);
  if (!was) clear_state_flag(kFlagMemlist);
  return result;
}

}  // namespace qe
