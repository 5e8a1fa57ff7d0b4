#include "server/forms/resize_layout.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "server/core/focus_rules.h"
#include "library/core/heap.h"
#include "server/core/memory.h"
#include "server/core/obj_visible.h"
#include "server/forms/areas.h"
#include "server/forms/splitters.h"
#include "server/forms/standin_focus.h"
#include "server/objects/area_rec.h"
#include "server/objects/lookup.h"
#include "server/objects/relayout.h"
#include "server/objects/resources.h"
#include "server/vector/gbox/set_view.h"
#include "server/win32/display_open.h"

namespace qe {
namespace {

constexpr int kFlagPlatformFrame = 14;
constexpr int kFlagLayout = 58;
constexpr int kFlagTrialLayout = 76;
constexpr int kFlagChildLayout = 282;
constexpr uint32_t kAttrNoLayout = 0x2000;
constexpr uint32_t kScaleX = 0x4000, kScaleY = 0x8000, kKeepRight = 0x10000, kKeepBottom = 0x20000;
constexpr uint32_t kStretchX = 0x40000, kStretchY = 0x80000;
// Layout marks in the run-time flag byte: moved vertically, horizontally.
constexpr uint8_t kLayoutMarks = 0x08 | 0x10;
constexpr int32_t kMaxNesting = 32;

struct SelectableCache {
  int32_t tree = -1;  // the cached tree's number
  std::vector<uint8_t> bits;
  bool built = false;
};
SelectableCache& cache() {
  static SelectableCache c;
  return c;
}

bool valid_tree(const obj_rec* tree) {
  return tree && _qe_addr_check(reinterpret_cast<intptr_t>(tree)) && tree->typ == QE_FIRSTOBJECT;
}

bool is_menu(int16_t t) { return t == QE_MAIN_MENU || t == QE_SUB_MENU; }
bool is_line(int16_t t) { return t == QE_H_LINE || t == QE_V_LINE; }

void clear_layout_marks(obj_rec* tree) {
  for (obj_rec* r = tree; ; ++r) {
    r->flag_a &= uint8_t(~kLayoutMarks);
    if (r->typ == QE_END_OF_TREE) break;
  }
}

bool design_missing(const obj_rec* o) { return !o->design_rect[2] && !o->design_rect[3]; }
void set_design(obj_rec* o, const QeRect& r) {
  o->design_rect[0] = r.x, o->design_rect[1] = r.y, o->design_rect[2] = r.w, o->design_rect[3] = r.h;
}
void set_rect(obj_rec* o, const QeRect& r) { o->x = r.x, o->y = r.y, o->width = r.w, o->height = r.h; }
QeRect rect_of(const obj_rec* o) { return {o->x, o->y, o->width, o->height}; }

// The page keys of a register: the low byte of each page's parameter value.
std::vector<int32_t> register_pages(const obj_rec* reg) {
  std::vector<int32_t> keys;
  const RscGlobals& g = rsc();
  if (reg->structur < 0 || reg->structur >= g.state_desc_count || !g.state_descs) return keys;
  const int32_t count = std::max<int32_t>(0, g.state_descs[reg->structur].count);
  for (int32_t i = 0; i < count; ++i)
    if (const state_entry* e = get_state_entry(reg, i)) keys.push_back(*e & 0xff);
  return keys;
}

void clamp_line(obj_rec* line) {
  int32_t lo = 0, hi = 0;
  splitter_range(line, &lo, &hi);
  int32_t& pos = line->typ == QE_V_LINE ? line->x : line->y;
  pos = std::clamp(pos, lo, hi);
}

bool movable_line_beside(obj_rec* o, obj_rec* tree, int32_t side_a, int32_t side_b, int16_t type) {
  for (int32_t side : {side_a, side_b}) {
    obj_rec* l = find_adjacent_object(side, o, tree, type);
    if (l && (l->handle & 0x1)) return true;
  }
  return false;
}

bool button_like(int16_t t) {
  switch (t) {
    case QE_BTEXT: case QE_ETEXT: case QE_SWITCH: case QE_SELECTION_BOX: case QE_CANCEL_BOX: case QE_BICON:
    case QE_OK_BOX: case QE_SWITCH_BOX: case QE_SLIDER_BOX: case QE_COMBO_BOX:
      return true;
    default:
      return false;
  }
}

bool checked_in_trial(int16_t t) {
  return t == QE_ETEXT || t == QE_L_BOX || t == QE_SELECTION_BOX || t == QE_G_BOX ||
         (t >= QE_I_BOX && t <= QE_REGISTER);
}

// The trial layout on a copy of the tree: the shortfall of the objects that
// came out below their minimum size.
void trial_shortfall(obj_rec* tree, int32_t width, int32_t height, int32_t* more_w, int32_t* more_h) {
  *more_w = *more_h = 0;
  RscGlobals& g = rsc();
  const int32_t number = tree->name;
  if (number < 0 || number >= g.tree_slots() || !g.trees || g.trees[number] != tree) return;
  const int32_t records = tree_records(tree);
  auto* copy = static_cast<obj_rec*>(mem_alloc_raw(long(records) * long(sizeof(obj_rec))));
  if (!copy) return;
  std::memcpy(static_cast<void*>(copy), tree, size_t(records) * sizeof(obj_rec));
  for (int32_t i = 0; i < records; ++i)
    if (copy[i].typ == QE_REGISTER) copy[i].ext_rec = nullptr;
  const int was76 = test_state_flag(kFlagTrialLayout), was14 = test_state_flag(kFlagPlatformFrame);
  set_state_flag(kFlagTrialLayout);
  set_state_flag(kFlagPlatformFrame);  // the size asked for is a client size
  g.trees[number] = copy;
  (void)set_window_size(copy, copy->x, copy->y, width, height);
  for (int32_t i = 1; i < records; ++i) {
    obj_rec* o = copy + i;
    if (!checked_in_trial(o->typ)) continue;
    int32_t mw = 0, mh = 0;
    if (min_obj_size(o, &mw, &mh) < 0) continue;
    *more_w = std::max(*more_w, mw - o->width);
    *more_h = std::max(*more_h, mh - o->height);
  }
  for (int32_t i = 0; i < records; ++i)
    if (copy[i].typ == QE_REGISTER && copy[i].ext_rec) free_obj_data(copy + i);
  g.trees[number] = tree;
  (void)mem_free(copy);  // a block the heap refuses is reported and kept
  if (!was14) clear_state_flag(kFlagPlatformFrame);
  if (!was76) clear_state_flag(kFlagTrialLayout);
}

}  // namespace

int32_t maximizing = 0;

int32_t build_selectable_cache(obj_rec* tree) {
  SelectableCache& c = cache();
  if (c.built || !valid_tree(tree)) return 0;
  c.tree = tree->name;
  c.bits.clear();
  for (obj_rec* r = tree; r->typ != QE_END_OF_TREE; ++r) c.bits.push_back(obj_is_selectable(r) ? 1 : 0);
  c.built = true;
  return 1;
}

void free_selectable_cache() {
  cache().built = false;
  cache().bits.clear();
}

int32_t cached_selectable(const obj_rec* object) {
  const SelectableCache& c = cache();
  if (!c.built || !object) return -1;
  const obj_rec* head = tree_head(const_cast<obj_rec*>(object));
  if (!head || head->name != c.tree) return -1;
  const size_t i = size_t(object - head);
  return i < c.bits.size() ? c.bits[i] : -1;
}

int32_t owner_chain_has_flag(obj_rec* object, uint32_t bits) {
  int guard = 0;
  for (obj_rec* o = owner_object(object); o && guard < 64; o = owner_object(o), ++guard)
    if (o->attr & bits) return 1;
  return 0;
}

void gbox_refit_view(obj_rec* object) {
  if (!object || !_qe_addr_check(reinterpret_cast<intptr_t>(object)) || object->typ != QE_G_BOX) return;
  const RscGlobals& g = rsc();
  if (object->structur < 0 || object->structur >= g.gbox_count || !g.gboxes) return;
  const gbox_rec& box = g.gboxes[object->structur];
  int32_t mode = box.stored[0];
  const int32_t view = mode & 0xff;
  if (view == 2 || (object->attr & 0x2000)) mode |= int32_t(0x80000000u);
  const int32_t* v = &box.stored[1];  // whole picture and view: x, y, w, h each
  (void)set_g_view(object, -1, mode, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
}

void relayout_lines(obj_rec* container, int32_t owner) {
  if (!container) return;
  obj_rec* head = tree_head(container);
  obj_rec* end = tree_end(head);
  for (obj_rec* r = end - 1; r > head; --r) {
    if (r->refer_to_obj != owner) continue;
    const bool h_line = r->typ == QE_H_LINE && (r->attr & (kStretchX | kKeepRight | kScaleY));
    const bool v_line = r->typ == QE_V_LINE && (r->attr & (kStretchY | kKeepBottom | kScaleY));
    if (h_line || v_line) relayout_child(container, r, -1);
  }
}

void relayout_children(obj_rec* container, int32_t owner, int32_t page, area_rec* areas) {
  // Registers nest their pages; owners that refer to each other must not
  // nest without end.
  static int32_t depth = 0;
  if (!container || depth >= kMaxNesting) return;
  ++depth;
  const int was = test_state_flag(kFlagChildLayout);
  set_state_flag(kFlagChildLayout);
  obj_rec* head = tree_head(container);
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1)
      for (obj_rec* r = container + 1; r->typ != QE_END_OF_TREE; ++r)
        if (is_line(r->typ) && r->refer_to_obj == owner && r->refer_to_nr == page) clamp_line(r);
    for (obj_rec* r = container + 1; r->typ != QE_END_OF_TREE; ++r) {
      if (is_menu(r->typ) || r->refer_to_obj != owner || r->refer_to_nr != page) continue;
      const QeRect before = rect_of(r);
      relayout_child(head, r, r->typ);
      if (r->typ != QE_REGISTER) continue;
      const QeRect after = rect_of(r);
      if (before.x == after.x && before.y + before.h == after.y + after.h && before.w == after.w && before.h == after.h)
        continue;
      for (int32_t key : register_pages(r)) {
        relayout_lines(head, r->name);
        relayout_children(head, r->name, key, areas);
      }
    }
  }
  if (!was) clear_state_flag(kFlagChildLayout);
  --depth;
}

