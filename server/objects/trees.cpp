#include "trees.h"

#include "library/vectors/vector.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "library/trace/debug_channel.h"
#include "library/core/heap.h"
#include "lookup.h"
#include "resources.h"
#include "server/core/memory.h"
#include "server/core/pointer_hover.h"
#include "server/core/request_loop.h"
#include "object_drawing.h"
#include "server/text/caret.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/element_stream.h"
#include "server/vector/gbox/edit_handles.h"
#include "server/vector/gbox/view_state.h"
#include "server/objects/gbox_images.h"
#include "server/text/lists/tree_views.h"
#include "server/text/lists/cell_editor.h"

namespace qe {
namespace {

constexpr int kDefaultFieldLength = 15;
constexpr int kSpinFieldLength = 64;

std::vector<ltext_rec> g_ltexts;
std::vector<std::vector<int32_t>> g_window_refs;

bool pool_text_object(const Object* o) { return (o->attr & kAttrTextFromPool) != 0; }

pool_entry* silent_pool_item(int32_t kind, int32_t id) {
  pool_entry* p = nullptr;
  int32_t n = 0;
  if (!get_pool(kind, &p, &n)) return nullptr;
  int32_t key = id & 0xFFFF;
  if (kind == QE_FONT_POOL) key &= ~7;
  for (int32_t i = 0; i < n; ++i)
    if (p[i].id == key) return &p[i];
  return nullptr;
}

char16_t* filled(char16_t c, int n) {
  auto* s = static_cast<char16_t*>(qe_alloc(static_cast<long>(n + 1) * 2));
  if (s)
    for (int i = 0; i < n; ++i) s[i] = c;
  return s;
}

const char16_t* spin_template() {
  static char16_t t[kSpinFieldLength + 1] = {};
  if (!t[0]) std::fill(t, t + kSpinFieldLength, u'_');
  return t;
}
const char16_t* spin_classes() {
  static char16_t t[kSpinFieldLength + 1] = {};
  if (!t[0]) std::fill(t, t + kSpinFieldLength, u'9');
  return t;
}

}  // namespace

int32_t object_error(int32_t module, int line, int32_t error) {
  error_word = (module << 24) | ((line & 0xffff) << 8) | (error & 0xff);
  return -1;
}

bool grow_table(void** table, size_t item, int32_t count, int32_t needed) {
  if (needed < 0) return false;
  if (*table && needed <= table_room(count)) return true;
  long old_bytes = *table ? static_cast<long>(table_room(count)) * static_cast<long>(item) : 0;
  long new_bytes = static_cast<long>(table_room(needed)) * static_cast<long>(item);
  void* p = *table ? qe_realloc(*table, old_bytes, new_bytes) : qe_alloc(new_bytes);
  if (!p) {
    qe_dll_printf("Sarvint9: calloc(size=%ld) failed\n", new_bytes);
    error_word = kAllocErrorWord;
    return false;
  }
  *table = p;
  return true;
}

bool uses_text(const Object* o) {
  switch (o->typ) {
    case 1: case 2: case 5: case 6: case 10: case 13: case 15: case 16: case 20: case 24: case 32:
      return true;
    case 21:
      return (o->attr & kAttrImageFromPool) == 0;
    default:
      return false;
  }
}

// ---- Accessors ----

const char16_t* get_obj_text_ptr(const obj_rec* rec) {
  if (pool_text_object(rec)) {
    pool_entry* e = silent_pool_item(QE_TEXT_POOL, rec->text);
    return e ? static_cast<const char16_t*>(e->data) : nullptr;
  }
  const RscGlobals& g = rsc();
  if (rec->text >= 0 && rec->text < g.text_count && g.texts) return g.texts[rec->text];
  return nullptr;
}

int32_t obj_etext_index(const obj_rec* rec) {
  const RscGlobals& g = rsc();
  int32_t i = -1;
  if (rec->typ == QE_ETEXT) {
    i = rec->structur;
  } else if (rec->typ == QE_COMBO_BOX && rec->structur >= 0 && rec->structur < g.state_desc_count &&
             g.state_descs) {
    i = g.state_descs[rec->structur].etext;
  }
  return i >= 0 && i < g.etext_count ? i : -1;
}

const char16_t* etext_value(const obj_rec* rec) {
  if (rec->typ == QE_SPIN_CONTROL) {
    auto* s = static_cast<const spin_rec*>(rec->ext_rec);
    return s ? s->text : nullptr;
  }
  int32_t i = obj_etext_index(rec);
  return i >= 0 && rsc().etext_values ? rsc().etext_values[i] : nullptr;
}

const char16_t* etext_template(const obj_rec* rec) {
  if (rec->typ == QE_SPIN_CONTROL) return spin_template();
  int32_t i = obj_etext_index(rec);
  return i >= 0 && rsc().etext_templates ? rsc().etext_templates[i] : nullptr;
}

const char16_t* etext_class_mask(const obj_rec* rec) {
  if (rec->typ == QE_SPIN_CONTROL) return spin_classes();
  int32_t i = obj_etext_index(rec);
  return i >= 0 && rsc().etext_classes ? rsc().etext_classes[i] : nullptr;
}

uint8_t** get_obj_image_ref(const obj_rec* rec) {
  const RscGlobals& g = rsc();
  if (uses_image_ref(rec->typ)) {
    uint32_t pools = rec->attr & (kAttrImageFromPool | kAttrVectorFromPool);
    if (!pools) {
      int32_t i = rec->structur;
      if (i >= 0 && i < g.icon_count && g.icons && g.icons[i].data) return &g.icons[i].data;
      return nullptr;
    }
    if ((rec->structur & 0xFF00) == 0x8000) return nullptr;  // built-in image of the design
    int32_t kind = (rec->attr & kAttrImageFromPool) ? QE_ICON_POOL : QE_VECTOR_OBJECT_POOL;
    pool_entry* e = silent_pool_item(kind, rec->structur);
    return e ? reinterpret_cast<uint8_t**>(&e->data) : nullptr;
  }
  if ((rec->typ == QE_BITMAP || rec->typ == QE_G_BOX) && (rec->attr & kAttrImageFromPool)) {
    pool_entry* e = silent_pool_item(QE_BITMAP_POOL, rec->text);
    return e ? reinterpret_cast<uint8_t**>(&e->data) : nullptr;
  }
  if (rec->typ == QE_BITMAP && rec->structur >= 0 && rec->structur < g.image_count && g.images)
    return &g.images[rec->structur].pixels;
  return nullptr;
}

const uint8_t* get_obj_image(const obj_rec* rec) {
  uint8_t** ref = get_obj_image_ref(rec);
  return ref ? *ref : nullptr;
}

// ---- Names and numbers ----

bool object_number_used(int32_t n) {
  const RscGlobals& g = rsc();
  for (int32_t t = 0; g.trees && t < g.tree_slots(); ++t) {
    obj_rec* head = g.trees[t];
    if (!head) continue;
    for (obj_rec* r = head + 1; r->typ != QE_END_OF_TREE; ++r)
      if (r->name == n) return true;
  }
  return false;
}

bool ensure_name_tables() {
  RscGlobals& g = rsc();
  if (g.object_names && g.tree_names) return true;
  int32_t slots = g.tree_slots();
  char** trees = nullptr;
  char** objects = nullptr;
  int32_t top = -1;
  for (int32_t t = 0; g.trees && t < slots; ++t)
    for (obj_rec* r = g.trees[t] ? g.trees[t] + 1 : nullptr; r && r->typ != QE_END_OF_TREE; ++r)
      if (r->name >= 0 && r->name < kUnnamedNumbers && r->name > top) top = r->name;
  if (!grow_table(trees, 0, slots) || !grow_table(objects, 0, top + 1)) {
    checked_free(trees);
    return false;
  }
  int32_t used = 0;
  for (int32_t t = 0; g.trees && t < slots; ++t) {
    if (!g.trees[t]) continue;
    trees[t] = mem_strdup(" ");
    for (obj_rec* r = g.trees[t] + 1; r->typ != QE_END_OF_TREE; ++r)
      if (r->name >= 0 && r->name < kUnnamedNumbers && !objects[r->name]) {
        objects[r->name] = mem_strdup(" ");
        ++used;
      }
  }
  checked_free(g.tree_names);
  for (int32_t i = 0; g.object_names && i < g.object_name_slots(); ++i) checked_free(g.object_names[i]);
  checked_free(g.object_names);
  g.tree_names = trees;
  g.object_names = objects;
  g.object_name_count = used;
  g.free_object_name_slots = top + 1 - used;
  save_rsc_globals();
  return true;
}

bool check_unique_name(const char* name) {
  if (!name || !*name) return false;
  const RscGlobals& g = rsc();
  for (int32_t i = 0; g.tree_names && i < g.tree_slots(); ++i)
    if (g.tree_names[i] && std::strcmp(g.tree_names[i], name) == 0) return false;
  for (int32_t i = 0; g.object_names && i < g.object_name_slots(); ++i)
    if (g.object_names[i] && std::strcmp(g.object_names[i], name) == 0) return false;
  for (int32_t kind : {-2, -3, -4, -6, -7}) {
    pool_entry* p = nullptr;
    int32_t n = 0;
    if (!get_pool(kind, &p, &n)) continue;
    for (int32_t i = 0; i < n; ++i)
      if (std::strncmp(p[i].name, name, sizeof p[i].name) == 0) return false;
  }
  return true;
}

bool is_default_name(const char* name) {
  if (!name || std::strncmp(name, "NAME_", 5) != 0 || !name[5]) return false;
  for (const char* p = name + 5; *p; ++p)
    if (*p < '0' || *p > '9') return false;
  return true;
}

namespace {

char* default_name(const char* prefix, int32_t n) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s%ld", prefix, static_cast<long>(n));
  return mem_strdup(buffer);
}

// Extends a name table with its slots to `slots` entries; the new ones free.
bool extend_slots(char**& names, int32_t used, int32_t& free_slots, int32_t slots) {
  int32_t have = used + free_slots;
  if (slots <= have) return true;
  if (!grow_table(names, have, slots)) return false;
  free_slots += slots - have;
  return true;
}

int32_t assign_tree(obj_rec* rec, const char* name, int32_t number) {
  RscGlobals& g = rsc();
  int32_t start = rec->structur == kDialogueWindow  ? kDialogueFirstNumber
                  : rec->structur == kSpecialWindow ? kSpecialFirstNumber
                                                    : 0;
  auto extend = [&](int32_t slots) {
    int32_t have = g.tree_slots();
    if (slots <= have) return true;
    if (!grow_table(g.trees, have, slots)) return false;
    if (!extend_slots(g.tree_names, g.tree_count, g.free_tree_slots, slots)) return false;
    for (int32_t t = have; t < slots; ++t) g.trees[t] = nullptr, g.tree_names[t] = nullptr;
    return true;
  };
  if (!extend(start)) return -1;
  bool requested = number >= 0 && number <= kCountMax &&
                   (number >= g.tree_slots() || !g.trees[number]);
  int32_t n = -1;
  if (requested) {
    if (!extend(number + 1)) return -1;
    n = number;
  } else {
    for (int32_t t = start; t < g.tree_slots() && n < 0; ++t)
      if (!g.trees[t] && !g.tree_names[t]) n = t;
    if (n < 0) {
      if (g.tree_slots() >= kCountMax || !extend(g.tree_slots() + 1)) return -1;
      n = g.tree_slots() - 1;
    }
  }
  ++g.tree_count;
  --g.free_tree_slots;
  checked_free(g.tree_names[n]);
  g.tree_names[n] = name && *name && check_unique_name(name)
                        ? mem_strdup(name)
                        : default_name(requested ? "TREE_" : "NAME_", n);
  rec->name = static_cast<int16_t>(n);
  return n;
}

int32_t assign_object(obj_rec* rec, const char* name, int32_t number) {
  RscGlobals& g = rsc();
  if (number < -1 || number >= kUnnamedNumbers) {
    // Standard buttons and numbers without a name entry are used as given.
    if (number >= kUnnamedNumbers && (number > kCountMax || object_number_used(number))) return -1;
    rec->name = static_cast<int16_t>(number);
    return number;
  }
  bool requested = number >= 0 && !object_number_used(number);
  int32_t n = -1;
  if (requested) {
    if (!extend_slots(g.object_names, g.object_name_count, g.free_object_name_slots, number + 1))
      return -1;
    n = number;
  } else {
    for (int32_t i = 0; i < g.object_name_slots() && n < 0; ++i)
      if (!g.object_names[i] && !object_number_used(i)) n = i;
    if (n < 0) {
      int32_t slots = g.object_name_slots();
      while (slots < kUnnamedNumbers && object_number_used(slots)) ++slots;
      if (slots >= kUnnamedNumbers ||
          !extend_slots(g.object_names, g.object_name_count, g.free_object_name_slots, slots + 1))
        return -1;
      n = slots;
    }
  }
  if (!g.object_names[n]) {
    ++g.object_name_count;
    --g.free_object_name_slots;
  }
  checked_free(g.object_names[n]);
  g.object_names[n] = name && *name && !is_default_name(name) && check_unique_name(name)
                          ? mem_strdup(name)
                          : default_name("NAME_", n);
  rec->name = static_cast<int16_t>(n);
  return n;
}

}  // namespace

