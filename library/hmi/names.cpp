// Project names and ids: lookups in both directions over the name table and
// its rebuild from the resource the server has loaded.
#include <vector>
#include <utility>
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "library/core/heap.h"
#include "library/hmi/hmi_internal.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"

namespace qe::hmi {

namespace {

struct Standard {
  const char* name;
  int32_t id;
};
constexpr Standard kButtons[] = {
    {"QE_CANCEL", -2}, {"QE_OK", -3}, {"QE_CONTINUE", -4}, {"QE_YES", -5}, {"QE_NO", -6}};
constexpr Standard kPools[] = {{"QE_TEXT_POOL", QE_TEXT_POOL_ID},
                               {"QE_ICON_POOL", QE_ICON_POOL_ID},
                               {"QE_BITMAP_POOL", QE_BITMAP_POOL_ID},
                               {"QE_VECTOR_OBJECT_POOL", QE_VECTOR_OBJECT_POOL_ID}};

bool standard(const Standard* table, size_t n, const char* name, int32_t* id) {
  for (size_t i = 0; i < n; ++i)
    if (std::strcmp(table[i].name, name) == 0) return *id = table[i].id, true;
  return false;
}

void set_name(name_entry& e, const char* name) {
  size_t n = std::strlen(name);
  if (n > 63) n = 63;
  std::memcpy(e.name, name, n);
  e.name[n] = 0;
}

// The items after "-embed=": window name, object name, number; each cut to `limit`.
struct EmbedItems {
  std::string window, object, number;
};

size_t embed_items(const char* call, size_t limit, EmbedItems* out) {
  const char* at = call ? std::strstr(call, "-embed=") : nullptr;
  if (!at) return 0;
  const char* p = at + 7;
  auto item = [&](std::string* s, const char* stops) {
    while (*p == ',' || *p == ' ') ++p;
    const char* b = p;
    while (*p && !std::strchr(stops, *p)) ++p;
    s->assign(b, std::min(static_cast<size_t>(p - b), limit));
  };
  while (*p == '"' || *p == '=') ++p;
  const char* b = p;
  while (*p && *p != ',' && *p != ' ') ++p;
  out->window.assign(b, std::min(static_cast<size_t>(p - b), limit));
  item(&out->object, " ,\"");
  item(&out->number, " ,\"");
  return static_cast<size_t>(at - call) + 1;
}

// Positions of names in a list of the server's, the first of each.
using Positions = std::unordered_map<std::string_view, int32_t>;

Positions positions(char** names, int32_t count) {
  Positions at;
  for (int32_t i = 0; names && i < count; ++i)
    if (names[i]) at.try_emplace(names[i], i);
  return at;
}

int32_t index_of(const Positions& at, const std::string& name) {
  auto it = at.find(name);
  return it == at.end() ? -1 : it->second;
}

// The server's definitions while the table is rebuilt.
struct Definitions {
  char** trees = nullptr;
  int32_t tree_count = 0;
  char** objects = nullptr;
  int32_t object_count = 0;
  int32_t tree_list = 0, object_list = 0;  // the lists' own lengths
  Positions tree_at, object_at;
  ~Definitions() {
    qe_free_list(trees, tree_list);
    qe_free_list(objects, object_list);
  }
};

void add_embed(hmi_project* p, const Definitions& d, const char* call) {
  EmbedItems items;
  if (!embed_items(call, 49, &items)) return;
  int32_t window = index_of(d.tree_at, items.window);
  int32_t object = index_of(d.object_at, items.object);
  name_table_add(p, window, -1);
  if (object != -1) name_table_add(p, window, object);
}

void add_actions(hmi_project* p, const Definitions& d, const program_action* list, int32_t count) {
  for (int32_t i = 0; list && i < count; ++i) {
    const program_action& a = list[i];
    name_table_add(p, a.window_id, a.object_id);
    if ((a.code & HMI_CODE_MASK) == HMI_SHELL_COMMAND) add_embed(p, d, HMI_GetActionArgument(&a, "call"));
  }
}

void add_object_action(hmi_project* p, const Definitions& d, const data_node& n) {
  switch (n.code & HMI_CODE_MASK) {
    case HMI_INPUT: {
      int32_t window = (n.parameter >> 16) & 0xff;
      name_table_add(p, window, -1);
      name_table_add(p, window, static_cast<int16_t>(n.parameter & 0xffff));
      break;
    }
    case HMI_OPEN_WINDOW:
    case HMI_CLOSE_WINDOW:
    case HMI_CLOSE_WINDOWS_ABOVE:
      name_table_add(p, n.window_id, -1);
      name_table_add(p, n.parameter, -1);
      break;
    case HMI_SHELL_COMMAND:
      add_embed(p, d, n.attributes);
      break;
    default:
      break;
  }
}

void add_text_pool(hmi_project* p) {
  int32_t info[25] = {};
  if (qe_get_rsc_info(-1, info) < 0 || info[17] <= 0) return;
  name_table_add(p, QE_TEXT_POOL_ID, -1);
  int32_t count = info[17] > 0x10000 ? 0x10000 : info[17];
  std::string buffer(static_cast<size_t>(count) * sizeof(int16_t), '\0');
  auto* numbers = reinterpret_cast<int16_t*>(buffer.data());
  int got = qe_get_obj_typs(QE_TEXT_POOL_ID, nullptr, numbers, count);
  for (int i = 0; i < got && i < count; ++i) name_table_add(p, QE_TEXT_POOL_ID, numbers[i]);
}

void name_entries(hmi_project* p, const Definitions& d) {
  for (int32_t i = 0; i < p->name_count; ++i) {
    name_entry& e = p->names[i];
    if (e.object_id != -1 && e.window_id < -1) {
      char buffer[1024] = {};
      if (qe_get_name(e.window_id, e.object_id, buffer) >= 0) set_name(e, buffer);
    } else if (e.object_id >= -6 && e.object_id <= -2) {
      set_name(e, kButtons[-2 - e.object_id].name);
    } else if (e.object_id >= 0) {
      if (e.object_id < d.object_count && d.objects[e.object_id]) set_name(e, d.objects[e.object_id]);
    } else if (e.window_id >= 0 && e.window_id < d.tree_count && d.trees[e.window_id]) {
      set_name(e, d.trees[e.window_id]);
    }
  }
}

}  // namespace

bool name_table_add(hmi_project* p, int32_t window_id, int32_t object_id) {
  if (!p || window_id == -1 || name_with_ids(p, window_id, object_id) >= 0) return false;
  if (p->name_count >= p->name_room) {
    int32_t room = p->name_room > 0 ? p->name_room * 2 : 16;
    void* grown = qe_realloc(p->names, static_cast<long>(p->name_room) * static_cast<long>(sizeof(name_entry)),
                             static_cast<long>(room) * static_cast<long>(sizeof(name_entry)));
    if (!grown) return false;
    p->names = static_cast<name_entry*>(grown);
    p->name_room = room;
  }
  name_entry& e = p->names[p->name_count++];
  std::memset(&e, 0, sizeof e);
  e.resource_id = qe_rs_name();
  e.window_id = window_id;
  e.object_id = object_id;
  return true;
}

int hmi_embed_target(hmi_project* p, const char* call, int32_t* window, int32_t* object, int32_t* number) {
  if (window) *window = -1;
  if (object) *object = -1;
  if (number) *number = 0;
  EmbedItems items;
  size_t at = embed_items(call, 999, &items);
  if (!at) return 0;
  if (window) *window = XML_WindowNameToID(p, items.window.c_str());
  if (object) *object = XML_NameToID(p, items.object.c_str());
  if (number && !items.number.empty()) *number = decimal(items.number);
  return static_cast<int>(at);
}

}  // namespace qe::hmi

