// The change list: the windows and pools in which a variant differs from
// its master, and list 216 of tree 31 that shows them.
#include <algorithm>

#include "editors/resed/resed_state.h"
#include "editors/resed/variants/variants.h"
#include "editors/resed/variants/variants_internal.h"
#include "library/Sarvint9.h"

namespace qe::resed {
namespace {

// Icons of the designer's form by line kind.
constexpr int32_t kMenuWindowIcon = 19, kListWindowIcon = 20, kPlainWindowIcon = 21, kTextPoolIcon = 3,
                  kIconPoolIcon = 23, kPoolTreeIcon = 27;

struct Line {
  std::string name;
  int32_t key = 0;
  int32_t icon = 0;
};

int32_t window_icon(const TypeList& types, int head) {
  if (types.types[size_t(head)] > 98) return kPoolTreeIcon;
  if (size_t(head) + 1 < types.types.size() && types.types[size_t(head) + 1] == 15) return kMenuWindowIcon;
  for (size_t i = size_t(head) + 1; i < types.types.size() && types.types[i] != kEndRecord; ++i) {
    const int t = types.types[i];
    if (t == 6 || t == 21 || t == 32) return kListWindowIcon;
  }
  return kPlainWindowIcon;
}

std::vector<Line> lines_of(const std::vector<int32_t>& changes, int merged) {
  std::vector<Line> lines;
  CurrentRsc rsc(merged);
  const TypeList types = type_list_read();
  const std::vector<std::string> names = tree_names_read();
  for (int32_t key : changes) {
    if (key == kTextPoolKey) lines.push_back({"QE_TEXT_POOL", key, kTextPoolIcon});
    else if (key == kIconPoolKey) lines.push_back({"QE_ICON_POOL", key, kIconPoolIcon});
    else if (key >= 0 && size_t(key) < names.size() && !names[size_t(key)].empty()) {
      const int head = types.head_of(key);
      if (head >= 0) lines.push_back({names[size_t(key)].substr(0, 63), key, window_icon(types, head)});
    }
  }
  std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.name < b.name; });
  return lines;
}

}  // namespace

int changes_add(int32_t key, std::vector<int32_t>& list) {
  if (std::find(list.begin(), list.end(), key) == list.end()) list.push_back(key);
  return int(list.size());
}

std::vector<std::string> changes_lines(const std::vector<int32_t>& changes, int merged, std::vector<int32_t>* keys) {
  std::vector<std::string> out;
  if (keys) keys->clear();
  for (const Line& l : lines_of(changes, merged)) {
    out.push_back(l.name);
    if (keys) keys->push_back(l.key);
  }
  return out;
}

int changes_list_show(int mode, const std::string& name, const std::vector<int32_t>& changes, int merged) {
  const std::vector<Line> lines = lines_of(changes, merged);
  CurrentRsc form(designer().form_rsc);
  if (mode == 2) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].name == name)
        return qe_change_i_elementA(kVariantsTree, kChangeList, int(i), lines[i].icon, "%s", name.c_str()) < 0 ? -1
                                                                                                          : 1;
    return 0;
  }
  std::vector<int32_t> icons;
  std::vector<const char*> texts;
  for (const Line& l : lines) {
    icons.push_back(l.icon);
    texts.push_back(l.name.c_str());
  }
  const int n = int(lines.size());
  const int r = qe_set_icon_listA(kVariantsTree, kChangeList, n ? icons.data() : nullptr, n ? texts.data() : nullptr,
                                  n, nullptr, 0, nullptr, 0xffff, 0xffff);
  return r < 0 ? -1 : n;
}

}  // namespace qe::resed
