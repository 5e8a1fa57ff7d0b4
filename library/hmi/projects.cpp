// The runtime's table of loaded projects: one entry per resource with the
// project and the shared tables it uses; selecting an entry makes them current.
#include <cstring>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/hmi/hmi_internal.h"
#include "library/resources/resources.h"

namespace qe::hmi {

namespace {

// The entry beside the tables as this process holds them.
struct Loaded {
  hmi_resource_entry entry{};
  SharedTable locals;
  GeneratorTable generators;
};

std::vector<Loaded>& loaded() {
  static std::vector<Loaded> v;
  return v;
}

Loaded* by_resource(int32_t resource_id) {
  for (Loaded& l : loaded())
    if (l.entry.resource_id == resource_id) return &l;
  return nullptr;
}

std::vector<hmi_resource_entry>& view() {
  static std::vector<hmi_resource_entry> v;
  return v;
}

}  // namespace

}  // namespace qe::hmi

using namespace qe::hmi;

extern "C" {

QE_API void hmi_add_project_resource(const char* name, int32_t resource_id) {
  Loaded l;
  l.entry.name = dup_text(name ? name : "");
  l.entry.resource_id = resource_id;
  l.entry.project = runtime().current_project;
  loaded().push_back(std::move(l));
}

QE_API void hmi_store_project_tables(int32_t resource_id) {
  Loaded* l = by_resource(resource_id);
  if (!l) return;
  l->locals = local_table();
  l->generators = generator_table();
  l->entry.locals = l->locals.entries;
  l->entry.local_count = l->locals.count;
  l->entry.local_texts = l->locals.texts;
  l->entry.generators = l->generators.records;
  l->entry.generator_count = l->generators.count;
}

QE_API int hmi_select_project_resource(int32_t resource_id) {
  Loaded* l = by_resource(resource_id);
  if (l) {
    qe__rs_change(resource_id);
    runtime().current_project = l->entry.project;
    local_table() = l->locals;
    generator_table() = l->generators;
  }
  return qe_rs_name();
}

QE_API int32_t hmi_project_resource_by_name(const char* text) {
  for (const Loaded& l : loaded())
    if (text && l.entry.name && std::strstr(l.entry.name, text)) return l.entry.resource_id;
  return -1;
}

QE_API const char* hmi_project_name(int32_t resource_id) {
  Loaded* l = by_resource(resource_id);
  return l ? l->entry.name : nullptr;
}

QE_API hmi_resource_entry* hmi_project_resources(int32_t* count) {
  auto& v = view();
  v.clear();
  for (const Loaded& l : loaded()) v.push_back(l.entry);
  if (count) *count = static_cast<int32_t>(v.size());
  return v.empty() ? nullptr : v.data();
}

QE_API void hmi_free_project_resources(void) {
  for (Loaded& l : loaded()) {
    if (l.entry.resource_id != -1) qe_rs_free(l.entry.resource_id);
    if (l.entry.name) qe_free(l.entry.name);
  }
  loaded().clear();
  view().clear();
  // Another project may come with other languages.
  drop_language_cache();
}

}  // extern "C"