using namespace qe::hmi;

extern "C" {

QE_API int32_t XML_NameToID(hmi_project* p, const char* name) {
  if (!name) return -1;
  if (int32_t i = name_matches(p, name).object; i >= 0) {
    const name_entry& e = p->names[i];
    if (e.window_id < -1)
      return static_cast<int32_t>(static_cast<uint32_t>(e.window_id) << 16 | (static_cast<uint32_t>(e.object_id) & 0xffff));
    return e.object_id;
  }
  int32_t id;
  return standard(kButtons, std::size(kButtons), name, &id) ? id : -1;
}

QE_API int32_t XML_WindowNameToID(hmi_project* p, const char* name) {
  if (!name) return -1;
  NameMatches m = name_matches(p, name);
  if (m.window >= 0) return p->names[m.window].window_id;
  int32_t id;
  if (standard(kPools, std::size(kPools), name, &id)) return id;
  return m.loose >= 0 ? p->names[m.loose].object_id : -1;
}

QE_API const char* XML_IDToName(hmi_project* p, int32_t window_id, int32_t object_id) {
  int32_t i = name_with_ids(p, qe_rs_name(), window_id, object_id);
  return i >= 0 ? p->names[i].name : "";
}

QE_API const char* XML_WindowIDToName(hmi_project* p, int32_t window_id) {
  int32_t i = name_with_ids(p, qe_rs_name(), window_id, -1);
  return i >= 0 ? p->names[i].name : nullptr;
}

QE_API int XML_UpdateNames(hmi_project* p) {
  if (!p) return 0;
  Definitions d;
  // Names are looked up no further than the lists the server sent.
  int32_t count = 0, spare = 0;
  d.tree_list = qe_get_tree_defs(&count, &spare, &d.trees);
  d.tree_count = d.trees ? d.tree_list : 0;
  d.object_list = qe_get_obj_defs(&count, &spare, &d.objects);
  d.object_count = d.objects ? d.object_list : 0;
  d.tree_at = positions(d.trees, d.tree_count);
  d.object_at = positions(d.objects, d.object_count);

  drop_name_index(p);
  if (p->names) qe_free(p->names);
  p->names = nullptr;
  p->name_count = p->name_room = 0;
  int64_t room = static_cast<int64_t>(d.tree_count) + d.object_count + 100;
  if (room < 0x100000) {
    p->names = static_cast<name_entry*>(qe_calloc(static_cast<long>(room), sizeof(name_entry)));
    if (p->names) p->name_room = static_cast<int32_t>(room);
    for (int32_t i = 0; i < p->name_room; ++i) p->names[i].resource_id = -1;
  }

  if (p->task && p->task->icon_id != -1) {
    int32_t pool = static_cast<int16_t>(p->task->icon_id >> 16) == -7 ? -7 : -3;
    name_table_add(p, pool, p->task->icon_id & 0xffff);
  }
  add_actions(p, d, p->initial, p->initial_count);
  add_actions(p, d, p->loop, p->loop_count);
  add_actions(p, d, p->final, p->final_count);
  add_text_pool(p);
  for (int32_t w = 0; p->windows && w < p->window_count; ++w) {
    const hmi_window& win = p->windows[w];
    name_table_add(p, win.window_id, -1);
    add_actions(p, d, win.initial, win.initial_count);
    add_actions(p, d, win.final, win.final_count);
    for (int32_t o = 0; win.objects && o < win.object_count; ++o) {
      const hmi_object& obj = win.objects[o];
      name_table_add(p, win.window_id, obj.object_id);
      add_actions(p, d, obj.actions, obj.action_count);
      for (int32_t r = 0; obj.references && r < obj.reference_count; ++r) add_object_action(p, d, obj.references[r]);
    }
  }
  name_entries(p, d);
  drop_name_index(p);  // the entries got their names in place
  return 0;
}

}  // extern "C"
