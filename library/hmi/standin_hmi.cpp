// Stand-ins for the resource queries of the name update (their families are
// being built): they answer from the definitions a test sets.
#include "library/hmi/standin_hmi.h"

#include <cstring>

#include "library/core/heap.h"
#include "library/hmi/hmi_internal.h"

namespace qe::hmi {

namespace {
StandinResource& resource() {
  static StandinResource r;
  return r;
}

int make_list(const std::vector<std::string>& names, int32_t* count1, int32_t* count2, char*** out) {
  if (count1) *count1 = static_cast<int32_t>(names.size());
  if (count2) *count2 = 0;
  if (!out) return static_cast<int>(names.size());
  *out = nullptr;
  if (names.empty()) return 0;
  auto** list = static_cast<char**>(qe_calloc(static_cast<long>(names.size()), sizeof(char*)));
  if (!list) return 0;
  for (size_t i = 0; i < names.size(); ++i) list[i] = dup_text(names[i]);
  *out = list;
  return static_cast<int>(names.size());
}
}  // namespace

void set_standin_resource(const StandinResource& r) { resource() = r; }

std::map<int, int32_t>& palette() {
  static std::map<int, int32_t> p;
  return p;
}

void set_standin_palette(const std::map<int, int32_t>& p) { palette() = p; }

}  // namespace qe::hmi

using qe::hmi::resource;

extern "C" {

QE_API int qe_get_tree_defs(int32_t* count1, int32_t* count2, char*** names) {
  return qe::hmi::make_list(resource().trees, count1, count2, names);
}

QE_API int qe_get_obj_defs(int32_t* count1, int32_t* count2, char*** names) {
  return qe::hmi::make_list(resource().objects, count1, count2, names);
}

QE_API int qe_get_name(int tree, int object, char* buffer) {
  if (!buffer) return -1;
  buffer[0] = 0;
  auto it = resource().pool_names.find({tree, object});
  if (it == resource().pool_names.end()) return -1;
  std::strcpy(buffer, it->second.c_str());
  return 0;
}

QE_API int qe_free_list(void* list, int count) {
  if (!list) return 0;
  auto** texts = static_cast<char**>(list);
  for (int i = 0; i < count; ++i)
    if (texts[i]) qe_free(texts[i]);
  qe_free(list);
  return 0;
}

}  // extern "C"

// Date and time texts by language format come with the runtime's languages;
// until then they write an empty text.
extern "C" {

QE_API int hmi_date_text(char* output, const char* format, int64_t time_value) {
  if (output) output[0] = 0;
  return 0;
}

QE_API int hmi_time_text(char* output, const char* format) {
  if (output) output[0] = 0;
  return 0;
}

}  // extern "C"

// The display side of the runtime (object updates, properties from objects)
// comes with its family.
extern "C" {

QE_API void hmi_show_value(data_node*) {}

QE_API int HMI_RetrieveGUIProperties(data_node*) { return 0; }

}  // extern "C"

// Palette colours come with the colour calls of the client library.
extern "C" QE_API int qe_get_color_nr(int number, int* red, int* green, int* blue) {
  auto it = qe::hmi::palette().find(number);
  int32_t c = it == qe::hmi::palette().end() ? 0 : it->second;
  if (red) *red = c >> 16 & 0xff;
  if (green) *green = c >> 8 & 0xff;
  if (blue) *blue = c & 0xff;
  return it == qe::hmi::palette().end() ? -1 : 0;
}