int32_t assign_number_and_name(obj_rec* rec, const char* name, int32_t number) {
  if (!ensure_name_tables()) return -1;
  int32_t n = rec->typ == QE_FIRSTOBJECT ? assign_tree(rec, name, number) : assign_object(rec, name, number);
  save_rsc_globals();
  return n;
}

void release_tree_number(int32_t tree) {
  RscGlobals& g = rsc();
  if (!g.tree_names || tree < 0 || tree >= g.tree_slots()) return;
  checked_free(g.tree_names[tree]);
  g.tree_names[tree] = nullptr;
  ++g.free_tree_slots;
  --g.tree_count;
}

void release_object_number(int32_t number) {
  RscGlobals& g = rsc();
  if (!g.object_names || number < 0 || number >= g.object_name_slots() || !g.object_names[number])
    return;
  checked_free(g.object_names[number]);
  g.object_names[number] = nullptr;
  ++g.free_object_name_slots;
  --g.object_name_count;
}

// ---- Window references ----

void keep_window_refs(int mode) {
  auto& stack = window_stack();
  int32_t cur = current_rsc();
  if (mode == 1) {
    // Records of this resource's trees are about to move: a hovered object
    // among them would be left dangling.
    if (const obj_rec* over = mouse_over_object()) {
      const window_rec* w = find_window_of_obj(over);
      if (!w || w->resource == cur) forget_mouse_over();
    }
    std::vector<int32_t> numbers;
    for (const window_rec& w : stack) {
      bool ours = w.tree && w.resource == cur;
      numbers.push_back(ours ? w.tree->name : INT32_MIN);
      numbers.push_back(ours && w.active_input ? w.active_input->name : INT32_MIN);
    }
    g_window_refs.push_back(std::move(numbers));
    return;
  }
  if (g_window_refs.empty()) return;
  std::vector<int32_t> numbers = std::move(g_window_refs.back());
  g_window_refs.pop_back();
  const RscGlobals& g = rsc();
  for (size_t i = 0; i < stack.size() && 2 * i + 1 < numbers.size(); ++i) {
    window_rec& w = stack[i];
    int32_t t = numbers[2 * i], a = numbers[2 * i + 1];
    if (t == INT32_MIN) continue;
    w.tree = t >= 0 && t < g.tree_slots() && g.trees ? g.trees[t] : nullptr;
    w.active_input = nullptr;
    if (w.tree && a != INT32_MIN)
      for (obj_rec* r = w.tree + 1; r->typ != QE_END_OF_TREE; ++r)
        if (r->name == a) w.active_input = r;
  }
}