int32_t set_window_size(obj_rec* tree, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!valid_tree(tree)) return -1;
  if (maximizing == -1) return 0;
  if (width == tree->width && height == tree->height && !maximizing) return 0;
  const int32_t built = build_selectable_cache(tree);
  const int was58 = test_state_flag(kFlagLayout), was14 = test_state_flag(kFlagPlatformFrame);
  set_state_flag(kFlagLayout);
  auto* areas = static_cast<area_rec*>(mem_alloc(sizeof(area_rec)));
  // The designed client rectangle, recorded on the first layout.
  if (design_missing(tree)) {
    if (areas && calc_window_areas(tree, areas) == 0 && area_present(areas->rect[kAreaClient]))
      set_design(tree, areas->rect[kAreaClient]);
    if (design_missing(tree)) set_design(tree, rect_of(tree));
  }
  const QeRect design{tree->design_rect[0], tree->design_rect[1], tree->design_rect[2], tree->design_rect[3]};
  set_rect(tree, design);
  tree->attr |= kAttrGeometryTaken;
  if (areas) (void)calc_window_areas(tree, areas);
  const QeRect frame{x, y, width, height};
  set_rect(tree, frame);
  if (was14) tree->attr |= kAttrGeometryTaken;
  else tree->attr &= ~kAttrGeometryTaken;
  bool took_client = false;
  if (!(tree->attr & kAttrGeometryTaken)) {
    if (areas) {
      (void)calc_window_areas(tree, areas);
      if (area_present(areas->rect[kAreaClient])) set_rect(tree, areas->rect[kAreaClient]);
    }
    tree->attr |= kAttrGeometryTaken;
    took_client = true;
  }
  clear_layout_marks(tree);
  if (!(tree->attr & kAttrNoLayout)) {
    relayout_lines(tree, -1);
    relayout_children(tree, -1, -1, areas);
  }
  clear_layout_marks(tree);
  if (took_client) {
    set_rect(tree, frame);
    tree->attr &= ~kAttrGeometryTaken;
  }
  if (areas) (void)mem_free(areas);
  if (!was58) clear_state_flag(kFlagLayout);
  if (built) free_selectable_cache();
  return 0;
}

