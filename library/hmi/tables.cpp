// Shared variable tables: the machine's "GUI_Variables", each project's local
// table and the runtime's GUI variable records.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/core/modules.h"
#include "library/hmi/hmi_internal.h"
#include "library/trace/debug_channel.h"

static_assert(sizeof(hmi_table_entry) == 264);
static_assert(offsetof(hmi_table_entry, min) == 224);
static_assert(offsetof(hmi_table_entry, max) == 232);
static_assert(offsetof(hmi_table_entry, value) == 240);
static_assert(offsetof(hmi_table_entry, type) == 248);
static_assert(offsetof(hmi_table_entry, capacity) == 252);
static_assert(offsetof(hmi_table_entry, text_offset) == 256);
static_assert(offsetof(hmi_table_entry, reserved) == 260);

namespace qe::hmi {

DisplayNameCleared::DisplayNameCleared() {
  char buffer[128] = {};
  qe_get_displayname(buffer, sizeof buffer);
  saved_ = buffer;
  qe_set_displayname("");
}

DisplayNameCleared::~DisplayNameCleared() { qe_set_displayname(saved_.c_str()); }

long module_size(const char* name) { return static_cast<long>(display_module_size(name)); }

SharedTable& local_table() {
  static SharedTable t;
  return t;
}

bool SharedTable::attach(const std::string& module, const std::vector<hmi_table_entry>& want) {
  detach();
  auto* view = static_cast<char*>(qe_shared_memory_open(module.c_str()));
  if (!view) return false;
  long size = module_size(module.c_str());
  int32_t n;
  std::memcpy(&n, view, 4);
  // Texts are placed by this process's own copy of the capacities, and only
  // where they fit the module.
  long need = 4 + static_cast<long>(want.size() * sizeof(hmi_table_entry));
  std::vector<int32_t> offsets;
  long text_total = 0;
  for (const hmi_table_entry& e : want) {
    offsets.push_back(static_cast<int32_t>(text_total));
    text_total += e.capacity;
  }
  need += text_total;
  if (n != static_cast<int32_t>(want.size()) || size < need) {
    qe_shared_memory_close(module.c_str());
    return false;
  }
  base = view;
  name = module;
  count = n;
  entries = reinterpret_cast<hmi_table_entry*>(view + 4);
  texts = view + 4 + static_cast<size_t>(n) * sizeof(hmi_table_entry);
  capacities.clear();
  for (const hmi_table_entry& e : want) capacities.push_back(e.capacity);
  text_offsets = offsets;
  for (int32_t i = 0; i < count; ++i) {
    // Other processes compute the same offsets; the entry word says so too.
    entries[i].text_offset = text_offsets[static_cast<size_t>(i)];
    entries[i].capacity = capacities[static_cast<size_t>(i)];
  }
  return true;
}

void SharedTable::detach() {
  if (base) qe_shared_memory_close(name.c_str());
  base = nullptr;
  entries = nullptr;
  texts = nullptr;
  count = 0;
  capacities.clear();
  text_offsets.clear();
  name.clear();
}

int32_t SharedTable::find(const char* n) const {
  if (!n) return -1;
  for (int32_t i = 0; i < count; ++i)
    if (std::strncmp(entries[i].name, n, sizeof entries[i].name) == 0) return i;
  return -1;
}

std::string SharedTable::text(int32_t i) const {
  int32_t cap = capacities[static_cast<size_t>(i)];
  if (cap <= 0) return {};
  const char* t = texts + text_offsets[static_cast<size_t>(i)];
  return std::string(t, strnlen(t, static_cast<size_t>(cap)));
}

void SharedTable::set_text(int32_t i, const char* t) {
  int32_t cap = capacities[static_cast<size_t>(i)];
  if (cap <= 0) return;
  char* dst = texts + text_offsets[static_cast<size_t>(i)];
  size_t n = t ? std::strlen(t) : 0;
  if (n > static_cast<size_t>(cap - 1)) n = static_cast<size_t>(cap - 1);
  if (n) std::memcpy(dst, t, n);
  dst[n] = 0;
}

namespace {

hmi_table_entry make_entry(const char* name, int32_t type, int32_t capacity) {
  hmi_table_entry e{};
  std::snprintf(e.name, sizeof e.name, "%s", name);
  e.type = type;
  e.capacity = type == HMI_STRING ? capacity : 0;
  return e;
}

std::vector<hmi_table_entry> gui_entries() {
  std::vector<hmi_table_entry> v;
  v.push_back(make_entry("HMI.WrongAddress", HMI_STRING, 32));
  v.push_back(make_entry("HMI.WindowCount", HMI_SINT32, 0));
  char name[64];
  for (long n = 0; n < 50; ++n) {
    std::snprintf(name, sizeof name, "HMI.Window%ld", n);
    v.push_back(make_entry(name, HMI_SINT32, 0));
    std::snprintf(name, sizeof name, "HMI.Resource%ld", n);
    v.push_back(make_entry(name, HMI_STRING, 256));
  }
  v.push_back(make_entry("HMI.ErrorObject", HMI_STRING, 256));
  v.push_back(make_entry("HMI.ErrorNumber", HMI_SINT32, 0));
  v.push_back(make_entry("HMI.ErrorText", HMI_STRING, 1000));
  v.push_back(make_entry("HMI.Title", HMI_STRING, 1000));
  v.push_back(make_entry("HMI.Min", HMI_DOUBLE, 0));
  v.push_back(make_entry("HMI.Max", HMI_DOUBLE, 0));
  v.push_back(make_entry("HMI.Value", HMI_DOUBLE, 0));
  v.push_back(make_entry("HMI.String", HMI_STRING, 1000));
  v.push_back(make_entry("HMI.Address", HMI_STRING, 1000));
  return v;
}

// Whether an existing table holds exactly these names and types.
bool same_entries(const SharedTable& t, const std::vector<hmi_table_entry>& want) {
  for (size_t i = 0; i < want.size(); ++i)
    if (std::strncmp(t.entries[i].name, want[i].name, sizeof want[i].name) != 0 || t.entries[i].type != want[i].type)
      return false;
  return true;
}

// Creates the module afresh with the entries and their start texts.
bool create_table(const std::string& module, const std::vector<hmi_table_entry>& entries,
                  const std::vector<std::string>& start_texts) {
  long text_area = 0;
  for (const hmi_table_entry& e : entries) text_area += e.capacity;
  long size = 4 + static_cast<long>(entries.size() * sizeof(hmi_table_entry)) + text_area;
  qe_free_shared_memory(module.c_str());
  auto* view = static_cast<char*>(qe_create_shared_memory(module.c_str(), size, 0));
  if (!view) return false;
  int32_t n = static_cast<int32_t>(entries.size());
  std::memcpy(view, &n, 4);
  std::memcpy(view + 4, entries.data(), entries.size() * sizeof(hmi_table_entry));
  char* texts = view + 4 + entries.size() * sizeof(hmi_table_entry);
  long offset = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i < start_texts.size() && entries[i].capacity > 0) {
      size_t len = std::min(start_texts[i].size(), static_cast<size_t>(entries[i].capacity - 1));
      std::memcpy(texts + offset, start_texts[i].data(), len);
    }
    offset += entries[i].capacity;
  }
  qe_shared_memory_close(module.c_str());
  return true;
}

