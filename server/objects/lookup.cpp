#include "lookup.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "library/trace/debug_channel.h"
#include "library/core/heap.h"
#include "resources.h"
#include "server/core/api_area_server.h"
#include "server/core/request_loop.h"
#include "server/core/tasks.h"
#include "object_drawing.h"
#include "settled_order.h"
#include "tree_ops.h"
#include "trees.h"

namespace qe {
namespace {

obj_rec* g_last_tree = nullptr;
int32_t g_no_sort = 0;
int32_t g_font_resource = -1;
uint8_t g_state_flags[kStateFlags / 8] = {};

bool task_named(int32_t task, const char* name) {
  const task_entry* e = server_area().entry(task);
  return e && e->pid != -1 && entry_name_is(*e, name);
}

// The in-place edit tree of the active list of the tree's window (key 0x7FFF).
obj_rec* in_place_edit_object(obj_rec* head) {
  window_rec* w = find_window_of_obj(head);
  if (!w || !w->active_input || w->active_input->typ != QE_L_BOX) return nullptr;
  const RscGlobals& g = rsc();
  int32_t i = w->active_input->structur;
  if (i < 0 || i >= g.list_count || !g.lists) return nullptr;
  obj_rec* edit = g.lists[i].edit_tree;
  if (edit && edit[0].typ != QE_END_OF_TREE && edit[1].name == 0x7FFF) return &edit[1];
  return nullptr;
}

}  // namespace

obj_rec* last_tree() { return g_last_tree; }
int32_t& no_sort_counter() { return g_no_sort; }

obj_rec* find_obj(int32_t tree, int32_t number) {
  const RscGlobals& g = rsc();
  if (current_rsc() < 0 || !g.trees) {
    error_word = kErrNoResource;
    return nullptr;
  }
  int32_t key = number == INT32_MIN ? -1 : number;
  if (tree < -1 || tree >= g.tree_slots()) {
    error_word = kErrBadTree;
    return nullptr;
  }
  if (tree == -1) {
    for (int32_t t = 0; t < g.tree_slots(); ++t) {
      obj_rec* head = g.trees[t];
      if (!head) continue;
      g_last_tree = head + 1;
      for (obj_rec* r = head + 1; r->typ != QE_END_OF_TREE; ++r)
        if (r->name == key) return r;
    }
    g_last_tree = nullptr;
    error_word = kErrNoObjectAnyTree;
    return nullptr;
  }
  obj_rec* head = g.trees[tree];
  if (!head) {
    error_word = kErrEmptyTree;
    return nullptr;
  }
  g_last_tree = head;
  if (key == -1) return head;
  for (obj_rec* r = head + 1; r->typ != QE_END_OF_TREE; ++r)
    if (r->name == key) return r;
  // A key with higher bits set still finds the object numbered by its low 16 bits.
  const int32_t low = key & 0xFFFF;
  for (obj_rec* r = head; r->typ != QE_END_OF_TREE; ++r)
    if (r->name == low) return r;
  if (key == 0x7FFF)
    if (obj_rec* edit = in_place_edit_object(head)) return edit;
  error_word = kErrNoObject;
  return nullptr;
}

obj_rec* find_obj(obj_rec* rec) {
  const RscGlobals& g = rsc();
  if (current_rsc() < 0 || !g.trees) {
    error_word = kErrNoResource;
    return nullptr;
  }
  obj_rec* head = rec ? tree_head(rec) : nullptr;
  if (head && head->name >= 0 && head->name < g.tree_slots() && g.trees[head->name] == head) {
    g_last_tree = head;
    return rec;
  }
  error_word = kErrNotARecord;
  return nullptr;
}

namespace {

obj_rec* writable(obj_rec* r) {
  if (!r) return nullptr;
  const rsc_rec* rec = current_rsc_rec();
  if (rec && rec->share_count != 0 && g_last_tree) {
    int32_t task = current_task();
    window_rec* w = find_window_of_obj(g_last_tree);
    if (w && w->task != task && !is_ime_task(task) && !task_named(task, "QeResEd")) {
      error_word = kErrPermission;
      return nullptr;
    }
  }
  return r;
}

}  // namespace

obj_rec* find_obj_writable(int32_t tree, int32_t number) { return writable(find_obj(tree, number)); }
obj_rec* find_obj_writable(obj_rec* rec) { return writable(find_obj(rec)); }

obj_rec* find_obj_of_type(int32_t tree, int32_t number, int16_t type) {
  obj_rec* r = find_obj_writable(tree, number);
  if (r && r->typ != type) {
    error_word = (kResourceModule << 24) | ((__LINE__ & 0xffff) << 8) | 2;  // wrong object type
    return nullptr;
  }
  return r;
}

obj_rec* tree_head(obj_rec* rec) {
  while (rec->typ != QE_FIRSTOBJECT) --rec;
  return rec;
}

obj_rec* tree_end(obj_rec* rec) {
  while (rec->typ != QE_END_OF_TREE) ++rec;
  return rec;
}

// ---- Drawing order ----

namespace {

struct Gatherer {
  std::vector<obj_rec*> sorted;
  std::vector<char> taken;
  std::vector<obj_rec*> out;

