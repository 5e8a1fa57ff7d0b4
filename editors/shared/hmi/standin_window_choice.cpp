#include "editors/shared/hmi/standin_window_choice.h"

#include <algorithm>
#include <string>
#include <vector>

#include "library/objects/choices.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"

namespace qe::hmied {

int fill_window_choice(int tree, int object, int resource, int window, int selected, int kind) {
  struct Entry {
    std::string name;
    int32_t number;
  };
  std::vector<Entry> entries;
  const int before = qe_rs_name();
  qe__rs_change(resource);
  int32_t count = 0, spare = 0;
  char** names = nullptr;
  const int n = qe_get_tree_defs(&count, &spare, &names);
  for (int t = 0; names && t < n; ++t) {
    if (!names[t] || !*names[t]) continue;
    if (kind == 7 ? t != window : t == window) continue;
    Object w{};
    if (qe_get_obj_desc(t, -1, &w) != 1 || w.structur != 0) continue;
    entries.push_back({names[t], t});
  }
  if (names) qe_free_list(names, n);
  if (before != -1) qe__rs_change(before);
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  std::vector<const char*> texts;
  std::vector<int32_t> values;
  int current = 0;
  for (const Entry& e : entries) {
    if (e.number == selected) current = static_cast<int>(texts.size());
    texts.push_back(e.name.c_str());
    values.push_back(e.number);
  }
  if (!texts.empty()) qe_set_para_objA(tree, object, texts.data(), values.data(), static_cast<int>(texts.size()), current);
  return static_cast<int>(texts.size());
}

}  // namespace qe::hmied