int32_t min_window_size(obj_rec* tree, int32_t* width, int32_t* height) {
  if (!valid_tree(tree)) {
    if (width) *width = 0;
    if (height) *height = 0;
    return -1;
  }
  const int32_t built = build_selectable_cache(tree);
  const ScreenState& s = screen_state();
  const int64_t screen_w = s.width_1 + 1, screen_h = s.height_1 + 1;
  int64_t W = 0, H = 0, SW = screen_w, SH = screen_h;
  if (!(tree->attr & 0xe000)) {
    int32_t tdx, tdy, tdw, tdh;
    designed_rect(tree, &tdx, &tdy, &tdw, &tdh);
    for (obj_rec* o = tree + 1; o->typ != QE_END_OF_TREE; ++o) {
      if (is_menu(o->typ)) continue;
      if (!is_line(o->typ) && !obj_is_visible(o)) continue;
      int32_t dx, dy, dw, dh;
      designed_rect(o, &dx, &dy, &dw, &dh);
      const bool owned = o->refer_to_obj >= 0;
      const bool width_counts = !owned || !owner_chain_has_flag(o, 0x800000);
      const bool height_counts = !owned || !owner_chain_has_flag(o, 0x1000000);
      if (button_like(o->typ) && !owned) {
        int64_t need_w = int64_t(o->x) + o->width, need_h = -int64_t(o->y);
        if (o->attr & kKeepRight) need_w = int64_t(tree->width) - o->x;
        else if (o->attr & (kStretchX | kScaleX)) need_w = 0;
        if (o->attr & kKeepBottom) need_h = int64_t(tree->height) + o->y - o->height;
        else if (o->attr & (kStretchY | kScaleY)) need_h = 0;
        if (int64_t(dx) + dw <= tdw) W = std::max(W, need_w);
        if (dy <= 0 && -int64_t(dy) <= tdh) H = std::max(H, need_h);
      } else if (is_line(o->typ) && (o->handle & 0x1)) {
        int32_t lo = 0, hi = 0;
        splitter_range(o, &lo, &hi);
        if (o->typ == QE_V_LINE && !(o->attr & kScaleX) && width_counts) SW = std::min<int64_t>(SW, hi - lo);
        if (o->typ == QE_H_LINE && !(o->attr & kScaleY) && height_counts) SH = std::min<int64_t>(SH, hi - lo);
      } else if (o->typ == QE_L_BOX || o->typ == QE_G_BOX || o->typ == QE_GROUP_BOX || o->typ == QE_I_BOX ||
                 (o->typ == QE_BITMAP && (o->elements & 0x900))) {
        int32_t mw = 0, mh = 0;
        if (min_obj_size(o, &mw, &mh) < 0) continue;
        if ((o->attr & kStretchX) && width_counts && !movable_line_beside(o, tree, 4, 3, QE_V_LINE))
          SW = std::min<int64_t>(SW, int64_t(o->width) - mw);
        if ((o->attr & kStretchY) && height_counts && !movable_line_beside(o, tree, 2, 1, QE_H_LINE)) {
          SH = std::min<int64_t>(SH, int64_t(o->height) - mh);
          H = std::max<int64_t>(H, int64_t(mh) - o->y - o->height);
        }
      }
    }
  }
  SW = std::clamp<int64_t>(SW, 0, screen_w);
  SH = std::clamp<int64_t>(SH, 0, screen_h);
  int64_t w = int64_t(tree->width) - SW, h = int64_t(tree->height) - SH;
  if (!(tree->attr & kScaleX)) w = std::max(w, W);
  if (!(tree->attr & kScaleY)) h = std::max(h, H);
  w = std::max<int64_t>(w, 0), h = std::max<int64_t>(h, 0);
  int32_t more_w = 0, more_h = 0;
  trial_shortfall(tree, int32_t(w), int32_t(h), &more_w, &more_h);
  if (width) *width = int32_t(w + std::max(0, more_w));
  if (height) *height = int32_t(h + std::max(0, more_h));
  if (built) free_selectable_cache();
  return 0;
}

}  // namespace qe