// ---- Side records ----

int32_t add_text(const char16_t* text) {
  RscGlobals& g = rsc();
  if (g.text_count >= kCountMax || !grow_table(g.texts, g.text_count, g.text_count + 1)) return -1;
  g.texts[g.text_count] = mem_wcsdup(text ? text : u"");
  return g.text_count++;
}

int32_t add_etext(const char16_t* value, const char16_t* templ, const char16_t* classes) {
  RscGlobals& g = rsc();
  int32_t n = g.etext_count;
  if (n >= kCountMax || !grow_table(g.etext_values, n, n + 1) ||
      !grow_table(g.etext_templates, n, n + 1) || !grow_table(g.etext_classes, n, n + 1))
    return -1;
  g.etext_values[n] = mem_wcsdup(value ? value : u"");
  g.etext_templates[n] = templ ? mem_wcsdup(templ) : filled(u'_', kDefaultFieldLength);
  g.etext_classes[n] = classes ? mem_wcsdup(classes) : filled(u'x', kDefaultFieldLength);
  return g.etext_count++;
}

int32_t add_state_desc() {
  RscGlobals& g = rsc();
  if (g.state_desc_count >= kCountMax ||
      !grow_table(g.state_descs, g.state_desc_count, g.state_desc_count + 1))
    return -1;
  g.state_descs[g.state_desc_count] = {-1, -1, -1, -1};
  return g.state_desc_count++;
}

