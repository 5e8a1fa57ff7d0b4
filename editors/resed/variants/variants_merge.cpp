// The merge of a variant: a new resource with the master's structure and the
// variant's translations, and the list of windows that differ.
#include <algorithm>
#include <cstring>

#include "editors/resed/resed_state.h"
#include "editors/resed/variants/variants.h"
#include "editors/resed/variants/variants_internal.h"
#include "library/Sarvint9.h"
#include "library/transport/transport.h"

namespace qe::resed {
namespace {

constexpr uint32_t kTextFromPool = 1u << 21;
constexpr int kCopyKeepingNumbers = 5;
constexpr int kCancelCode = -2;

// A text of the server into a buffer as large as any reply can be.
template <class Read>
std::string read_text(Read read) {
  std::vector<char> buffer(size_t(std::max(qe_sizeof_data(), int32_t(4096))) * 3 + 16, 0);
  read(buffer.data());
  return buffer.data();
}

std::string object_text(int tree, int object) {
  return read_text([&](char* b) { qe_get_textA(tree, object, b, 0); });
}
std::string object_help(int tree, int object) {
  return read_text([&](char* b) { qe_get_obj_helpA(tree, object, b); });
}
std::string object_caption(int tree, int object) {
  return read_text([&](char* b) { qe_get_captionA(tree, object, b); });
}
std::string entry_name(int pool, int id) {
  char name[256] = {};
  qe_get_name(pool, id, name);
  return name;
}

bool has_text_type(int t) {
  return t == 0 || t == 1 || t == 2 || t == 5 || t == 10 || t == 15 || t == 16 || t == 20 || t == 24;
}
bool has_caption_type(int t) { return t == 6 || t == 21 || t == 32; }

struct Merge {
  int master = -1, variant = -1, merged = -1;
  TypeList master_types, variant_types;
  std::vector<int32_t>* changes = nullptr;
  bool removed = false;
};

std::vector<int16_t> pool_ids(int pool) {
  const int n = std::max(qe_get_obj_typs(pool, nullptr, nullptr, 0x7fff), 0);
  std::vector<int16_t> ids(size_t(n), 0);
  if (n > 0) ids.resize(size_t(std::max(qe_get_obj_typs(pool, nullptr, ids.data(), n), 0)));
  return ids;
}

// Step 2: what the master lacks goes from the variant (the variant is current).
void remove_extra(Merge& m) {
  const TypeList& v = m.variant_types;
  std::vector<std::pair<int, int>> doomed;  // (tree, object); object -1 is the whole window
  struct Register {
    int tree;
    size_t head;
    int object;
  };
  std::vector<Register> registers;
  for (size_t i = 0; i < v.types.size(); ++i) {
    if (!is_window_record(v.types[i])) continue;
    const int tree = v.numbers[i];
    const int head = m.master_types.head_of(tree);
    if (head < 0) {
      doomed.emplace_back(tree, -1);
      continue;
    }
    for (size_t j = i + 1; j < v.types.size() && v.types[j] != kEndRecord; ++j)
      if (m.master_types.find_in(head, v.types[j], v.numbers[j]) < 0) {
        doomed.emplace_back(tree, v.numbers[j]);
        if (v.types[j] == 35) registers.push_back({tree, i, v.numbers[j]});
        changes_add(tree, *m.changes);
      }
  }
  for (const Register& r : registers) {
    std::vector<int16_t> objects;
    for (size_t j = r.head + 1; j < v.types.size() && v.types[j] != kEndRecord; ++j) objects.push_back(v.numbers[j]);
    register_hand_over(r.tree, r.object, objects);
  }
  for (const auto& [tree, object] : doomed)
    if (qe_obj_delete(tree, object) >= 0) m.removed = true;
}

// Step 3: the text pool of the new resource.
void merge_text_pool(Merge& m) {
  std::vector<int16_t> master_ids, variant_ids;
  {
    CurrentRsc r(m.master);
    master_ids = pool_ids(QE_TEXT_POOL);
  }
  {
    CurrentRsc r(m.variant);
    variant_ids = pool_ids(QE_TEXT_POOL);
  }
  for (int16_t id : variant_ids)
    if (std::find(master_ids.begin(), master_ids.end(), id) == master_ids.end()) changes_add(kTextPoolKey, *m.changes);
  for (int16_t id : master_ids) {
    std::string name, text, variant_name, variant_text;
    {
      CurrentRsc r(m.master);
      name = entry_name(QE_TEXT_POOL, id);
      text = object_text(QE_TEXT_POOL, id);
    }
    const bool in_variant = std::find(variant_ids.begin(), variant_ids.end(), id) != variant_ids.end();
    if (in_variant) {
      CurrentRsc r(m.variant);
      variant_name = entry_name(QE_TEXT_POOL, id);
      variant_text = object_text(QE_TEXT_POOL, id);
    }
    if (in_variant && variant_name == name) text = variant_text;
    else changes_add(kTextPoolKey, *m.changes);
    CurrentRsc r(m.merged);
    qe_obj_insert(QE_TEXT_POOL, QE_TEXT_POOL, 0, id, name.empty() ? -1 : reinterpret_cast<intptr_t>(name.c_str()),
                  -1, -1);
    qe_set_text_unformatedA(QE_TEXT_POOL, id, text.c_str(), 0);
    qe_flush();
  }
}

struct Texts {
  std::string text, caption, help;
};

Texts texts_of(int rsc, int tree, int object, int type, bool with_help) {
  CurrentRsc r(rsc);
  Texts t;
  if (has_text_type(type) || type == 3 || type == kWindowRecord || type > 98) t.text = object_text(tree, object);
  if (has_caption_type(type)) t.caption = object_caption(tree, object);
  if (with_help) t.help = object_help(tree, object);
  return t;
}

const std::string& chosen(const std::string& variant, const std::string& master) {
  return variant.empty() && !master.empty() ? master : variant;
}

// The variant's translation of one object into the new resource; true when
// the object differs.
bool merge_object(Merge& m, int tree, int object, int type, bool dialog) {
  const int key = type == kWindowRecord || type > 98 ? -1 : object;
  Object a{}, b{};
  {
    CurrentRsc r(m.master);
    qe_get_obj_desc(tree, key, &a);
  }
  {
    CurrentRsc r(m.variant);
    qe_get_obj_desc(tree, key, &b);
  }
  bool differ = objects_differ(dialog, a, b) != 0 || (a.text == -1) != (b.text == -1);
  if (is_list_type(type) && (a.v_length != b.v_length || a.v_pos != b.v_pos)) differ = true;
  if (!differ && edit_formats_differ(m.master, m.variant, tree, key, type)) differ = true;
  const bool window = key == -1;
  const bool with_help = !window && type != kEndRecord && type != 15 && type != 16 && !dialog;
  const Texts mt = texts_of(m.master, tree, key, type, with_help);
  const Texts vt = texts_of(m.variant, tree, key, type, with_help);
  CurrentRsc r(m.merged);
  if (window || type == 3) {
    qe_set_text_unformatedA(tree, key, window ? chosen(vt.text, mt.text).c_str() : vt.text.c_str(), 0);
  } else if (has_text_type(type) && !(a.attr & kTextFromPool)) {
    qe_set_text_unformatedA(tree, key, chosen(vt.text, mt.text).c_str(), 0);
  }
  if (has_caption_type(type) && !mt.caption.empty()) qe_set_captionA(tree, key, "%s", chosen(vt.caption, mt.caption).c_str());
  if (with_help) {
    const std::string& help = chosen(vt.help, mt.help);
    if (!help.empty()) qe_set_obj_helpA(tree, key, "%s", help.c_str());
  }
  qe_flush();
  if (merge_list_contents(m.master, m.variant, m.merged, tree, key, type, b.attr)) differ = true;
  // The queued texts go out while the new resource is current: a request
  // queued across a change of resource lands in the wrong one.
  qe_flush();
  return differ;
}

void status_show(int tree) {
  const int form = designer().form_rsc;
  if (form < 0) return;
  std::vector<std::string> names;
  {
    CurrentRsc r(designer().edited_rsc);
    names = tree_names_read();
  }
  CurrentRsc r(form);
  const std::string name = tree >= 0 && size_t(tree) < names.size() ? names[size_t(tree)] : "";
  qe_set_text_unformatedA(kVariantsTree, kVariantStatus, name.c_str(), 0);
  qe_flush();
}

// Step 4 for one window of the master; false when a CANCEL stopped it.
bool merge_window(Merge& m, size_t head) {
  const TypeList& mt = m.master_types;
  const int tree = mt.numbers[head];
  Object window{};
  {
    CurrentRsc r(m.master);
    qe_get_obj_desc(tree, -1, &window);
  }
  // Plain windows have the structure -1 or 0; dialogs a positive one.
  const bool dialog = window.structur > 0;
  qe_obj_copy(m.master, tree, -1, m.merged, -1, kCopyKeepingNumbers);
  status_show(tree);
  if (qe_check_event() == kCancelCode) return false;
  const int variant_head = m.variant_types.head_of(tree);
  if (variant_head < 0) {
    changes_add(tree, *m.changes);
    return true;
  }
  if (merge_object(m, tree, tree, mt.types[head], dialog)) changes_add(tree, *m.changes);
  for (size_t i = head + 1; i < mt.types.size() && mt.types[i] != kEndRecord; ++i) {
    const int type = mt.types[i], object = mt.numbers[i];
    if (m.variant_types.find_in(variant_head, type, object) < 0) {
      if (!dialog) {
        changes_add(tree, *m.changes);
        break;
      }
      if (type == 9 || type == 14 || type == 18 || type == 19) changes_add(tree, *m.changes);
      continue;
    }
    if (merge_object(m, tree, object, type, dialog)) changes_add(tree, *m.changes);
  }
  return true;
}

}  // namespace

int TypeList::head_of(int tree) const {
  for (size_t i = 0; i < types.size(); ++i)
    if (is_window_record(types[i]) && numbers[i] == tree) return int(i);
  return -1;
}

int TypeList::find_in(int head, int type, int number) const {
  if (head < 0) return -1;
  for (size_t i = size_t(head) + 1; i < types.size() && types[i] != kEndRecord; ++i)
    if (types[i] == type && numbers[i] == number) return int(i);
  return -1;
}

TypeList type_list_read() {
  TypeList list;
  // Read until the answer falls short: no fixed table holds every resource.
  for (int n = 4096;; n *= 2) {
    list.types.assign(size_t(n), 0);
    list.numbers.assign(size_t(n), 0);
    const int got = std::max(qe_get_obj_typs(0, list.types.data(), list.numbers.data(), n), 0);
    if (got < n || n >= (1 << 22)) {
      list.types.resize(size_t(got));
      list.numbers.resize(size_t(got));
      return list;
    }
  }
}

std::vector<std::string> tree_names_read() {
  char** list = nullptr;
  const int n = qe_get_tree_defs(nullptr, nullptr, &list);
  std::vector<std::string> out;
  for (int i = 0; list && i < n; ++i) out.emplace_back(list[i] ? list[i] : "");
  if (list) qe_free_list(list, n);
  return out;
}

int rsc_merge(int master, const std::string& variant_path, std::vector<int32_t>& changes) {
  changes.clear();
  // A missing pool, text or object is an answer here, not an error to show.
  const int errors = qe_error_action(QE_ERROR_NOTE, nullptr);
  const int before = qe_rs_name();
  const int expert = qe_set_expert_mode(1);
  Merge m;
  m.master = master;
  m.changes = &changes;
  {
    CurrentRsc r(master);
    m.master_types = type_list_read();
  }
  m.variant = qe_rs_loadA(variant_path.c_str());
  bool cancelled = false;
  if (m.variant >= 0) {
    qe__rs_change(m.variant);
    m.variant_types = type_list_read();
    remove_extra(m);
    m.variant_types = type_list_read();
    m.merged = qe_rs_creat_sharedA("new_resource");
  }
  if (m.merged >= 0) {
    merge_text_pool(m);
    for (size_t i = 0; i < m.master_types.types.size() && !cancelled; ++i)
      if (is_window_record(m.master_types.types[i])) cancelled = !merge_window(m, i);
  }
  if (m.variant >= 0) qe_rs_free(m.variant);
  qe__rs_change(before);
  qe_set_expert_mode(expert);
  qe_error_action(errors, nullptr);
  if (cancelled) changes.clear();
  if (m.merged >= 0 && (cancelled || (changes.empty() && !m.removed))) {
    qe_rs_free(m.merged);
    m.merged = -1;
  }
  return m.merged;
}

}  // namespace qe::resed