// Opens the table; rebuilds it when it is missing or does not hold `want`.
bool open_table(SharedTable& t, const std::string& module, const std::vector<hmi_table_entry>& want,
                const std::vector<std::string>& start_texts) {
  if (t.attach(module, want) && same_entries(t, want)) return true;
  t.detach();
  return create_table(module, want, start_texts) && t.attach(module, want);
}

SharedTable& gui_table() {
  static SharedTable t;
  return t;
}

std::vector<data_node>& gui_records() {
  static std::vector<data_node> r;
  return r;
}

void copy_entry(data_node& n, const SharedTable& t, int32_t i) {
  const hmi_table_entry& e = t.entries[i];
  n.type = e.type;
  n.handle = i;
  std::memcpy(&n.min, e.min, 8);
  std::memcpy(&n.max, e.max, 8);
  std::memcpy(&n.value, e.value, 8);
  if (e.type == HMI_STRING) {
    if (n.text_value) qe_free(n.text_value);
    n.text_value = dup_text(t.text(i));
    n.text_length = e.capacity;
  }
}

void build_gui_records() {
  auto& records = gui_records();
  for (data_node& n : records) free_node_texts(&n);
  records.clear();
  struct Binding {
    std::string name;
    uint32_t access;
    int32_t window, object;
  };
  std::vector<Binding> bindings{{"HMI.WindowCount", HMI_ACCESS_READ, -1, -1}};
  for (long n = 0; n < 10; ++n) {
    bindings.push_back({"HMI.Window" + std::to_string(n), HMI_ACCESS_READ, -1, -1});
    bindings.push_back({"HMI.Resource" + std::to_string(n), HMI_ACCESS_READ, -1, -1});
  }
  const uint32_t rw = HMI_ACCESS_READ | HMI_ACCESS_WRITE;
  bindings.push_back({"HMI.ErrorObject", rw, 2, 79});
  bindings.push_back({"HMI.ErrorNumber", rw, 2, 39});
  bindings.push_back({"HMI.ErrorText", rw, 2, 49});
  const SharedTable& t = gui_table();
  for (const Binding& s : bindings) {
    data_node n{};
    n.name = dup_text(s.name);
    n.flags = HMI_CLASS_GUI;
    n.access = s.access;
    n.window_id = s.window;
    n.object_id = s.object;
    n.resource_id = -1;
    n.object_type = -1;
    int32_t i = t.find(s.name.c_str());
    if (i >= 0) copy_entry(n, t, i);
    records.push_back(n);
  }
}