  bool matches(const obj_rec* r, int kind, int32_t owner, int32_t page) const {
    if (r->typ == QE_END_OF_TREE) return false;
    if (kind == QE_FIRSTOBJECT)
      return r->typ == QE_FIRSTOBJECT || r->typ == QE_MAIN_MENU || r->typ == QE_SUB_MENU;
    if (r->refer_to_obj != owner || r->refer_to_nr != page) return false;
    if (kind == -2) return (r->attr & kAttrBackground) != 0;
    return kind == -1 || r->typ == kind;
  }

  void gather(int kind, int32_t owner, int32_t page, int depth) {
    for (size_t i = 0; i < sorted.size(); ++i) {
      if (taken[i] || !matches(sorted[i], kind, owner, page)) continue;
      taken[i] = 1;
      out.push_back(sorted[i]);
      if (sorted[i]->typ == QE_REGISTER && kind != QE_FIRSTOBJECT) register_pages(sorted[i], depth);
    }
  }

  // The pages of a register, each with its background objects first.
  void register_pages(const obj_rec* reg, int depth) {
    const RscGlobals& g = rsc();
    int32_t d = reg->structur;
    if (depth > 32 || reg->name < 0 || d < 0 || d >= g.state_desc_count || !g.state_descs) return;
    const state_desc& s = g.state_descs[d];
    for (int32_t e = 0; e < s.count; ++e) {
      int32_t k = s.first + e;
      if (k < 0 || k >= g.state_entry_count || !g.state_entries) break;
      int32_t page = g.state_entries[k] & 0xFFF;
      gather(-2, reg->name, page, depth + 1);
      gather(-1, reg->name, page, depth + 1);
    }
  }
};

// Each window record, then the objects of the window itself (background ones
// first), each register followed by its pages; true when a record moved.
bool gather_pages(obj_rec* head, int32_t n) {
  Gatherer ga;
  ga.sorted.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n - 1; ++i) ga.sorted.push_back(head + i);
  ga.taken.assign(ga.sorted.size(), 0);
  ga.out.reserve(static_cast<size_t>(n));
  ga.gather(QE_FIRSTOBJECT, 0, 0, 0);
  ga.gather(-2, -1, -1, 0);
  ga.gather(-1, -1, -1, 0);
  for (size_t i = 0; i < ga.sorted.size(); ++i)
    if (!ga.taken[i]) ga.out.push_back(ga.sorted[i]);
  bool moved = false;
  for (size_t i = 0; i < ga.out.size() && !moved; ++i) moved = ga.out[i] != head + i;
  if (!moved) return false;
  std::vector<obj_rec> copy;
  copy.reserve(ga.out.size());
  for (const obj_rec* r : ga.out) copy.push_back(*r);
  std::memcpy(static_cast<void*>(head), copy.data(), copy.size() * sizeof(obj_rec));
  return true;
}

}  // namespace

obj_rec* sort_tree(obj_rec* rec) {
  if (g_no_sort > 0 || test_state_flag(kFlagNoSort) || serving_states().interaction_object) return rec;
  obj_rec* head = tree_head(rec);
  int32_t n = tree_records(head);
  window_rec* w = find_window_of_obj(head);
  int32_t active = w && w->active_input ? w->active_input->name : INT32_MIN;
  int32_t own = rec == head ? -1 : rec->name;
  if (!order_settled(head, n)) {
    obj_rec* saved_last = g_last_tree;
    g_last_tree = head;
    bool moved = sort_records(head, n);
    g_last_tree = saved_last;
    moved = gather_pages(head, n) || moved;
    if (!moved) settle_order(head, n);
  }

  obj_rec* result = head;
  for (obj_rec* r = head; r->typ != QE_END_OF_TREE; ++r) {
    if (w && r->name == active && r != head) w->active_input = r;
    if (own != -1 && r != head && r->name == own) result = r;
  }
  return result;
}

// ---- State descriptors and pools ----