int32_t add_list_rec(obj_rec* rec) {
  RscGlobals& g = rsc();
  if (g.list_count >= kCountMax) return -1;
  // Growing the table may move every record, and with them a caret's flag.
  caret_forget_lists(g.lists, g.list_count);
  if (!grow_table(g.lists, g.list_count, g.list_count + 1)) return -1;
  list_rec& l = g.lists[g.list_count];
  std::memset(&l, 0, sizeof l);
  l.current = -1;
  l.second = -1;
  l.shaded_line = -1;
  l.drop_row = -1;
  l.v_scroll = 4;
  l.ltext = -1;
  l.sync[0] = l.sync[1] = -1;
  rec->structur = static_cast<int16_t>(g.list_count);
  rec->design = 1;
  rec->v_length = 0;
  rec->v_pos = 0;
  return g.list_count++;
}

ltext_rec* ltext_table(int32_t* count) {
  if (count) *count = static_cast<int32_t>(g_ltexts.size());
  return g_ltexts.data();
}

ltext_rec* ltext_of_object(const obj_rec* o) {
  const auto n = static_cast<int32_t>(g_ltexts.size());
  return o && o->typ == QE_I_BOX && o->structur >= 0 && o->structur < n ? &g_ltexts[size_t(o->structur)] : nullptr;
}