// A name that does not fit a table entry is left out: a cut name could
// answer for another variable.
bool fits(const char* name, size_t room, const char* what) {
  if (name && std::strlen(name) < room) return true;
  qe_dll_printf("HMI: %s \"%.60s...\" left out, its name is longer than %zu characters\n", what, name ? name : "",
                room - 1);
  return false;
}

}  // namespace

void collect_local_entries(hmi_project* p, std::vector<hmi_table_entry>* entries, std::vector<std::string>* texts) {
  for (int32_t m = 0; p && p->models && m < p->model_count; ++m) {
    const hmi_model& model = p->models[m];
    if (!model.class_name || std::strcmp(model.class_name, "Local") != 0) continue;
    for (int32_t i = 0; model.nodes && i < model.node_count; ++i) {
      const data_node& n = model.nodes[i];
      if (n.type >= HMI_KIND_SYSTEM || !fits(n.name, sizeof(hmi_table_entry::name), "variable")) continue;
      hmi_table_entry e = make_entry(n.name, n.type, 1000);
      std::memcpy(e.min, &n.min, 8);
      std::memcpy(e.max, &n.max, 8);
      std::memcpy(e.value, &n.value, 8);
      entries->push_back(e);
      texts->push_back(n.text_value ? n.text_value : "");
    }
  }
}

}  // namespace qe::hmi

using namespace qe::hmi;