int32_t cur_state_index(const obj_rec* rec) {
  const RscGlobals& g = rsc();
  if (rec->structur < 0 || rec->structur >= g.state_desc_count || !g.state_descs) return 0;
  int32_t c = g.state_descs[rec->structur].current;
  return c < 0 ? 0 : c;
}

state_entry* get_state_entry(const obj_rec* rec, int32_t i) {
  const RscGlobals& g = rsc();
  if (rec->structur < 0 || rec->structur >= g.state_desc_count || !g.state_descs) return nullptr;
  const state_desc& d = g.state_descs[rec->structur];
  if (i == -1) i = d.current < 0 ? 0 : d.current;
  int32_t k = d.first + i;
  if (i < 0 || k < 0 || k >= g.state_entry_count || !g.state_entries) return nullptr;
  return &g.state_entries[k];
}

char16_t** get_entry_text(const obj_rec* rec, int32_t i) {
  const RscGlobals& g = rsc();
  if (rec->structur < 0 || rec->structur >= g.state_desc_count || !g.state_descs) return nullptr;
  const state_desc& d = g.state_descs[rec->structur];
  if (i == -1) i = d.current;
  if (i < 0 || i >= g.state_entry_count) return nullptr;
  int32_t k = i + d.first;
  if (k < 0 || k >= g.state_entry_count || !g.entry_texts) return nullptr;
  return &g.entry_texts[k];
}

bool get_pool(int32_t kind, pool_entry** table, int32_t* count) {
  const rsc_rec* r = current_rsc_rec();
  if (!r) return false;
  pool_entry* p = nullptr;
  int32_t n = 0;
  switch (kind) {
    case QE_VECTOR_OBJECT_POOL: p = r->vector_pool; n = r->vector_pool_count; break;
    case QE_FONT_POOL: p = r->font_pool; n = r->font_pool_count; break;
    case QE_BITMAP_POOL: p = r->bitmap_pool; n = r->bitmap_pool_count; break;
    case QE_ICON_POOL: p = r->icon_pool; n = r->icon_pool_count; break;
    case QE_TEXT_POOL: p = r->text_pool; n = r->text_pool_count; break;
    default: return false;
  }
  if (!p && n > 0) return false;
  *table = p;
  *count = n;
  return true;
}

pool_entry* find_pool_item(int32_t kind, int32_t id) {
  pool_entry* p = nullptr;
  int32_t n = 0;
  if (!get_pool(kind, &p, &n)) {
    error_word = kErrNoPool;
    return nullptr;
  }
  int32_t key = id & 0xFFFF;
  if (kind == QE_FONT_POOL) key &= ~7;
  for (int32_t i = 0; i < n; ++i)
    if (p[i].id == key) return &p[i];
  const rsc_rec* r = current_rsc_rec();
  if (r && r->origin == 0) error_word = kErrNoPoolItem;
  return nullptr;
}

// ---- Font ids, predicates, per-object data ----

int32_t get_obj_font_id(const obj_rec* rec) {
  if (rec->font_type == 0xFF) return -1;
  int32_t high = rec->ext_data[1];
  if (high) g_font_resource = rsc_of_tree(rec);
  return rec->font_type + 256 * high;
}

void set_obj_font_id(obj_rec* rec, int32_t id) {
  if ((id & 0xFF00) != 0 && (id & ~0xFF07) == 0) {
    rec->font_type = static_cast<uint8_t>(id & 7);
    rec->ext_data[1] = static_cast<uint8_t>(id >> 8);
  } else {
    rec->font_type = static_cast<uint8_t>(id);
    rec->ext_data[1] = 0;
  }
}

int32_t font_resource() { return g_font_resource; }

bool obj_is_button(const Object* o) {
  switch (o->typ) {
    case 2: case 5: case 9: case 10: case 14: case 17: case 18: case 19: case 22:
    case 27: case 28: case 29: case 30:
      return true;
    default:
      return false;
  }
}

bool check_line_style(const Object* o) {
  if (o->typ != QE_H_LINE && o->typ != QE_V_LINE) return false;
  int nibble = static_cast<int8_t>(o->design) >> 4;
  return nibble >= 3 && nibble <= 7;
}

bool obj_in_group_frame(const Object* frame, const Object* o) {
  if (frame->refer_to_obj != o->refer_to_obj || frame->refer_to_nr != o->refer_to_nr) return false;
  if (frame->typ == QE_REGISTER && o->refer_to_obj != frame->name) return false;
  return o->x >= frame->x && o->y >= frame->y &&
         int64_t{o->x} + o->width <= int64_t{frame->x} + frame->width &&
         int64_t{o->y} + o->height <= int64_t{frame->y} + frame->height;
}

