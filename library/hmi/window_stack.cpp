// The HMI window stack: the open windows, bottom first, each with its bound
// window variables and the descriptions of its objects.
#include <cstring>
#include <vector>

#include "library/core/heap.h"
#include "library/hmi/hmi_internal.h"
#include "library/resources/resources.h"

namespace qe::hmi {

namespace {

std::vector<hmi_window_entry>& stack() {
  static std::vector<hmi_window_entry> s;
  return s;
}

}  // namespace

}  // namespace qe::hmi

using namespace qe::hmi;

extern "C" {

QE_API hmi_window_entry* hmi_window_stack(int32_t* count) {
  if (count) *count = static_cast<int32_t>(stack().size());
  return stack().data();
}

QE_API hmi_window_entry* hmi_push_window(int32_t resource_id, int32_t window_id, intptr_t form_handle) {
  hmi_window_entry e{};
  e.resource_id = resource_id;
  e.window_id = window_id;
  e.form_handle = form_handle;
  stack().push_back(e);
  return &stack().back();
}

QE_API void hmi_pop_window(void) {
  auto& s = stack();
  if (s.empty()) return;
  hmi_window_entry& e = s.back();
  hmi_drop_display_entries(e.resource_id, e.window_id, -1);
  HMI_FreeVariables(&e.variables, &e.variable_count);
  if (e.objects) qe_free(e.objects);
  if (e.tasks) qe_free(e.tasks);
  s.pop_back();
}

QE_API hmi_window_entry* hmi_find_window(int32_t window_id) {
  const int rsc = qe_rs_name();
  for (hmi_window_entry& e : stack())
    if (e.window_id == window_id && e.resource_id == rsc) return &e;
  return nullptr;
}

}  // extern "C"
