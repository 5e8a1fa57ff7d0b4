// Laying children out for a new window size, in the two forms the server
// uses: relayout_child (window, child) for changed descriptions, and
// relayout_child (container, object, type) with find_adjacent_object for
// window resizing; and the list of linked scroll lines.
#include "server/objects/relayout.h"

#include <algorithm>
#include <vector>

#include "server/forms/resize_layout.h"
#include "server/objects/set_handlers.h"
#include "server/objects/standin_object_changes.h"

namespace qe {
namespace {

constexpr uint32_t kWidthProp = 0x4000, kHeightProp = 0x8000, kGravityRight = 0x10000, kGravityBottom = 0x20000;
constexpr uint32_t kResizeWidth = 0x40000, kResizeHeight = 0x80000;
constexpr int32_t kFarthest = 9999;

std::vector<obj_rec*>& links() {
  static std::vector<obj_rec*> list;
  return list;
}
bool& links_made() {
  static bool made = false;
  return made;
}

struct Rect {
  int32_t x, y, w, h;
};

Rect design_of(const obj_rec* o) {
  if (o->design_rect[2] || o->design_rect[3])
    return {o->design_rect[0], o->design_rect[1], o->design_rect[2], o->design_rect[3]};
  return {o->x, o->y, o->width, o->height};
}
Rect current_of(const obj_rec* o) { return {o->x, o->y, o->width, o->height}; }

int64_t div0(int64_t a, int64_t b) { return b ? a / b : 0; }

obj_rec* owner_of(obj_rec* head, const obj_rec* o) {
  if (o->refer_to_obj < 0) return nullptr;
  for (obj_rec* r = head + 1; r->typ != QE_END_OF_TREE; ++r)
    if (r->name == o->refer_to_obj && r != o) return r;
  return nullptr;
}

}  // namespace

obj_rec* find_adjacent_object(int32_t side, obj_rec* object, obj_rec* tree, int32_t type) {
  if (side < 1 || side > 4 || !object || !tree) return nullptr;
  const bool current = type < 0;
  const int16_t want = int16_t(current ? -type : type);
  const Rect o = current ? current_of(object) : design_of(object);
  obj_rec* best = nullptr;
  int32_t best_distance = kFarthest + 1;
  for (obj_rec* r = tree + 1; r->typ != QE_END_OF_TREE; ++r) {
    if (r == object || r->typ != want || r->refer_to_obj != object->refer_to_obj ||
        r->refer_to_nr != object->refer_to_nr)
      continue;
    const Rect c = current ? current_of(r) : design_of(r);
    int64_t d = -1;
    if (side <= 2) {
      const int64_t cx = int64_t(o.x) + o.w / 2;
      if (!(cx > c.x && cx < int64_t(c.x) + c.w)) continue;
      d = side == 1 ? int64_t(c.y) - (int64_t(o.y) + o.h) : int64_t(o.y) - (int64_t(c.y) + c.h);
    } else {
      const int64_t cy = int64_t(o.y) + o.h / 2;
      if (!(cy > c.y && cy < int64_t(c.y) + c.h)) continue;
      d = side == 3 ? int64_t(o.x) - (int64_t(c.x) + c.w) : int64_t(c.x) - (int64_t(o.x) + o.w);
    }
    if (d >= 0 && d <= kFarthest && d < best_distance) best = r, best_distance = int32_t(d);
  }
  if (!best && (want == QE_H_LINE || want == QE_V_LINE)) {
    obj_rec* owner = owner_of(tree, object);
    if (owner && owner->refer_to_obj != object->name) return find_adjacent_object(side, owner, tree, type);
  }
  return best;
}

void relayout_child(obj_rec* window, obj_rec* child) {
  const Rect wd = design_of(window);
  const int64_t W0 = wd.w, H0 = wd.h, W1 = window->width, H1 = window->height;
  if (W0 <= 0 || H0 <= 0) return;
  const Rect c = design_of(child);
  int64_t L0 = 0, L1 = 0, R0 = W0, R1 = W1, T0 = 0, T1 = 0, B0 = -H0, B1 = -H1;
  if (obj_rec* l = find_adjacent_object(3, child, window, QE_V_LINE))
    L0 = int64_t(design_of(l).x) + design_of(l).w, L1 = int64_t(l->x) + l->width;
  if (obj_rec* r = find_adjacent_object(4, child, window, QE_V_LINE)) R0 = design_of(r).x, R1 = r->x;
  if (obj_rec* t = find_adjacent_object(1, child, window, QE_H_LINE)) T0 = design_of(t).y, T1 = t->y;
  if (obj_rec* b = find_adjacent_object(2, child, window, QE_H_LINE))
    B0 = int64_t(design_of(b).y) + design_of(b).h, B1 = int64_t(b->y) + b->height;
  const int64_t dx = c.x - L0;
  int64_t x = L1 + dx, w = c.w;
  if (window->attr & kWidthProp) x = div0(W1 * c.x, W0), w = div0(W1 * c.w, W0);
  else if (child->attr & kWidthProp) x = L1 + div0((R1 - L1) * dx, R0 - L0), w = div0(c.w * (R1 - L1), R0 - L0);
  else if (child->attr & kResizeWidth) w = c.w + (R1 - R0) - (L1 - L0);
  else if (child->attr & kGravityRight) x = c.x - R0 + R1;
  const int64_t dy = c.y - B0, g = T0 - c.h - c.y;
  int64_t y = T1 - c.h - g, h = c.h;
  if (window->attr & kHeightProp) y = div0(H1 * c.y, H0), h = div0(H1 * c.h, H0);
  else if (child->attr & kHeightProp) y = B1 + div0((T1 - B1) * dy, T0 - B0), h = div0((T1 - B1) * c.h, T0 - B0);
  else if (child->attr & kResizeHeight) y = B1 + dy, h = T1 - (B1 + dy) - g;
  else if (child->attr & kGravityBottom) y = B1 + dy;
  child->x = int32_t(x), child->y = int32_t(y), child->width = int32_t(w), child->height = int32_t(h);
}

void relayout_child(obj_rec* container, obj_rec* object, int32_t type) {
  obj_rec* head = tree_head(container);
  obj_rec* owner = owner_of(head, object);
  obj_rec* anchor[4] = {find_adjacent_object(3, object, head, QE_V_LINE), find_adjacent_object(4, object, head, QE_V_LINE),
                        find_adjacent_object(1, object, head, QE_H_LINE), find_adjacent_object(2, object, head, QE_H_LINE)};
  for (obj_rec*& a : anchor)
    if (!a) a = owner;
  if (!object->design_rect[2] && !object->design_rect[3] && !object->design_rect[0] && !object->design_rect[1])
    object->design_rect[0] = object->x, object->design_rect[1] = object->y, object->design_rect[2] = object->width,
    object->design_rect[3] = object->height;
  const Rect cd = design_of(container);
  int64_t l = 0, h = 0, m = container->width, o = cd.w, r = 0, t = 0, u = -int64_t(container->height), v = -int64_t(cd.h);
  if (anchor[0]) l = anchor[0]->x, h = design_of(anchor[0]).x;
  if (anchor[1]) {
    m = anchor[1]->x, o = design_of(anchor[1]).x;
    if (anchor[1]->typ == QE_REGISTER) m += anchor[1]->width, o += design_of(anchor[1]).w;
  }
  if (anchor[2]) r = anchor[2]->y, t = design_of(anchor[2]).y;
  if (anchor[3]) u = int64_t(anchor[3]->y) + anchor[3]->height, v = int64_t(design_of(anchor[3]).y) + design_of(anchor[3]).h;
  const Rect d = design_of(object);
  const int64_t dx = d.x, dy = d.y, dw = d.w, dh = d.h;
  const int64_t cw = container->width, cdw = cd.w, ch = container->height, chd = cd.h;
  int64_t x = object->x, y = object->y, w = dw, hh = dh;
  bool vertical = true;
  const bool zoom_x = (container->attr & kWidthProp) && cdw > 0;
  if (object->typ == QE_V_LINE && !(container->attr & kWidthProp)) {
    x = (object->attr & kGravityRight) ? dx + m - o : dx;
  } else {
    if (zoom_x) x = cw * dx / cdw, w = cw * (dw + dx) / cdw - x;
    else if (!(object->attr & kWidthProp)) {
      if (object->attr & kGravityRight) x = dx + m - o;
      else {
        x = dx + l - h;
        if (object->attr & kResizeWidth) w = dw + (m - o) - (l - h);
      }
    } else if (o != h) {
      x = l + (dx - h) * (m - l) / (o - h), w = dw * (m - l) / (o - h);
    }
    if (object->typ == QE_H_LINE && !(container->attr & kHeightProp) && (object->attr & kResizeHeight))
      y = dy + u - v, vertical = false;
  }
  if (vertical) {
    if ((container->attr & kHeightProp) && chd > 0) {
      const int64_t F = ch * (chd + dy) / chd;
      hh = ch * (dh + chd + dy) / chd - F, y = F - ch;
    } else if (!(object->attr & kHeightProp)) {
      if (object->attr & kGravityBottom) y = dy + u - v;
      else if (object->attr & kResizeHeight) y = dy + u - v, hh = dh + (r - t) - (u - v);
      else y = dy + r - t;
    } else if (t != v) {
      y = u + (dy - v) * (r - u) / (t - v), hh = dh * (r - u) / (t - v);
    }
  }
  object->x = int32_t(x), object->y = int32_t(y), object->width = int32_t(w), object->height = int32_t(hh);
  switch (object->typ) {
    case QE_G_BOX:
      if (!test_state_flag(126) && !test_state_flag(76)) gbox_refit_view(object);
      break;
    case QE_ICON:
      if (!test_state_flag(76)) {
        auto* v = reinterpret_cast<uint8_t*>(&object->v_pos);
        v[2] = uint8_t(object->width / 32), v[3] = uint8_t(object->height / 32);
      }
      break;
    case QE_H_LINE:
      object->height = 0;
      break;
    case QE_V_LINE:
      object->width = 0;
      break;
    default:
      break;
  }
  (void)type;
}

namespace {

bool is_menu_type(int16_t t) { return t == QE_MAIN_MENU || t == QE_SUB_MENU; }

// Whether `r` takes `o` as one of its anchors.
bool anchored_on(obj_rec* head, obj_rec* r, const obj_rec* o) {
  if (r == o || is_menu_type(r->typ) || r->typ == QE_END_OF_TREE) return false;
  if (o->typ != QE_REGISTER && o->name >= 0 && r->refer_to_obj == o->name) return true;
  if ((o->typ != QE_V_LINE && o->typ != QE_H_LINE) || r->refer_to_obj != o->refer_to_obj ||
      r->refer_to_nr != o->refer_to_nr)
    return false;
  const int32_t first = o->typ == QE_V_LINE ? 3 : 1;
  return find_adjacent_object(first, r, head, o->typ) == o || find_adjacent_object(first + 1, r, head, o->typ) == o;
}

void add_rect(QeRect* u, const QeRect& r) {
  if (r.w <= 0 && r.h <= 0) return;
  if (u->w <= 0 && u->h <= 0) {
    *u = r;
    return;
  }
  const int64_t x0 = std::min(u->x, r.x), y0 = std::min(u->y, r.y);
  const int64_t x1 = std::max(int64_t(u->x) + u->w, int64_t(r.x) + r.w);
  const int64_t y1 = std::max(int64_t(u->y) + u->h, int64_t(r.y) + r.h);
  *u = {int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)};
}

}  // namespace