void free_obj_data(obj_rec* rec) {
  if (rec->typ == QE_SPIN_CONTROL) {
    free_spin_rec(static_cast<spin_rec*>(rec->ext_rec));
  } else if (rec->typ == QE_REGISTER && rec->ext_rec) {
    // The register's layout record: its first word holds the block it owns.
    void* owned = nullptr;
    std::memcpy(&owned, rec->ext_rec, sizeof owned);
    if (owned) checked_free(owned);
    checked_free(rec->ext_rec);
  } else if (rec->typ == QE_ETEXT || rec->typ == QE_COMBO_BOX) {
    // The value as set, marker sequences included.
    checked_free(rec->ext_rec);
  }
  rec->ext_rec = nullptr;
  rec->ext = 0;
}

// ---- Rectangles ----

namespace {
// Right and bottom edges in 64 bits: clients may send any 32-bit values.
int64_t right(const QeRect& r) { return int64_t{r.x} + r.w; }
int64_t bottom(const QeRect& r) { return int64_t{r.y} + r.h; }
}  // namespace

int rects_overlap(const QeRect& a, const QeRect& b) {
  if (b.x >= right(a) || a.x >= right(b) || b.y >= bottom(a) || a.y >= bottom(b)) return 0;
  if (b.x >= a.x && b.y >= a.y && right(b) <= right(a) && bottom(b) <= bottom(a)) return 2;
  return 1;
}

int intersect_rects(const QeRect& a, const QeRect& b, QeRect* out) {
  QeRect r{0, 0, 0, 0};
  int result = 0;
  if (a.w > 0 && a.h > 0 && b.w > 0 && b.h > 0 && rects_overlap(a, b)) {
    r.x = a.x > b.x ? a.x : b.x;
    r.y = a.y > b.y ? a.y : b.y;
    // Both rectangles have positive sizes, so the overlap fits 32 bits.
    r.w = static_cast<int32_t>(std::min(right(a), right(b)) - r.x);
    r.h = static_cast<int32_t>(std::min(bottom(a), bottom(b)) - r.y);
    result = r.w == b.w && r.h == b.h ? 2 : 1;
  }
  if (out) *out = r;
  return result;
}