int32_t alloc_ltext_rec() {
  size_t i = 0;
  while (i < g_ltexts.size() && g_ltexts[i].word[2] != -1) ++i;
  if (i == g_ltexts.size()) {
    if (i >= static_cast<size_t>(kCountMax)) return -1;
    g_ltexts.emplace_back();
  }
  ltext_rec& r = g_ltexts[i];
  std::memset(&r, 0, sizeof r);
  for (int k = 3; k <= 6; ++k) r.word[k] = -1;
  r.word[kIconRangeAnchor] = -1;
  return static_cast<int32_t>(i);
}

void free_ltext_rec(int32_t i) {
  if (i < 0 || static_cast<size_t>(i) >= g_ltexts.size()) return;
  ltext_rec& r = g_ltexts[i];
  for (int32_t k = 0; r.lines && k < r.line_count; ++k) checked_free(r.lines[k]);
  checked_free(r.lines);
  checked_free(r.element_rects);
  checked_free(r.values);
  checked_free(r.marks);
  checked_free(r.cell_rects);
  checked_free(r.image_rects);
  checked_free(r.label_rects);
  checked_free(r.drag_marks);
  // Display images come from the display-image converter's heap.
  for (int32_t k = 0; r.cached_images && k < r.cached_count; ++k) mem_free(r.cached_images[k]);
  checked_free(r.cached_images);
  for (int32_t k = 0; r.item_images && k < r.item_image_count; ++k) checked_free(r.item_images[k]);
  checked_free(r.item_images);
  r.item_images = nullptr;
  r.item_image_count = 0;
  r.cell_rects = r.image_rects = r.label_rects = nullptr;
  r.cached_images = nullptr;
  r.drag_marks = nullptr;
  r.rect_count = r.cached_count = r.cached_size = 0;
  r.lines = nullptr;
  r.element_rects = nullptr;
  r.values = nullptr;
  r.marks = nullptr;
  r.line_count = 0;
  r.word[2] = -1;
}

int32_t add_gbox_rec() {
  RscGlobals& g = rsc();
  if (g.gbox_count >= kCountMax || !grow_table(g.gboxes, g.gbox_count, g.gbox_count + 1)) return -1;
  gbox_rec& b = g.gboxes[g.gbox_count];
  std::memset(&b, 0, sizeof b);
  b.ident[0] = b.ident[1] = -1;
  b.sync[0] = b.sync[1] = -1;
  return g.gbox_count++;
}

const uint8_t* bitmap_header_override = nullptr;
const int32_t* stretch_window = nullptr;

int32_t add_image_rec() {
  RscGlobals& g = rsc();
  if (g.image_count >= kCountMax || !grow_table(g.images, g.image_count, g.image_count + 1)) return -1;
  image_rec& r = g.images[g.image_count];
  std::memset(&r, 0, sizeof r);
  r.sync[0] = r.sync[1] = -1;
  return g.image_count++;
}

int32_t add_icon_entry() {
  RscGlobals& g = rsc();
  if (g.icon_count >= kCountMax || !grow_table(g.icons, g.icon_count, g.icon_count + 1)) return -1;
  icon_entry& e = g.icons[g.icon_count];
  e.width = 32;
  e.height = 32;
  e.size = 768;
  e.data = static_cast<uint8_t*>(qe_alloc(768));
  return g.icon_count++;
}