int32_t relayout_followers(obj_rec* object, QeRect* changed, std::vector<int32_t>* numbers) {
  QeRect united{0, 0, 0, 0};
  int32_t moved = 0;
  obj_rec* head = object ? tree_head(object) : nullptr;
  if (head && !(head->attr & 0x2000)) {
    // Followers are kept by number: laying one out never moves records, but
    // a number is what survives if it ever did.
    std::vector<int32_t> queue{object->name};
    std::vector<int32_t> done;
    const int32_t records = tree_records(head);
    for (size_t k = 0; k < queue.size() && int32_t(done.size()) < records; ++k) {
      obj_rec* leader = nullptr;
      for (obj_rec* r = head + 1; r->typ != QE_END_OF_TREE && !leader; ++r)
        if (r->name == queue[k]) leader = r;
      if (!leader) continue;
      done.push_back(leader->name);
      for (obj_rec* r = head + 1; r->typ != QE_END_OF_TREE; ++r) {
        if (std::find(done.begin(), done.end(), r->name) != done.end() || !anchored_on(head, r, leader)) continue;
        const QeRect before{r->x, r->y, r->width, r->height};
        relayout_child(head, r, r->typ);
        const QeRect after{r->x, r->y, r->width, r->height};
        if (before.x == after.x && before.y == after.y && before.w == after.w && before.h == after.h) continue;
        add_rect(&united, before);
        add_rect(&united, after);
        ++moved;
        if (numbers) numbers->push_back(r->name);
        if (std::find(queue.begin(), queue.end(), r->name) == queue.end()) queue.push_back(r->name);
      }
    }
  }
  if (changed) *changed = united;
  return moved;
}

int32_t collect_scroll_links(obj_rec* line) {
  if (links_made() || !line || line->group == 0) return 0;
  links().clear();
  for (obj_rec* r = tree_head(line) + 1; r->typ != QE_END_OF_TREE; ++r)
    if ((r->typ == QE_H_LINE || r->typ == QE_V_LINE) && r->group == line->group &&
        r->refer_to_obj == line->refer_to_obj && r->refer_to_nr == line->refer_to_nr)
      links().push_back(r);
  std::stable_sort(links().begin(), links().end(),
                   [](const obj_rec* a, const obj_rec* b) { return a->elements > b->elements; });
  links_made() = true;
  return 1;
}

void free_scroll_links() {
  links().clear();
  links_made() = false;
}

obj_rec** scroll_links(int32_t* count) {
  *count = int32_t(links().size());
  return links().data();
}

}  // namespace qe