int rect_intersection(int32_t ax, int32_t ay, int32_t aw, int32_t ah, int32_t bx, int32_t by,
                      int32_t bw, int32_t bh, int32_t* ox, int32_t* oy, int32_t* ow, int32_t* oh) {
  // In 64 bits: a negative size moves the origin, and clients send any values.
  struct Span {
    int64_t from, to;
  };
  auto span = [](int32_t p, int32_t s) {
    return s < 0 ? Span{int64_t{p} + s, int64_t{p}} : Span{int64_t{p}, int64_t{p} + s};
  };
  const Span a_x = span(ax, aw), a_y = span(ay, ah), b_x = span(bx, bw), b_y = span(by, bh);
  const int64_t x = std::max(a_x.from, b_x.from), y = std::max(a_y.from, b_y.from);
  const int64_t r = std::min(a_x.to, b_x.to), t = std::min(a_y.to, b_y.to);
  // An overlap off the 32-bit plane cannot be answered: none.
  auto fits = [](int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
  if (r <= x || t <= y || !fits(x) || !fits(y) || !fits(r - x) || !fits(t - y)) {
    if (ox) *ox = -1;
    if (oy) *oy = -1;
    if (ow) *ow = -1;
    if (oh) *oh = -1;
    return 0;
  }
  if (ox) {
    *ox = static_cast<int32_t>(x);
    if (oy) *oy = static_cast<int32_t>(y);
    if (ow) *ow = static_cast<int32_t>(r - x);
    if (oh) *oh = static_cast<int32_t>(t - y);
  }
  return x == b_x.from && y == b_y.from && r - x == b_x.to - b_x.from && t - y == b_y.to - b_y.from ? 2 : 1;
}

void copy_rect(QeRect* out, const QeRect* a) {
  if (out != a) *out = *a;
}

int32_t inset_rect(const QeRect& a, QeRect* out, int32_t margin) {
  if (margin < 0) margin = 0;
  if (margin > 0xFFFF) margin &= 0xFFFF;
  out->x = a.x + margin;
  out->y = a.y + margin;
  out->w = a.w - 2 * margin;
  out->h = a.h - 2 * margin;
  return margin;
}

// ---- Checked copies and heap copies ----

void checked_free(void* p) {
  if (!p) return;
  if (!_qe_addr_check(reinterpret_cast<intptr_t>(p)) || qe_free(p) != 0)
    qe_dll_printf("Sarvint9: error in free(0x%lx)\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)));
}

int copy_cstr_checked(char* dst, const char* src) {
  if (!dst || !src || !_qe_addr_check(reinterpret_cast<intptr_t>(dst)) ||
      !_qe_addr_check(reinterpret_cast<intptr_t>(src)))
    return 0;
  std::strcpy(dst, src);
  return 1;
}

int copy_wstr_checked(char16_t* dst, const char16_t* src) {
  if (!dst || !_qe_addr_check(reinterpret_cast<intptr_t>(dst))) return 0;
  if (!src || !_qe_addr_check(reinterpret_cast<intptr_t>(src))) {
    dst[0] = 0;
    return 0;
  }
  std::memcpy(dst, src, (wlen(src) + 1) * sizeof(char16_t));
  return 1;
}

int32_t copy_bytes_checked(void* dst, const void* src, int32_t n) {
  if (n <= 0 || !dst || !src || !_qe_addr_check(reinterpret_cast<intptr_t>(dst)) ||
      !_qe_addr_check(reinterpret_cast<intptr_t>(src)))
    return 0;
  std::memcpy(dst, src, static_cast<size_t>(n));
  return n;
}

int put_word_checked(int32_t* out, int32_t value) {
  if (!out || !_qe_addr_check(reinterpret_cast<intptr_t>(out))) return 0;
  *out = value;
  return 4;
}

namespace {
void* dup_bytes(const void* src, size_t n) {
  void* p = qe_alloc(static_cast<long>(n));
  if (!p) {
    qe_dll_printf("Sarvint9: calloc(size=%ld) failed\n", static_cast<long>(n));
    error_word = kAllocErrorWord;
    return nullptr;
  }
  std::memcpy(p, src, n);
  return p;
}
}  // namespace

char* mem_strdup(const char* s) {
  return s ? static_cast<char*>(dup_bytes(s, std::strlen(s) + 1)) : nullptr;
}

char16_t* mem_wcsdup(const char16_t* s) {
  return s ? static_cast<char16_t*>(dup_bytes(s, (wlen(s) + 1) * sizeof(char16_t))) : nullptr;
}

size_t wlen(const char16_t* s) {
  size_t n = 0;
  if (s)
    while (s[n]) ++n;
  return n;
}

bool wequal(const char16_t* a, const char16_t* b) {
  if (!a || !b) return a == b;
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// ---- Blank icon ----

void init_icon_image(uint8_t* b) {
  std::memset(b, 0, 126);
  auto put16 = [&](size_t at, uint16_t v) { b[at] = v & 0xff, b[at + 1] = v >> 8; };
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put16(2, 1);  // type: icon
  put16(4, 1);  // one image
  b[6] = 32, b[7] = 32, b[8] = 16;
  put16(10, 1), put16(12, 4);
  put32(14, 744), put32(18, 22);
  put32(22, 40), put32(26, 32), put32(30, 32);
  put16(34, 1), put16(36, 4);
  put32(42, 704);
  static const uint8_t palette[16][3] = {  // blue, green, red
      {0, 0, 0},       {0, 0, 0xBF},    {0, 0xBF, 0},    {0, 0xB2, 0xB2}, {0xBF, 0, 0},
      {0xBF, 0, 0xBF}, {0xBF, 0xBF, 0}, {0x80, 0x80, 0x80}, {0xBF, 0xBF, 0xBF}, {0, 0, 0xFF},
      {0, 0xFF, 0},    {0, 0xF8, 0xF8}, {0xFF, 0, 0},    {0xFF, 0, 0xFF}, {0xFF, 0xFF, 0},
      {0xFF, 0xFF, 0xFF}};
  for (int i = 0; i < 16; ++i) std::memcpy(b + 62 + 4 * i, palette[i], 3);
}

// ---- Server state flags ----

int state_flag(int n, int op) {
  if (n < 0 || n >= kStateFlags) return 0;
  uint8_t& byte = g_state_flags[n / 8];
  uint8_t bit = static_cast<uint8_t>(1u << (n % 8));
  int old = (byte & bit) ? 1 : 0;
  if (op == 1) byte |= bit;
  else if (op == 0) byte &= static_cast<uint8_t>(~bit);
  return old;
}
int set_state_flag(int n) { return state_flag(n, 1); }
int clear_state_flag(int n) { return state_flag(n, 0); }
int test_state_flag(int n) { return state_flag(n, 5); }

}  // namespace qe
