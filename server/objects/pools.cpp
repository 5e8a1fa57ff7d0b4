#include "pools.h"

#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

#include "library/trace/debug_channel.h"
#include "library/files/files.h"
#include "library/core/heap.h"
#include "library/images/bitmap.h"
#include "lookup.h"
#include "resources.h"
#include "server/text/font_cache.h"
#include "server/core/request_loop.h"
#include "server/web/web_display.h"
#include "object_drawing.h"
#include "trees.h"

namespace qe {
namespace {

constexpr int32_t kPoolNameMax = 23;
constexpr int32_t kOldIconSize = 768;

struct PoolRef {
  pool_entry*& table;
  int32_t& count;
};

// The working variables of pool `kind` (a pool kind only).
PoolRef pool_ref(int32_t kind) {
  RscGlobals& g = rsc();
  switch (kind) {
    case QE_TEXT_POOL: return {g.text_pool, g.text_pool_count};
    case QE_ICON_POOL: return {g.icon_pool, g.icon_pool_count};
    case QE_BITMAP_POOL: return {g.bitmap_pool, g.bitmap_pool_count};
    case QE_FONT_POOL: return {g.font_pool, g.font_pool_count};
    default: return {g.vector_pool, g.vector_pool_count};
  }
}

const char* pool_prefix(int32_t kind) {
  switch (kind) {
    case QE_TEXT_POOL: return "TXT";
    case QE_ICON_POOL: return "ICON";
    case QE_BITMAP_POOL: return "BMP";
    case QE_FONT_POOL: return "FONT";
    default: return "VEC";
  }
}

bool is_text_pool(int32_t kind) { return kind == QE_TEXT_POOL || kind == QE_FONT_POOL; }

pool_entry* entry_with_id(int32_t kind, int32_t id) {
  PoolRef p = pool_ref(kind);
  for (int32_t i = 0; p.table && i < p.count; ++i)
    if (p.table[i].id == id) return &p.table[i];
  return nullptr;
}

// Byte size of an icon image stored with size 0: its directory entry says it.
int32_t icon_size(const pool_entry& e) {
  if (e.size > 0) return e.size;
  return e.data ? kOldIconSize : 0;
}

bool same_content(int32_t kind, const pool_entry& a, const pool_entry& b) {
  if (is_text_pool(kind))
    return wequal(static_cast<const char16_t*>(a.data), static_cast<const char16_t*>(b.data));
  int32_t sa = kind == QE_ICON_POOL ? icon_size(a) : a.size;
  int32_t sb = kind == QE_ICON_POOL ? icon_size(b) : b.size;
  if (sa != sb) return false;
  int32_t n = sa < 0 ? -sa : sa;
  if (!n) return true;
  return a.data && b.data && std::memcmp(a.data, b.data, static_cast<size_t>(n)) == 0;
}

void free_pool_data(int32_t kind, pool_entry& e) {
  // A converted bitmap goes with its entry, and so do the references to it.
  if (e.bmp && e.bmp != e.data) checked_free(e.bmp);
  pool_bitmap_refs -= e.ref_count;
  e.bmp = nullptr;
  e.ref_count = 0;
  checked_free(e.data);
  e.data = nullptr;
}

// The image detection of the bitmap layer (any BMP form, PNG, JPEG, icon
// file, vector object); it reads at most the first 19 bytes.
bool recognised_image(const uint8_t* d, int32_t n) {
  constexpr int32_t kDetectionBytes = 19;
  return d && n >= kDetectionBytes && qe_get_image_type(d) != QE_IMAGE_OTHER;
}

}  // namespace

int32_t pool_bitmap_refs = 0;

int32_t add_pool_entry(int32_t kind, int32_t id, const char* name) {
  if (!is_pool_kind(kind)) return object_error(kObjectModule, __LINE__, 2);
  PoolRef p = pool_ref(kind);
  if (p.count >= kCountMax) return object_error(kObjectModule, __LINE__, 9);
  int32_t step = kind == QE_FONT_POOL ? 256 : 1;
  if (id < 0 || entry_with_id(kind, id)) {
    id = kind == QE_FONT_POOL ? 256 : 0;
    while (entry_with_id(kind, id)) id += step;
  }
  if (!grow_table(p.table, p.count, p.count + 1)) return -1;
  pool_entry& e = p.table[p.count];
  std::memset(&e, 0, sizeof e);
  e.id = id;
  if (name && *name && std::strlen(name) <= kPoolNameMax && check_unique_name(name)) {
    std::snprintf(e.name, sizeof e.name, "%s", name);
  } else {
    long shown = kind == QE_FONT_POOL ? id / 256 : id;
    std::snprintf(e.name, sizeof e.name, "%s_ID_%ld", pool_prefix(kind), shown);
  }
  ++p.count;
  save_rsc_globals();
  return id;
}

int32_t remove_pool_entry(int32_t kind, int32_t id) {
  if (!is_pool_kind(kind)) return object_error(kObjectModule, __LINE__, 2);
  PoolRef p = pool_ref(kind);
  int32_t i = 0;
  while (p.table && i < p.count && p.table[i].id != id) ++i;
  if (!p.table || i >= p.count) return object_error(kObjectModule, __LINE__, 6);
  if (kind == QE_FONT_POOL) free_rsc_fonts();
  free_pool_data(kind, p.table[i]);
  std::memmove(&p.table[i], &p.table[i + 1], static_cast<size_t>(p.count - i - 1) * sizeof(pool_entry));
  --p.count;
  std::memset(&p.table[p.count], 0, sizeof(pool_entry));
  save_rsc_globals();
  return 0;
}

void free_pool(pool_entry* pool, int32_t count, int32_t kind) {
  for (int32_t i = 0; pool && i < count; ++i) free_pool_data(kind, pool[i]);
  checked_free(pool);
}

bool& pool_copy_by_name() {
  static bool on = false;
  return on;
}

int32_t pool_copy(int32_t kind, int32_t from, int32_t to, int32_t id, int32_t flags) {
  if (!is_pool_kind(kind)) return object_error(kObjectModule, __LINE__, 2);
  RscScope scope;
  if (id == -1) {
    if (rs_change(from) < 0) return -1;
    std::vector<int32_t> ids;
    PoolRef p = pool_ref(kind);
    for (int32_t i = 0; p.table && i < p.count; ++i) ids.push_back(p.table[i].id);
    int32_t copied = 0;
    for (int32_t each : ids)
      if (pool_copy(kind, from, to, each, flags) >= 0) ++copied;
    return copied;
  }
  if (kind == QE_ICON_POOL && (id & 0x8000)) return id;  // a built-in image
  if (rs_change(from) < 0) return -1;
  pool_entry* s = entry_with_id(kind, id);
  if (!s) {
    error_word = kErrNoPoolItem;
    return -1;
  }
  pool_entry source = *s;
  int32_t bytes = is_text_pool(kind) ? static_cast<int32_t>((wlen(static_cast<char16_t*>(s->data)) + 1) * 2)
                                     : (kind == QE_ICON_POOL ? icon_size(*s) : (s->size < 0 ? -s->size : s->size));
  std::vector<uint8_t> data;
  if (s->data && bytes > 0)
    data.assign(static_cast<uint8_t*>(s->data), static_cast<uint8_t*>(s->data) + bytes);
  source.data = data.empty() ? nullptr : data.data();
  if (rs_change(to) < 0) return -1;
  // Flag bit 3 with the server's switch: the same id and name are taken as the same entry.
  const bool by_name = (flags & 8) && pool_copy_by_name();
  if (pool_entry* t = entry_with_id(kind, id);
      t && std::strncmp(t->name, source.name, sizeof t->name) == 0 && (by_name || same_content(kind, *t, source)))
    return id;
  char name[sizeof source.name + 1] = {};
  std::memcpy(name, source.name, sizeof source.name);
  int32_t new_id = add_pool_entry(kind, source.id, name);
  if (new_id < 0) return -1;
  pool_entry* t = entry_with_id(kind, new_id);
  if (!data.empty()) {
    t->data = qe_alloc(static_cast<long>(data.size()) + 2);
    if (t->data) std::memcpy(t->data, data.data(), data.size());
  }
  t->size = is_text_pool(kind) ? bytes : source.size;
  save_rsc_globals();
  return new_id;
}

int32_t pool_used(int32_t kind, int32_t id, int32_t* out, int32_t room) {
  if (id < 0) return -1;
  const RscGlobals& g = rsc();
  int32_t n = 0;
  for (int32_t t = 0; g.trees && t < g.tree_slots(); ++t) {
    obj_rec* head = g.trees[t];
    if (!head) continue;
    for (obj_rec* r = head; r->typ != QE_END_OF_TREE; ++r) {
      bool uses = false;
      switch (kind) {
        case QE_TEXT_POOL:
          uses = (r->attr & kAttrTextFromPool) && r->text == id;
          break;
        case QE_ICON_POOL:
          uses = uses_image_ref(r->typ) && (r->attr & kAttrImageFromPool) && r->structur == id;
          if (uses && r->typ == QE_SLIDER_BOX)
            uses = (r->h_step & 1) && static_cast<int8_t>(r->h_step & 0xff) < 0;
          break;
        case QE_BITMAP_POOL:
          uses = (r->typ == QE_G_BOX || r->typ == QE_BITMAP) && (r->attr & kAttrImageFromPool) && r->text == id;
          break;
        case QE_FONT_POOL:
          uses = (id & ~0xFF07) == 0 && r->ext_data[1] != 0 && r->ext_data[1] == ((id >> 8) & 0xff);
          break;
        case QE_VECTOR_OBJECT_POOL:
          uses = (r->attr & kAttrVectorFromPool) &&
                 (((r->typ == QE_BICON || r->typ == QE_ICON) && r->structur == id) ||
                  (r->typ == QE_G_BOX && r->font_fcolor == id));
          break;
        default:
          break;
      }
      if (!uses) continue;
      if (out && n < room) out[n] = (t << 16) | (r->name & 0xFFFF);
      ++n;
    }
  }
  return n;
}

int32_t obj_state(int32_t tree, int32_t number, int32_t state) {
  if (tree >= -1000 && tree <= -100) return object_error(kObjectModule, __LINE__, 16);
  obj_rec* r = find_obj(tree, number);
  if (!r) return -1;
  state &= ~2;
  uint8_t stat = r->stat;
  if (state == 0) stat &= static_cast<uint8_t>(~0x09);
  else if (state == 1) stat |= 0x01;
  else if (state == 8) stat |= 0x08;
  if (stat == r->stat) return -1;
  r->stat = stat;
  _obj_draw(r);
  (void)httpd_msg(reinterpret_cast<intptr_t>(r), 4, 0);
  return 0;
}

int32_t obj_synchronize(int32_t tree, int32_t number, int32_t first, int32_t second) {
  obj_rec* r = find_obj(tree, number);
  if (!r) return -1;
  int16_t type = r->typ;
  if (type != QE_L_BOX && type != QE_G_BOX && type != QE_BITMAP) return object_error(kObjectModule, __LINE__, 2);
  int32_t links[2] = {-1, -1};
  const int32_t partners[2] = {first, second};
  for (int k = 0; k < 2; ++k) {
    if (partners[k] == -1) continue;
    obj_rec* p = find_obj(tree, partners[k]);
    if (!p) return -1;
    if (p->typ != type) return object_error(kObjectModule, __LINE__, 2);
    links[k] = static_cast<int32_t>(static_cast<uint32_t>(p->name & 0xFFFF) | 0x80000000u);
  }
  const RscGlobals& g = rsc();
  int32_t i = r->structur;
  int32_t* sync = nullptr;
  if (type == QE_L_BOX && i >= 0 && i < g.list_count) sync = g.lists[i].sync;
  if (type == QE_G_BOX && i >= 0 && i < g.gbox_count) sync = g.gboxes[i].sync;
  if (type == QE_BITMAP && i >= 0 && i < g.image_count) sync = g.images[i].sync;
  if (!sync) return object_error(kObjectModule, __LINE__, 2);
  sync[0] = links[0];
  sync[1] = links[1];
  return 0;
}

void repair_icon_images() {
  RscGlobals& g = rsc();
  auto repair = [](uint8_t* d, int32_t n) {
    if (d && n >= static_cast<int32_t>(kIconImageBytes) && !recognised_image(d, n)) init_icon_image(d);
  };
  for (int32_t i = 0; g.icon_pool && i < g.icon_pool_count; ++i)
    if (icon_size(g.icon_pool[i]) <= kOldIconSize)
      repair(static_cast<uint8_t*>(g.icon_pool[i].data), icon_size(g.icon_pool[i]));
  for (int32_t i = 0; g.icons && i < g.icon_count; ++i) repair(g.icons[i].data, g.icons[i].size);
}

void compact_rsc_tables() {
  RscGlobals& g = rsc();
  std::vector<char16_t*> texts, help, values, templates, classes, entry_texts;
  std::vector<state_desc> descs;
  std::vector<state_entry> entries;
  auto take = [](char16_t** table, int32_t count, int32_t i) -> char16_t* {
    if (!table || i < 0 || i >= count) return nullptr;
    char16_t* s = table[i];
    table[i] = nullptr;
    return s;
  };
  for (int32_t t = 0; g.trees && t < g.tree_slots(); ++t) {
    if (!g.trees[t]) continue;
    obj_rec* head = sort_tree(g.trees[t]);
    g.trees[t] = head;
    for (obj_rec* r = head; r->typ != QE_END_OF_TREE; ++r) {
      if (uses_text(r) && !(r->attr & kAttrTextFromPool) && r->text >= 0) {
        char16_t* s = take(g.texts, g.text_count, r->text);
        r->text = static_cast<int16_t>(texts.size());
        texts.push_back(s ? s : mem_wcsdup(u""));
      }
      int32_t e = obj_etext_index(r);
      if (e >= 0) {
        int32_t n = static_cast<int32_t>(values.size());
        values.push_back(take(g.etext_values, g.etext_count, e));
        templates.push_back(take(g.etext_templates, g.etext_count, e));
        classes.push_back(take(g.etext_classes, g.etext_count, e));
        if (r->typ == QE_ETEXT) r->structur = static_cast<int16_t>(n);
        else g.state_descs[r->structur].etext = static_cast<int16_t>(n);
      }
      if (is_state_type(r->typ) && r->structur >= 0 && r->structur < g.state_desc_count) {
        state_desc d = g.state_descs[r->structur];
        int32_t first = static_cast<int32_t>(entries.size());
        for (int32_t k = 0; k < d.count; ++k) {
          int32_t at = d.first + k;
          bool ok = at >= 0 && at < g.state_entry_count;
          entries.push_back(ok && g.state_entries ? g.state_entries[at] : 0);
          entry_texts.push_back(ok ? take(g.entry_texts, g.state_entry_count, at) : nullptr);
        }
        if (d.count > 0) d.first = static_cast<int16_t>(first);
        r->structur = static_cast<int16_t>(descs.size());
        descs.push_back(d);
      }
      if (r->help >= 0) {
        char16_t* s = take(g.help_texts, g.help_count, r->help);
        r->help = s ? static_cast<int16_t>(help.size()) : -1;
        if (s) help.push_back(s);
      }
    }
  }
  // A table's cell editor keeps its field outside the trees; its slot goes after theirs.
  for (int32_t n = 0; g.lists && n < g.list_count; ++n) {
    obj_rec* e = g.lists[n].edit_tree;
    const int32_t i = e && e[1].typ == QE_ETEXT ? obj_etext_index(&e[1]) : -1;
    if (i < 0) continue;
    e[1].structur = static_cast<int16_t>(values.size());
    values.push_back(take(g.etext_values, g.etext_count, i));
    templates.push_back(take(g.etext_templates, g.etext_count, i));
    classes.push_back(take(g.etext_classes, g.etext_count, i));
  }
  // Strings not taken over above belong to nobody now and go with their tables.
  auto rebuild = [](auto*& table, int32_t old_count, auto& items) -> int32_t {
    using T = std::remove_reference_t<decltype(*table)>;
    if constexpr (std::is_pointer_v<T>)
      for (int32_t i = 0; table && i < old_count; ++i) checked_free(table[i]);
    checked_free(table);
    table = nullptr;
    int32_t n = static_cast<int32_t>(items.size());
    if (!grow_table(table, 0, n)) return 0;
    for (int32_t i = 0; i < n; ++i) table[i] = items[static_cast<size_t>(i)];
    return n;
  };
  g.text_count = rebuild(g.texts, g.text_count, texts);
  g.help_count = rebuild(g.help_texts, g.help_count, help);
  int32_t etexts = g.etext_count;
  g.etext_count = rebuild(g.etext_values, etexts, values);
  rebuild(g.etext_templates, etexts, templates);
  rebuild(g.etext_classes, etexts, classes);
  int32_t entry_count = g.state_entry_count;
  rebuild(g.entry_texts, entry_count, entry_texts);
  g.state_entry_count = rebuild(g.state_entries, entry_count, entries);
  g.state_desc_count = rebuild(g.state_descs, g.state_desc_count, descs);
  save_rsc_globals();
}

// ---- Buffered resource input ----

namespace {

constexpr int32_t kInputBuffer = 100000;

struct Input {
  int32_t fd = -1;
  uint8_t* memory = nullptr;
  int64_t memory_size = 0;
  int64_t memory_pos = 0;
  uint8_t* buffer = nullptr;
  int32_t fill = 0;
  int32_t pos = 0;
  int64_t total = 0;
  int64_t done = 0;
};
Input g_input;

}  // namespace

void rsc_input_set_file(int32_t fd, int64_t size) {
  g_input.fd = fd;
  g_input.total = size < 0 ? 0 : size;
  g_input.done = 0;
  g_input.fill = g_input.pos = 0;
}

void rsc_input_set_memory(uint8_t* data, int64_t size) {
  free_rsc_memory_input();
  g_input.memory = data;
  g_input.memory_size = size;
  g_input.memory_pos = 0;
}

int64_t rsc_input_size() { return g_input.fd >= 0 ? g_input.total : g_input.memory_size; }

int32_t rsc_read(int32_t handle, void* dst, int32_t n) {
  if (n <= 0) return 0;
  auto* out = static_cast<uint8_t*>(dst);
  if (handle < 0 || g_input.fd < 0) {
    if (!g_input.memory) return 0;
    int64_t left = g_input.memory_size - g_input.memory_pos;
    int32_t k = static_cast<int32_t>(n < left ? n : left);
    if (k > 0) std::memcpy(out, g_input.memory + g_input.memory_pos, static_cast<size_t>(k));
    g_input.memory_pos += k > 0 ? k : 0;
    return k > 0 ? k : 0;
  }
  if (!g_input.buffer) g_input.buffer = static_cast<uint8_t*>(qe_alloc(-kInputBuffer));
  if (!g_input.buffer) return 0;
  int32_t got = 0;
  while (got < n) {
    if (g_input.pos == g_input.fill) {
      int64_t left = g_input.total - g_input.done;
      int32_t want = static_cast<int32_t>(left < kInputBuffer ? left : kInputBuffer);
      if (want <= 0) break;
      int r = qe_read(handle, g_input.buffer, want);
      if (r <= 0) break;
      g_input.fill = r;
      g_input.pos = 0;
      g_input.done += r;
    }
    int32_t k = g_input.fill - g_input.pos;
    if (k > n - got) k = n - got;
    std::memcpy(out + got, g_input.buffer + g_input.pos, static_cast<size_t>(k));
    g_input.pos += k;
    got += k;
  }
  return got;
}

void rsc_input_close() {
  // Sent data (up to the largest load) goes with the input that read it.
  free_rsc_memory_input();
  checked_free(g_input.buffer);
  g_input.buffer = nullptr;
  g_input.fd = -1;
  g_input.fill = g_input.pos = 0;
  g_input.total = g_input.done = 0;
}

void free_rsc_memory_input() {
  checked_free(g_input.memory);
  g_input.memory = nullptr;
  g_input.memory_size = g_input.memory_pos = 0;
}

}  // namespace qe
