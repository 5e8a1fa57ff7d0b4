#include "resources.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "library/trace/debug_channel.h"
#include "library/core/heap.h"
#include "lookup.h"
#include "library/core/modules.h"
#include "pools.h"
#include "rsc_format.h"
#include "server/text/font_cache.h"
#include "server/core/api_area_server.h"
#include "server/core/request_loop.h"
#include "server/core/server.h"
#include "server/core/standin_server.h"
#include "server/objects/language_tables.h"
#include "server/core/standin_server_library.h"
#include "server/core/tasks.h"
#include "server/forms/form_redraw.h"
#include "server/objects/task_registration.h"
#include "server/render/pictures/object_images.h"
#include "server/render/server_palette.h"
#include "object_drawing.h"
#include "trees.h"
#include "server/win32/cursors.h"
#include "server/win32/desktop_icons.h"

namespace qe {
namespace {

rsc_rec* g_table = nullptr;
int32_t g_slots = 0;
int32_t g_current = -1;
RscGlobals g_rsc;
int32_t g_language = -1;  // last language handed to change_language

void load_globals(const rsc_rec& r) {
#define QE_FIELD(type, name) g_rsc.name = r.name;
  QE_RSC_TABLES(QE_FIELD)
#undef QE_FIELD
#define QE_FIELD(name) g_rsc.name = r.name;
  QE_RSC_COUNTS(QE_FIELD)
#undef QE_FIELD
}

void select_language(int32_t language) {
  g_language = language;
  change_language(language);
}

uint8_t* task_resource_list(int32_t task) {
  task_entry* e = server_area().entry(task);
  return e ? e->resources : nullptr;
}

void to_slashes(char* s) {
  for (; *s; ++s)
    if (*s == '\\') *s = '/';
}

template <typename T>
void free_strings(T** table, int32_t n) {
  if (!table) return;
  for (int32_t i = 0; i < n; ++i) checked_free(table[i]);
  checked_free(table);
}

// Frees every table of the current resource (its working variables).
void free_rsc_tables() {
  RscGlobals& g = g_rsc;
  for (int32_t t = 0; g.trees && t < g.tree_slots(); ++t) {
    obj_rec* head = g.trees[t];
    if (!head) continue;
    for (obj_rec* r = head;; ++r) {
      if (r->typ == QE_I_BOX && r->structur >= 0) free_ltext_rec(r->structur);
      free_obj_data(r);
      if (r->typ == QE_END_OF_TREE) break;
    }
  }
  free_strings(g.texts, g.text_count);
  free_rsc_fonts();
  free_strings(g.help_texts, g.help_count);
  for (int32_t i = 0; g.images && i < g.image_count; ++i) free_image_rec(&g.images[i]);
  checked_free(g.images);
  // The lists first: a cell editor gives its edit text back.
  for (int32_t i = 0; g.lists && i < g.list_count; ++i) free_list_rec(&g.lists[i]);
  checked_free(g.lists);
  g.lists = nullptr, g.list_count = 0;
  free_strings(g.etext_values, g.etext_count);
  free_strings(g.etext_templates, g.etext_count);
  free_strings(g.etext_classes, g.etext_count);
  free_strings(g.entry_texts, g.state_entry_count);
  checked_free(g.state_descs);
  for (int32_t i = 0; g.gboxes && i < g.gbox_count; ++i) free_gbox_rec(&g.gboxes[i]);
  checked_free(g.gboxes);
  checked_free(g.state_entries);
  checked_free(g.char_classes);
  checked_free(g.dialog_text);
  for (int32_t t = 0; g.trees && t < g.tree_slots(); ++t) checked_free(g.trees[t]);
  free_converted_icons(current_rsc());
  for (int32_t i = 0; g.icons && i < g.icon_count; ++i) checked_free(g.icons[i].data);
  checked_free(g.icons);
  free_strings(g.object_names, g.object_name_slots());
  free_strings(g.tree_names, g.tree_slots());
  free_pool(g.text_pool, g.text_pool_count, QE_TEXT_POOL);
  free_pool(g.icon_pool, g.icon_pool_count, QE_ICON_POOL);
  free_pool(g.bitmap_pool, g.bitmap_pool_count, QE_BITMAP_POOL);
  free_pool(g.font_pool, g.font_pool_count, QE_FONT_POOL);
  free_pool(g.vector_pool, g.vector_pool_count, QE_VECTOR_OBJECT_POOL);
  obj_rec** trees = g.trees;
  g = RscGlobals();
  checked_free(trees);
}

// A table of `n` entries of `size` bytes; null after the failure message.
void* table_alloc(int32_t n, size_t size) {
  long bytes = static_cast<long>(n) * static_cast<long>(size);
  void* p = qe_alloc(bytes);
  if (!p) {
    qe_dll_printf("Sarvint9: calloc(size=%ld) failed\n", bytes);
    error_word = kAllocErrorWord;
  }
  return p;
}

// The window stack's resource choice for `task` after a free.
void choose_task_resource(int32_t task) {
  auto& stack = window_stack();
  for (size_t i = stack.size(); i-- > 0;) {
    const window_rec& w = stack[i];
    if (w.task != task || !w.tree) continue;
    if (w.resource >= 0 && w.resource < g_slots && g_table[w.resource].name) rs_change(w.resource);
    return;
  }
}

}  // namespace

RscGlobals& rsc() { return g_rsc; }
int32_t current_rsc() { return g_current; }
int32_t rsc_slot_count() { return g_slots; }
rsc_rec* rsc_slot(int32_t n) { return n >= 0 && n < g_slots ? &g_table[n] : nullptr; }
rsc_rec* current_rsc_rec() { return rsc_slot(g_current); }

RscScope::~RscScope() {
  if (current_rsc() != saved_) rs_change(saved_);
}

void save_rsc_globals() {
  rsc_rec* r = current_rsc_rec();
  if (!r) return;
#define QE_FIELD(type, name) r->name = g_rsc.name;
  QE_RSC_TABLES(QE_FIELD)
#undef QE_FIELD
#define QE_FIELD(name) r->name = static_cast<int16_t>(g_rsc.name);
  QE_RSC_COUNTS(QE_FIELD)
#undef QE_FIELD
}

// The working copy of the current resource goes back into its record before
// another resource becomes current: a table grown or an entry removed since
// the last save would otherwise be lost, leaving the record with a freed
// table or a stale count (entries freed twice when the resource goes).
namespace {
void keep_current_globals() {
  if (g_current >= 0 && g_current < g_slots && g_table[g_current].name) save_rsc_globals();
}
}  // namespace

int32_t rs_change(int32_t n) {
  if (n == -1) {
    keep_current_globals();
    g_current = -1;
    return -1;
  }
  if (n == g_current) return n;
  if (n < 0 || n >= g_slots || !g_table[n].name || !g_table[n].name[0]) {
    error_word = 0x0F091B03;
    return -1;
  }
  keep_current_globals();
  g_current = n;
  load_globals(g_table[n]);
  if (current_task() != server_task_index()) select_language(g_table[n].language);
  return n;
}

int32_t rs_change_name(const char* name) {
  if (!name || !*name) {
    error_word = 0x0F092804;
    return -1;
  }
  std::string s(name);
  for (char& c : s)
    if (c == '\\') c = '/';
  for (size_t i = s.size(); i-- > 0;) {
    if (s[i] == '/') break;
    if (s[i] == '.' && (s.compare(i, 4, ".rsc") == 0 || s.compare(i, 4, ".RSC") == 0) &&
        s.size() - i >= 4)
      s.resize(i);
  }
  int32_t task = current_task();
  for (int32_t n = 0; n < g_slots; ++n) {
    const rsc_rec& r = g_table[n];
    if (r.name && s == r.name && (r.share_count != 0 || r.owner_task == task)) return rs_change(n);
  }
  error_word = 0x0F094C04;
  return -1;
}

int32_t new_rsc_slot() {
  keep_current_globals();
  int32_t n = 0;
  while (n < g_slots && g_table[n].name) ++n;
  if (n == g_slots) {
    auto* t = static_cast<rsc_rec*>(qe_realloc(g_table, static_cast<long>(g_slots) * sizeof(rsc_rec),
                                               static_cast<long>(g_slots + 1) * sizeof(rsc_rec)));
    if (!t) {
      qe_dll_printf("Sarvint9: calloc(size=%ld) failed\n", static_cast<long>((g_slots + 1) * sizeof(rsc_rec)));
      error_word = kAllocErrorWord;
      return -1;
    }
    g_table = t;
    std::memset(&g_table[g_slots], 0, sizeof(rsc_rec));
    g_table[g_slots].owner_task = -1;
    ++g_slots;
  }
  g_current = n;
  return n;
}

int32_t task_language(int32_t task) {
  const task_entry* e = server_area().entry(task);
  if (!e) return -1;
  auto* b = reinterpret_cast<const uint8_t*>(e);
  uint8_t high = b[350], low = b[351];
  if (low == 0xff) return -1;
  return high != 0xff ? high * 256 + low : low;
}

int32_t rs_creat(const char* name, int32_t task, int32_t shared) {
  if (!name) {
    error_word = 0x0F099401;
    return -1;
  }
  if (shared) {
    int32_t r = rs_load(name, task, 0, 0, shared);
    if (r != -1) return r;
    error_word = -1;
  }
  int32_t language = task_language(task);
  if (language < 0) language = server_state().language;
  int32_t n = new_rsc_slot();
  if (n < 0) return -1;
  rsc_rec& r = g_table[n];
  std::memset(&r, 0, sizeof r);
  r.origin = kOriginCreated;
  r.name = mem_strdup(name);
  if (!r.name) {
    g_current = -1;
    r.owner_task = -1;
    return -1;
  }
  to_slashes(r.name);
  // Empty tables have the room of 16 entries that every growing table starts with.
  constexpr int32_t k = 16;
  r.trees = static_cast<obj_rec**>(table_alloc(k, sizeof(obj_rec*)));
  r.icons = static_cast<icon_entry*>(table_alloc(k, sizeof(icon_entry)));
  r.texts = static_cast<char16_t**>(table_alloc(k, sizeof(char16_t*)));
  r.gboxes = static_cast<gbox_rec*>(table_alloc(k, sizeof(gbox_rec)));
  r.lists = static_cast<list_rec*>(table_alloc(k, sizeof(list_rec)));
  r.state_descs = static_cast<state_desc*>(table_alloc(k, sizeof(state_desc)));
  r.etext_values = static_cast<char16_t**>(table_alloc(k, sizeof(char16_t*)));
  r.etext_templates = static_cast<char16_t**>(table_alloc(k, sizeof(char16_t*)));
  r.etext_classes = static_cast<char16_t**>(table_alloc(k, sizeof(char16_t*)));
  r.entry_texts = static_cast<char16_t**>(table_alloc(k, sizeof(char16_t*)));
  r.state_entries = static_cast<state_entry*>(table_alloc(k, sizeof(state_entry)));
  r.dialog_text = static_cast<char16_t*>(table_alloc(100, sizeof(char16_t)));
  r.object_names = static_cast<char**>(table_alloc(k, sizeof(char*)));
  r.tree_names = static_cast<char**>(table_alloc(k, sizeof(char*)));
  r.text_pool = static_cast<pool_entry*>(table_alloc(k, sizeof(pool_entry)));
  r.icon_pool = static_cast<pool_entry*>(table_alloc(k, sizeof(pool_entry)));
  r.bitmap_pool = static_cast<pool_entry*>(table_alloc(k, sizeof(pool_entry)));
  r.font_pool = static_cast<pool_entry*>(table_alloc(k, sizeof(pool_entry)));
  r.owner_task = task;
  r.language = static_cast<int16_t>(language);
  if (uint8_t* list = task_resource_list(task)) {
    for (int i = 0; i < kTaskResourceSlots; ++i)
      if (list[i] == 0xff) {
        if (n < 0xff) list[i] = static_cast<uint8_t>(n);
        break;
      }
  }
  if (shared) r.share_count = 1;
  g_current = -1;
  rs_change(n);
  return g_current;
}

bool resource_shown(int32_t n) {
  if (n < 0) return false;
  const auto& stack = window_stack();
  for (size_t i = stack.size(); i-- > 1;)
    if (stack[i].tree && stack[i].resource == n) return true;
  return false;
}

int32_t rs_free(int32_t n, int32_t task) {
  if (n < -1 || n >= g_slots) return -1;
  if (task == -1) task = current_task();
  if (n == -1) n = g_current;
  if (n < 0) return -1;
  int32_t result = -1;
  bool freed = false;
  int32_t previous = -1;
  const bool shown = n < kTaskResourceSlots && g_table[n].share_count < 2 && resource_shown(n);
  if (shown) {
    error_word = 0x0F09E818;
  } else {
    if (g_current >= 0 && g_current != n && g_table[g_current].name) previous = g_current;
    if (rs_change(n) == n) {
      if (uint8_t* list = task_resource_list(task)) {
        for (int i = 0; i < kTaskResourceSlots; ++i)
          if (list[i] == static_cast<uint8_t>(n)) {
            list[i] = 0xff;
            break;
          }
      }
      rsc_rec& r = g_table[n];
      if (r.share_count > 0) --r.share_count;
      if (r.share_count < 1) {
        free_rsc_tables();
        checked_free(r.name);
        std::memset(&r, 0, sizeof r);
        r.owner_task = -1;
        g_current = -1;
        result = 1;
        freed = true;
      } else {
        result = 0;
      }
    } else {
      previous = -1;
    }
  }
  if (previous >= 0) {
    rs_change(previous);
  } else {
    choose_task_resource(task);
  }
  if (freed) {
    task_entry* e = server_area().entry(task);
    if (e && (e->current_resource == -1 || !rsc_slot(e->current_resource) ||
              !g_table[e->current_resource].name))
      e->current_resource = g_current;
  }
  return result;
}

bool task_holds_rsc(int32_t n, int32_t task) {
  const rsc_rec* r = rsc_slot(n);
  if (!r || !r->name) return false;
  if (r->share_count == 0) return r->owner_task == task;
  const uint8_t* list = task_resource_list(task);
  return list && n < 0xff && std::memchr(list, n, kTaskResourceSlots) != nullptr;
}

void release_task_resources(int32_t task) {
  if (task <= 0) return;
  // A resource that a window shows is not freed: the task's windows close
  // first, from the top (record 0 is the stack's own).
  int32_t former = current_task();
  set_current_task(task);
  free_task_icons(task);
  close_task_windows(task);
  if (uint8_t* list = task_resource_list(task)) {
    uint8_t slots[kTaskResourceSlots];
    std::memcpy(slots, list, sizeof slots);
    for (uint8_t n : slots)
      if (n != 0xff) rs_free(n, task);
  }
  // Private resources beyond the slots' reach (numbers of 255 and above) are the task's too.
  for (int32_t n = 0; n < g_slots; ++n)
    if (g_table[n].name && g_table[n].share_count == 0 && g_table[n].owner_task == task) rs_free(n, task);
  set_current_task(former);
  free_task_font_keys(task);
  free_task_fonts(task);
  release_task_colors(task);
  free_task_cursors(task);
  error_word = -1;
}

int32_t rs_rename_to(int32_t n, const char* old_name, const char* new_name) {
  if (!new_name) {
    error_word = 0x0F0F3B01;
    return -1;
  }
  if (!*new_name) {
    error_word = 0x0F0F4204;
    return -1;
  }
  char buffer[1024];
  std::snprintf(buffer, sizeof buffer, "%s", new_name);
  to_slashes(buffer);
  size_t len = std::strlen(buffer);
  if (len > 4 && buffer[len - 4] == '.' && (buffer[len - 3] | 0x20) == 'r' &&
      (buffer[len - 2] | 0x20) == 's' && (buffer[len - 1] | 0x20) == 'c')
    buffer[len - 4] = 0;
  int32_t previous = g_current;
  int32_t r = old_name ? rs_change_name(old_name) : rs_change(n);
  if (r < 0) {
    rs_change(previous);
    return -1;
  }
  char* copy = mem_strdup(buffer);
  if (!copy) {
    rs_change(previous);
    return -1;
  }
  checked_free(g_table[r].name);
  g_table[r].name = copy;
  rs_change(previous);
  return 1;
}

int32_t get_rsc_info_words(int32_t n, int32_t* out, bool have_out) {
  if (!have_out) {
    if (n == -1) n = g_current;
    const rsc_rec* r = rsc_slot(n);
    return r ? r->origin : 0;
  }
  int32_t previous = g_current;
  if (n >= 0 && rs_change(n) < 0) return -1;
  std::memset(out, 0, 100);
  out[13] = rsc_save_format();
  if (n != -2 && g_current >= 0) {
    const RscGlobals& g = g_rsc;
    const rsc_rec& r = g_table[g_current];
    const int32_t words[25] = {
        g.object_count, g.object_name_count, g.tree_count, g.text_count, g.etext_count,
        g.state_entry_count, g.state_desc_count, g.list_count, g.dialog_section_count,
        g.icon_count, g.gbox_count, g.free_object_name_slots, g.free_tree_slots, rsc_save_format(),
        g_language, g.char_class_count, g.image_count, g.text_pool_count, g.icon_pool_count,
        g.bitmap_pool_count, g.help_count, r.edition, r.origin & 6, g.font_pool_count,
        g.vector_pool_count};
    std::memcpy(out, words, sizeof words);
  }
  rs_change(previous);
  return 0;
}

int32_t rsc_of_tree(const obj_rec* rec) {
  if (!rec) return -1;
  const obj_rec* head = rec;
  while (head->typ != QE_FIRSTOBJECT) --head;
  if (rsc_has_tree(g_current, head)) return g_current;
  for (int32_t n = 0; n < g_slots; ++n)
    if (n != g_current && rsc_has_tree(n, head)) return n;
  return -1;
}

bool rsc_has_tree(int32_t n, const obj_rec* head) {
  const rsc_rec* r = rsc_slot(n);
  if (!r || !r->name || !r->trees || !head) return false;
  // The current resource's tables may have moved since they were last stored.
  obj_rec* const* trees = n == g_current ? g_rsc.trees : r->trees;
  int32_t slots = n == g_current ? g_rsc.tree_slots() : r->tree_count + r->free_tree_slots;
  int32_t t = head->name;
  return t >= 0 && t < slots && trees[t] == head;
}

void free_all_resources() {
  for (int32_t n = 0; n < g_slots; ++n) {
    if (!g_table[n].name) continue;
    g_table[n].share_count = 1;
    rs_free(n, g_table[n].owner_task);
  }
  g_current = -1;
  g_rsc = RscGlobals();
}

// ---- The display list "QeDisplays" ----

namespace {

bool g_display_exit_hook = false;
std::string g_listed_name;

void unlist_at_exit() { update_display_list(0, g_listed_name.c_str()); }

}  // namespace

void update_display_list(int add, const char* server_name) {
  std::string display = server_state().display;
  if (display.empty()) display = "home";
  // The list is one for the machine: its name carries no display.
  qe_set_displayname(nullptr);
  auto* list = static_cast<display_list*>(qe_shared_memory_open("QeDisplays"));
  if (!list && add) {
    auto* made = static_cast<display_list*>(qe_create_shared_memory("QeDisplays", sizeof(display_list), 1));
    if (made) {
      made->marker = 1;
      made->count = 0;
      list = static_cast<display_list*>(qe_shared_memory_open("QeDisplays"));
    }
  }
  if (list) {
    // The count comes from shared memory: it is never trusted beyond the 20 entries.
    int32_t count = list->count < 0 ? 0 : (list->count > 20 ? 20 : list->count);
    int32_t found = -1;
    for (int32_t i = 0; i < count && found < 0; ++i)
      if (strncmp(list->entry[i].display, display.c_str(), sizeof list->entry[i].display) == 0)
        found = i;
    if (found < 0 && add) {
      for (int32_t i = 0; i < count && found < 0; ++i)
        if (list->entry[i].pid == 0 || list->entry[i].pid == -1) found = i;
      if (found < 0 && count < 20) {
        found = count;
        list->count = count + 1;
      }
    }
    if (found >= 0) {
      display_entry& e = list->entry[found];
      if (add) {
        e.pid = static_cast<int32_t>(getpid());
        std::snprintf(e.server, sizeof e.server, "%s", server_name ? server_name : "");
        std::snprintf(e.display, sizeof e.display, "%s", display.c_str());
      } else {
        e.pid = 0;
      }
    }
    qe_shared_memory_close("QeDisplays");
  }
  qe_set_displayname(server_state().display.c_str());
  // However the server ends, its entry is marked free.
  if (add && !g_display_exit_hook) {
    g_display_exit_hook = true;
    g_listed_name = server_name ? server_name : "";
    std::atexit(unlist_at_exit);
  }
}

}  // namespace qe
