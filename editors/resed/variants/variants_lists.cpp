// The list-like contents of merged objects: lines of lists and selection
// boxes, combo-box entries and their edit format, register pages.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "editors/resed/variants/variants_internal.h"
#include "library/Sarvint9.h"
#include "library/objects/object_desc.h"
#include "library/transport/transport.h"

namespace qe::resed {
namespace {

constexpr uint32_t kRegisterIcons = 1u << 29;

struct Lines {
  std::vector<std::string> texts;
  std::vector<int32_t> values, kinds;
  std::string chars, value, templ, classes;
  int pos = 0;
  bool read = false;
};

std::vector<std::string> take(char** list, int count) {
  std::vector<std::string> out;
  for (int i = 0; list && i < count; ++i) out.emplace_back(list[i] ? list[i] : "");
  if (list) qe_free_list(list, count);
  return out;
}

std::vector<int32_t> take(int32_t* values, int count) {
  std::vector<int32_t> out;
  if (values) out.assign(values, values + std::max(count, 0));
  if (values) qe_free(values);
  return out;
}

std::string take(char* text) {
  std::string out = text ? text : "";
  if (text) qe_free(text);
  return out;
}

Lines lines_read(int tree, int object, int type) {
  Lines l;
  char** list = nullptr;
  int32_t *values = nullptr, *kinds = nullptr;
  char *chars = nullptr, *value = nullptr, *templ = nullptr, *classes = nullptr;
  int count = 0;
  if (type == 7 || type == 8) {
    l.read = qe_get_para_objA(tree, object, &list, &values, &count, &l.pos) >= 0;
  } else if (type == 34) {
    l.read = qe_get_combo_boxA(tree, object, &list, &count, &value, &templ, &classes) >= 0;
  } else if (type == 35) {
    l.read = qe_get_registerA(tree, object, &list, &values, &kinds, &chars, &count, &l.pos) >= 0;
  }
  l.texts = take(list, count);
  l.values = take(values, count);
  l.kinds = take(kinds, count);
  l.chars = take(chars);
  l.value = take(value);
  l.templ = take(templ);
  l.classes = take(classes);
  return l;
}

std::vector<const char*> pointers(const std::vector<std::string>& texts) {
  std::vector<const char*> out;
  for (const auto& t : texts) out.push_back(t.c_str());
  return out;
}

void lines_write(int tree, int object, int type, Lines& l) {
  const auto p = pointers(l.texts);
  const int n = int(l.texts.size());
  l.values.resize(l.texts.size(), 0);
  l.kinds.resize(l.texts.size(), 0);
  l.chars.resize(l.texts.size(), ' ');
  if (type == 7 || type == 8) qe_set_para_objA(tree, object, p.data(), l.values.data(), n, l.pos);
  else if (type == 34) qe_set_combo_boxA(tree, object, p.data(), n, l.value.c_str(), l.templ.c_str(), l.classes.c_str());
  else if (type == 35) qe_set_registerA(tree, object, p.data(), l.values.data(), l.kinds.data(), l.chars.c_str(), n, l.pos);
}

}  // namespace

bool is_list_type(int type) { return type == 7 || type == 8 || type == 34 || type == 35; }

bool edit_formats_differ(int master, int variant, int tree, int object, int type) {
  if (type != 3 && type != 34) return false;
  auto format = [&](int rsc) {
    CurrentRsc r(rsc);
    if (type == 34) {
      Lines l = lines_read(tree, object, type);
      return l.templ + '\n' + l.classes;
    }
    std::vector<char> value(size_t(std::max(qe_sizeof_data(), int32_t(4096))) * 3 + 16, 0);
    std::vector<char> templ(value.size(), 0), classes(value.size(), 0);
    qe_get_etextA(tree, object, value.data(), templ.data(), classes.data());
    return std::string(templ.data()) + '\n' + classes.data();
  };
  return format(master) != format(variant);
}

bool merge_list_contents(int master, int variant, int merged, int tree, int object, int type,
                         uint32_t variant_attr) {
  if (!is_list_type(type)) return false;
  Lines m, v;
  {
    CurrentRsc r(master);
    m = lines_read(tree, object, type);
  }
  {
    CurrentRsc r(variant);
    v = lines_read(tree, object, type);
  }
  if (!m.read) return v.read;
  const bool differ = !v.read || v.texts.size() != m.texts.size() || v.pos != m.pos;
  Lines out = m;
  if (v.read && v.texts.size() == m.texts.size()) {
    out.texts = v.texts;
    out.pos = v.pos;
    out.value = v.value;
    if (type == 35) {
      out.chars = v.chars;
      if (variant_attr & kRegisterIcons) out.values = v.values;
    }
  }
  CurrentRsc r(merged);
  lines_write(tree, object, type, out);
  qe_flush();
  return differ;
}

// Objects on a register's pages move to the register's own place before it
// goes, so none refers to an object that no longer exists.
void register_hand_over(int tree, int register_object, const std::vector<int16_t>& objects) {
  Object reg{};
  if (qe_get_obj_desc(tree, register_object, &reg) < 0) return;
  for (int16_t o : objects) {
    Object d{};
    if (o == register_object || qe_get_obj_desc(tree, o, &d) < 0 || d.refer_to_obj != register_object) continue;
    d.refer_to_obj = reg.refer_to_obj;
    d.refer_to_nr = reg.refer_to_nr;
    qe_set_obj_desc(tree, o, &d);
  }
  qe_flush();
}

}  // namespace qe::resed