void free_list_rec(list_rec* l) {
  if (!l) return;
  (void)cursor_blink(nullptr, kCaretForget, nullptr, 0, &l->caret_shown);
  drop_tree_view(l);
  for (int32_t k = 0; l->lines && k < l->line_count; ++k) checked_free(l->lines[k]);
  checked_free(l->lines);
  checked_free(l->tabs);
  for (int h = 0; h < 2; ++h) {
    for (int32_t k = 0; row_texts(*l, h) && k < row_text_count(*l, h); ++k) checked_free(row_texts(*l, h)[k]);
    checked_free(row_texts(*l, h));
  }
  for (int k = 0; k < 4; ++k) checked_free(cell_table(*l, k));
  checked_free(l->marks);
  checked_free(l->index_map);
  free_cell_editor(l);
  if (l->ltext >= 0) free_ltext_rec(l->ltext);
  std::memset(l, 0, sizeof *l);
}

void free_gbox_rec(gbox_rec* b) {
  if (!b) return;
  // The vector object, elements, names and background belong to the vector
  // code; what it does not hold is plain heap data here.
  checked_free(b->texts[0]);
  checked_free(b->texts[1]);
  // Picture elements get their data back before the payloads go.
  restore_gbox_images(b);
  qe_vector_object_free(static_cast<vector_object*>(b->vector_object));
  free_gbox_elements(static_cast<vector_element*>(b->elements), b->element_count);
  checked_free(b->names);
  checked_free(b->background);
  if (b->picture) free_image_rec(b->picture);
  checked_free(b->picture);
  checked_free(b->extra);
  free_gbox_items(b);
  gbox_forget_view_state(b);
  gbox_forget_handles(b);
  std::memset(b, 0, sizeof *b);
}

void free_image_data(image_rec* r) {
  if (!r) return;
  // Pixel data that a bitmap pool still holds stays with the pool.
  bool pooled = false;
  for (int32_t n = 0; r->pixels && n < rsc_slot_count() && !pooled; ++n) {
    const rsc_rec* s = rsc_slot(n);
    const pool_entry* p = n == current_rsc() ? rsc().bitmap_pool : s->bitmap_pool;
    int32_t count = n == current_rsc() ? rsc().bitmap_pool_count : s->bitmap_pool_count;
    for (int32_t i = 0; s->name && p && i < count; ++i)
      pooled = pooled || p[i].data == r->pixels || p[i].bmp == r->pixels;
  }
  if (!pooled && !(r->flags & kImageSharedModule)) checked_free(r->pixels);
  r->pixels = nullptr;
  r->pixel_size = 0;
  r->width = r->height = 0;
}

void free_image_rec(image_rec* r) {
  if (!r) return;
  if (r->fit_bmp != r->pixels) checked_free(r->fit_bmp);
  free_image_data(r);
  checked_free(r->color_map);
  checked_free(r->palette_holds);
  checked_free(r->file_name);
  checked_free(r->frames);
  checked_free(r->byte_map);
  checked_free(r->alpha_plane);
  checked_free(r->masks[0]);
  checked_free(r->masks[1]);
  std::memset(r, 0, sizeof *r);
}

void free_spin_rec(spin_rec* s) {
  if (!s) return;
  checked_free(s->format);
  checked_free(s->text);
  checked_free(s);
}

void set_obj_text(obj_rec* rec, const char16_t* text) {
  RscGlobals& g = rsc();
  if (!pool_text_object(rec) && rec->text >= 0 && rec->text < g.text_count) {
    char16_t* copy = mem_wcsdup(text ? text : u"");
    if (!copy) return;
    checked_free(g.texts[rec->text]);
    g.texts[rec->text] = copy;
  } else {
    int32_t i = add_text(text);
    if (i >= 0) {
      rec->text = static_cast<int16_t>(i);
      rec->attr &= ~kAttrTextFromPool;
    }
  }
}

void set_obj_help_text(obj_rec* rec, const char16_t* text) {
  RscGlobals& g = rsc();
  if (!text) {
    rec->help = -1;
    return;
  }
  if (rec->help >= 0 && rec->help < g.help_count) {
    char16_t* copy = mem_wcsdup(text);
    if (!copy) return;
    checked_free(g.help_texts[rec->help]);
    g.help_texts[rec->help] = copy;
    return;
  }
  if (g.help_count >= kCountMax || !grow_table(g.help_texts, g.help_count, g.help_count + 1)) return;
  g.help_texts[g.help_count] = mem_wcsdup(text);
  rec->help = static_cast<int16_t>(g.help_count++);
}

}  // namespace qe
