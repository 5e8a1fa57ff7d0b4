#include "settled_order.h"

#include <array>
#include <vector>

#include "tree_ops.h"

namespace qe {
namespace {

// Everything of a record the drawing order reads (compare_draw_order and the
// page gathering of sort_tree); a tree's position in memory breaks ties, so a
// record's place in the list counts too.
struct OrderKey {
  int16_t typ, name, refer_to_obj, refer_to_nr;
  int8_t group, position;
  bool background;
  int32_t x, y, width, height;
  bool operator==(const OrderKey&) const = default;
};

OrderKey key_of(const obj_rec& r) {
  return {r.typ, r.name, r.refer_to_obj, r.refer_to_nr, r.group, r.position,
          (r.attr & kAttrBackground) != 0, r.x, r.y, r.width, r.height};
}

struct Settled {
  const obj_rec* head = nullptr;
  bool number_order = false;
  std::vector<OrderKey> keys;
};

// A few trees are redrawn over and over; the oldest entry makes room.
constexpr size_t kRemembered = 8;
std::array<Settled, kRemembered> g_settled;
size_t g_next = 0;

Settled* find(const obj_rec* head) {
  for (Settled& s : g_settled)
    if (s.head == head) return &s;
  return nullptr;
}

}  // namespace

bool order_settled(const obj_rec* head, int32_t n) {
  const Settled* s = find(head);
  if (!s || s->number_order != tree_switches().number_order || s->keys.size() != size_t(n)) return false;
  for (int32_t i = 0; i < n; ++i)
    if (!(key_of(head[i]) == s->keys[size_t(i)])) return false;
  return true;
}

void settle_order(const obj_rec* head, int32_t n) {
  Settled* s = find(head);
  if (!s) {
    s = &g_settled[g_next];
    g_next = (g_next + 1) % kRemembered;
  }
  s->head = head;
  s->number_order = tree_switches().number_order;
  s->keys.clear();
  // Register pages come from the resource's state tables, which the keys do
  // not hold: such trees are sorted every time.
  for (int32_t i = 0; i < n; ++i)
    if (head[i].typ == QE_REGISTER) {
      s->head = nullptr;
      return;
    }
  for (int32_t i = 0; i < n; ++i) s->keys.push_back(key_of(head[i]));
}

}  // namespace qe
