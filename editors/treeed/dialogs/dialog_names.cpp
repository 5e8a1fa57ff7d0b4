#include "editors/treeed/dialogs/dialog_names.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "editors/treeed/dialogs/current_resource.h"
#include "editors/treeed/treeed_state.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"
#include "library/text/text.h"

namespace qe::treeed {
namespace {

template <typename Char>
bool default_name(const Char* t) {
  static constexpr char kPrefix[] = "NAME_";
  if (!t) return false;
  for (int i = 0; i < 5; ++i)
    if (t[i] != static_cast<Char>(kPrefix[i])) return false;
  if (!t[5]) return false;
  for (const Char* p = t + 5; *p; ++p)
    if (*p < '0' || *p > '9') return false;
  return true;
}

std::string narrow(const char16_t* name) {
  if (!name) return {};
  std::vector<char> out(std::char_traits<char16_t>::length(name) * 4 + 1, 0);
  unicode_to_mb(name, out.data());
  return out.data();
}

bool object_exists(int tree, int object) {
  QuietErrors quiet;
  Object o{};
  return qe_get_obj_desc(tree, object, &o) == 1;
}

// Word of the resource information that counts a pool's entries.
int count_word(int pool) {
  switch (pool) {
    case -2: return 17;
    case -3: return 18;
    case -4: return 19;
    case -7: return 24;
    default: return -1;
  }
}

}  // namespace

bool is_default_name(const char* text) { return default_name(text); }
bool is_default_name(const char16_t* text) { return default_name(text); }

std::u16string name_or_default(int tree, int object, const Object& record) {
  char name[512] = {};
  qe_get_name(tree, object, name);
  name[511] = 0;
  if (is_default_name(name)) {
    const std::string made = "NAME_" + std::to_string(record.name);
    return std::u16string(made.begin(), made.end());
  }
  std::vector<char16_t> wide(std::strlen(name) + 1, 0);
  mb_to_unicode(name, wide.data());
  return wide.data();
}

int check_object_name(int, int tree, int object, const char16_t* name, int resource) {
  const std::string n = narrow(name);
  const int work = editor().work;
  int r = qe_check_unique_name(1, object, n.c_str(), resource);
  if (r != 0) {
    CurrentResource in(resource);
    if (tree == -1 || object_exists(tree, object)) return r;
  }
  const struct {
    int kind, resource;
  } order[] = {{0, resource}, {0, work}, {1, work}, {2, resource}};
  for (auto [kind, rsc] : order)
    if ((r = qe_check_unique_name(kind, object, n.c_str(), rsc)) != 0) return r;
  return 0;
}

int set_object_name(int tree, int object, const char16_t* name) {
  char old[512] = {};
  qe_get_name(tree, object, old);
  old[511] = 0;
  const std::string n = narrow(name);
  if (n == old) return 0;
  qe_set_name(tree, object, n.c_str());
  Editor& ed = editor();
  if (ed.project) ++ed.hmi_changed;
  return 1;
}

char* dup_string(const char* text) {
  if (!text) return nullptr;
  const size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

int first_char_of_text(int tree, int object) {
  std::vector<char> text(1 << 17, 0);
  qe_get_textA(tree, object, text.data(), -1);
  return static_cast<unsigned char>(text[0]);
}

void set_char_text(int tree, int object, int character) {
  char text[2] = {character < 32 ? '\0' : static_cast<char>(character), 0};
  qe_set_text_unformatedA(tree, object, text, -1);
}

void set_switch_from_bits(int tree, int object, uint32_t bits, uint32_t mask, bool invert) {
  const bool on = (bits & mask) != 0;
  qe_set_switch(tree, object, on != invert ? 1 : 0);
}

int ensure_pool_entry(int resource, int pool, int entry) {
  const int word = count_word(pool);
  if (word < 0 || (entry & 0x8000)) return 0;
  CurrentResource in(resource);
  int32_t info[25] = {};
  qe_get_rsc_info(-1, info);
  const int count = info[word];
  if (count > 0) {
    std::vector<int16_t> numbers(static_cast<size_t>(count), 0);
    const int n = qe_get_obj_typs(pool, nullptr, numbers.data(), count);
    for (int i = 0; i < n; ++i)
      if (numbers[static_cast<size_t>(i)] == entry) return 0;
  }
  return qe_pool_copy(pool, editor().work, resource, entry) >= 0 ? 1 : 0;
}

int has_standard_button(int resource, int tree, int type) {
  int button = 0;
  switch (type) {
    case 9: button = -2; break;
    case 14: button = -3; break;
    case 17: button = -4; break;
    case 18: button = -5; break;
    case 19: button = -6; break;
    default: return 0;
  }
  CurrentResource in(resource);
  return object_exists(tree, button) ? 1 : 0;
}

}  // namespace qe::treeed