extern "C" {

QE_API int hmi_local_table_name(const hmi_project* p, char* buffer, int size) {
  if (!p || !buffer || size <= 0) return -1;
  std::string file = p->file_name ? p->file_name : "";
  size_t slash = file.find_last_of("/\\");
  if (slash != std::string::npos) file.erase(0, slash + 1);
  for (size_t at = file.size(); at-- > 0;) {
    if (file[at] == '.' && strncasecmp(file.c_str() + at, ".xml", 4) == 0) {
      file.erase(at + 1);
      break;
    }
  }
  for (int32_t m = 0; p->models && m < p->model_count; ++m) {
    const hmi_model& model = p->models[m];
    if (!model.class_name || std::strcmp(model.class_name, "Local") != 0 || !model.name) continue;
    std::string name = model.name;
    size_t s = name.find_last_of("/\\");
    if (s != std::string::npos) name.erase(0, s + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    if (file.empty() || file.back() != '.') file += '.';
    file += name;
  }
  if (file.size() >= static_cast<size_t>(size)) return -1;
  std::memcpy(buffer, file.c_str(), file.size() + 1);
  return static_cast<int>(file.size());
}

QE_API int hmi_init_gui_variables(void) {
  DisplayNameCleared cleared;
  std::vector<hmi_table_entry> want = gui_entries();
  bool ok = open_table(gui_table(), "GUI_Variables", want, {});
  build_gui_records();
  return ok ? 0 : -1;
}

QE_API data_node* hmi_gui_records(int32_t* count) {
  if (count) *count = static_cast<int32_t>(gui_records().size());
  return gui_records().empty() ? nullptr : gui_records().data();
}

QE_API void HMI_SetVariableList(const data_node* records, int32_t count) {
  auto& list = gui_records();
  for (data_node& n : list) free_node_texts(&n);
  list.clear();
  for (int32_t i = 0; records && i < count; ++i) {
    data_node n = records[i];
    copy_node_texts(&n);
    list.push_back(n);
  }
}

QE_API hmi_table_entry* GUI_FindVariableByAddress(const char* name) {
  int32_t i = gui_table().find(name);
  return i < 0 ? nullptr : &gui_table().entries[i];
}

QE_API int hmi_gui_get_value(const char* name, void* value8) {
  hmi_table_entry* e = GUI_FindVariableByAddress(name);
  if (!e) return HMI_ERR_NO_VARIABLE;
  if (value8) std::memcpy(value8, e->value, 8);
  return 0;
}

QE_API int hmi_gui_set_value(const char* name, const void* value8) {
  hmi_table_entry* e = GUI_FindVariableByAddress(name);
  if (!e) return HMI_ERR_NO_VARIABLE;
  if (value8) std::memcpy(e->value, value8, 8);
  return 0;
}

QE_API int hmi_gui_get_text(const char* name, char* buffer, int size) {
  int32_t i = gui_table().find(name);
  if (i < 0) return HMI_ERR_NO_VARIABLE;
  if (buffer && size > 0) std::snprintf(buffer, static_cast<size_t>(size), "%s", gui_table().text(i).c_str());
  return 0;
}

QE_API int hmi_gui_set_text(const char* name, const char* text) {
  int32_t i = gui_table().find(name);
  if (i < 0) return HMI_ERR_NO_VARIABLE;
  gui_table().set_text(i, text);
  return 0;
}

QE_API hmi_table_entry* hmi_local_find(const char* name) {
  int32_t i = local_table().find(name);
  return i < 0 ? nullptr : &local_table().entries[i];
}

QE_API int hmi_local_get_text(const char* name, char* buffer, int size) {
  int32_t i = local_table().find(name);
  if (i < 0) return HMI_ERR_NO_VARIABLE;
  if (buffer && size > 0) std::snprintf(buffer, static_cast<size_t>(size), "%s", local_table().text(i).c_str());
  return 0;
}

QE_API int hmi_local_set_text(const char* name, const char* text) {
  int32_t i = local_table().find(name);
  if (i < 0) return HMI_ERR_NO_VARIABLE;
  local_table().set_text(i, text);
  return 0;
}

QE_API void HMI_InitLocalVariables(hmi_project* p, int copy_texts) {
  char name[128];
  if (hmi_local_table_name(p, name, sizeof name) < 0) return;
  DisplayNameCleared cleared;
  // Forgotten, not closed: a loaded project may still hold the previous table.
  local_table() = SharedTable{};
  init_generators(p, std::string(name) + ".G");
  std::vector<hmi_table_entry> entries;
  std::vector<std::string> texts;
  collect_local_entries(p, &entries, &texts);
  if (entries.empty() || !open_table(local_table(), name, entries, texts)) return;
  if (!copy_texts) return;
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].type == HMI_STRING) local_table().set_text(static_cast<int32_t>(i), texts[i].c_str());
}

}  // extern "C"
