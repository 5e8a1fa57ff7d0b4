#include "editors/resed/hmi_variables.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editors/resed/resed_loop.h"
#include "editors/resed/resed_panel.h"
#include "editors/resed/resed_state.h"
#include "editors/shared/hmi/hmi_editor.h"
#include "editors/shared/hmi/hmi_heap.h"
#include "library/Sarvint9.h"
#include "library/objects/dialogs.h"
#include "library/objects/lists.h"
#include "library/text/text.h"

namespace qe::resed {
namespace {

constexpr int kCloseExit = -8, kCancelExit = -2;
constexpr int kListNew = 257;

// While set, a group's variables are deleted without asking about each.
bool group_delete = false;

class GroupDelete {
 public:
  GroupDelete() : was_(group_delete) { group_delete = true; }
  ~GroupDelete() { group_delete = was_; }
  GroupDelete(const GroupDelete&) = delete;
  GroupDelete& operator=(const GroupDelete&) = delete;

 private:
  bool was_;
};

bool is_container_kind(int32_t type) {
  return type == HMI_KIND_SYSTEM || type == HMI_KIND_NODE || type == HMI_KIND_MEMORY || type == HMI_KIND_GROUP;
}

bool is_container(const data_node& n) {
  return is_container_kind(n.type) || (n.type == HMI_KIND_ARRAY && n.dimension <= 0);
}

// `name` lies below `parent`: the parent's name followed by ".", ":" or "[".
bool is_below(const char* name, const std::string& parent) {
  if (!name || parent.empty() || std::strncmp(name, parent.c_str(), parent.size()) != 0) return false;
  const char c = name[parent.size()];
  return c == '.' || c == ':' || c == '[';
}

std::string name_of(const data_node& n) { return n.name ? n.name : ""; }

// One past the last node below node i (its elements, its children).
int32_t subtree_end(const hmi_model& m, int32_t i) {
  const std::string parent = name_of(m.nodes[i]);
  int32_t j = i + 1;
  while (j < m.node_count && is_below(m.nodes[j].name, parent)) ++j;
  return j;
}

// Position of the separator before a node's own name: its last ".", else its
// first ":", else npos.
size_t leaf_separator(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot != std::string::npos ? dot : name.find(':');
}

std::string parent_path(const std::string& name) {
  const size_t cut = leaf_separator(name);
  return cut == std::string::npos ? "" : name.substr(0, cut);
}

int32_t class_of_entry(const hmi_model& m) {
  const std::string c = m.class_name ? m.class_name : "";
  if (c == "Gamma") return HMI_CLASS_GAMMA;
  if (c == "logiCAD") return HMI_CLASS_LOGICAD;
  if (c == "RadCase") return HMI_CLASS_RADCASE;
  if (c == "CORBA_VARABLE") return HMI_CLASS_CORBA;
  return HMI_CLASS_LOCAL;
}

void remove_node(hmi_model& m, int32_t i) {
  hmied::free_node_texts(&m.nodes[i]);
  hmied::remove_record(&m.nodes, &m.node_count, i);
}

void remove_entry(hmi_project* p, int32_t e) {
  hmi_model& m = p->models[e];
  XML_FreeVariables(m.nodes, m.node_count);
  for (char** t : {&m.class_name, &m.name, &m.address})
    if (*t) qe_free(*t);
  hmied::remove_record(&p->models, &p->model_count, e);
}

// Inserts `count` records at index `at`; the model owns their texts then.
bool insert_nodes(hmi_model& m, int32_t at, const data_node* nodes, int32_t count) {
  const long old_size = static_cast<long>(sizeof(data_node)) * m.node_count;
  const long new_size = old_size + static_cast<long>(sizeof(data_node)) * count;
  void* grown = m.nodes ? qe_realloc(m.nodes, old_size, new_size) : qe_alloc(new_size);
  if (!grown) return false;
  m.nodes = static_cast<data_node*>(grown);
  std::memmove(static_cast<void*>(&m.nodes[at + count]), &m.nodes[at],
               sizeof(data_node) * static_cast<size_t>(m.node_count - at));
  std::memcpy(static_cast<void*>(&m.nodes[at]), nodes, sizeof(data_node) * static_cast<size_t>(count));
  m.node_count += count;
  return true;
}

int find_node(const hmi_model& m, const std::string& name) {
  for (int32_t i = 0; i < m.node_count; ++i)
    if (name_of(m.nodes[i]) == name) return i;
  return -1;
}

// The line of a node, for keeping the list's selection near a change.
std::string name_at_line(hmi_project* p, int line) {
  const data_node* n = variable_at(p, line);
  return n ? name_of(*n) : "";
}

void changed(hmi_project* p, int mode, const std::string& select) {
  variable_list_refresh(p, select.empty() ? nullptr : select.c_str());
  hmi_work_copy_update(mode);
  designer().rsc_modified = true;
}

// ---- Deleting ----

// Removes a variable (not a container) and its references; renumbers the
// elements after it and deletes an array left without any.
void delete_variable(hmi_project* p, int32_t e, int32_t i) {
  hmi_model& m = p->models[e];
  const std::string name = name_of(m.nodes[i]);
  data_node* array = (m.nodes[i].flags & HMI_NODE_ELEMENT) ? array_of_element(p, &m.nodes[i]) : nullptr;
  const int32_t a = array ? static_cast<int32_t>(array - m.nodes) : -1;
  hmied::hmi_rename_variable(p, name.c_str(), nullptr);
  remove_node(m, i);
  if (a < 0) return;
  data_node& head = m.nodes[a];
  if (--head.dimension <= 0) {
    hmied::hmi_rename_variable(p, name_of(head).c_str(), nullptr);
    remove_node(m, a);
    return;
  }
  const std::string base = name_of(head);
  long index = 0;
  for (int32_t k = a + 1; k < m.node_count && (m.nodes[k].flags & HMI_NODE_ELEMENT) && is_below(m.nodes[k].name, base);
       ++k, ++index) {
    char renamed[1200];
    std::snprintf(renamed, sizeof renamed, "%s[%ld]", base.c_str(), index);
    if (name_of(m.nodes[k]) == renamed) continue;
    const std::string old = name_of(m.nodes[k]);
    hmied::set_heap_text(&m.nodes[k].name, renamed);
    hmied::hmi_rename_variable(p, old.c_str(), renamed);
  }
}

// Whether a variable below node i is used anywhere.
bool holds_referenced(hmi_project* p, const hmi_model& m, int32_t i) {
  for (int32_t k = i + 1, end = subtree_end(m, i); k < end; ++k)
    if (!is_container(m.nodes[k]) && hmied::hmi_find_uses(p, m.nodes[k].name, nullptr)) return true;
  return false;
}

// Deletes a container and what lies below it; what the user keeps stays, and
// so do the containers above it. 0 when the user stopped.
int delete_container(hmi_project* p, int32_t e, int32_t i) {
  hmi_model& m = p->models[e];
  const std::string name = name_of(m.nodes[i]);
  std::unique_ptr<GroupDelete> all;
  if (!group_delete && holds_referenced(p, m, i)) {
    const int answer = qe_dialogA(designer().form_rsc, kReferencedGroupDialog, name.c_str());
    if (answer == QE_YES) all = std::make_unique<GroupDelete>();
    else if (answer != -1) return 0;
  }
  // From the last node up, so that a container is judged after its children.
  for (int32_t k = subtree_end(m, i) - 1; k >= i; --k) {
    const std::string n = name_of(m.nodes[k]);
    const bool container = is_container(m.nodes[k]) || is_dimensioned_array(&m.nodes[k]);
    if (container) {
      if (k + 1 < m.node_count && is_below(m.nodes[k + 1].name, n)) continue;  // something was kept
      hmied::hmi_rename_variable(p, n.c_str(), nullptr);
      remove_node(m, k);
    } else if (variable_delete_confirm(p, n.c_str())) {
      hmied::hmi_rename_variable(p, n.c_str(), nullptr);
      remove_node(m, k);
    }
  }
  return 1;
}

}  // namespace

// ---- The list ----

int variable_kind_at(hmi_project* p, int line, int* entry, int* node) {
  if (entry) *entry = -1;
  if (node) *node = -1;
  if (!p || line < 0) return kOutsideLine;
  for (int32_t e = 0; p->models && e < p->model_count; ++e) {
    const hmi_model& m = p->models[e];
    if (line >= m.node_count) {
      line -= m.node_count > 0 ? m.node_count : 0;
      continue;
    }
    if (entry) *entry = e;
    if (node) *node = line;
    if (line == 0) return kSourceLine;
    const data_node& n = m.nodes[line];
    return n.type == HMI_KIND_ARRAY && n.dimension <= 0 ? HMI_KIND_GROUP : n.type;
  }
  return kOutsideLine;
}

data_node* variable_at(hmi_project* p, int line) {
  int e = -1, i = -1;
  variable_kind_at(p, line, &e, &i);
  return e < 0 ? nullptr : &p->models[e].nodes[i];
}

data_node* array_of_element(hmi_project* p, data_node* node) {
  if (!p || !node) return nullptr;
  if (is_dimensioned_array(node)) return node;
  if (is_container(*node)) return nullptr;
  const std::string name = name_of(*node);
  if (name.empty() || name.back() != ']' || name.find('[') == std::string::npos) return nullptr;
  for (int32_t e = 0; p->models && e < p->model_count; ++e) {
    hmi_model& m = p->models[e];
    if (!m.nodes || node < m.nodes || node >= m.nodes + m.node_count) continue;
    for (data_node* k = node - 1; k >= m.nodes; --k) {
      if (is_container(*k) || k->type == HMI_KIND_ARRAY) return is_dimensioned_array(k) ? k : nullptr;
    }
  }
  return nullptr;
}

bool is_dimensioned_array(const data_node* node) {
  return node && node->type == HMI_KIND_ARRAY && node->dimension > 0;
}

char* utf8_copy(const char16_t* text) {
  if (!text) return nullptr;
  size_t n = 0;
  while (text[n]) ++n;
  std::vector<char> out(n * 4 + 1, 0);
  wcs_to_utf8(reinterpret_cast<const qe_wchar*>(text), out.data());
  return hmied::heap_text(out.data());
}

void variable_list_refresh(hmi_project* p, const char* name) {
  Designer& d = designer();
  CurrentRsc form(d.form_rsc);
  int count = 0, selected = -1;
  char** lines = hmied::hmi_variable_tree(p, name, &count, &selected, kVariableIcon);
  if (selected < 0) selected = 0;
  if (name && count > 0 && qe_get_length(kMainTree, kVariableListObject) == count) {
    qe_change_listA(kMainTree, kVariableListObject, QE_LIST_REPLACE_LINES, lines, count, 0, -1, -1);
    qe_set_pos(kMainTree, kVariableListObject, selected);
  } else {
    qe_set_listA(kMainTree, kVariableListObject, lines, count, selected, nullptr, kListNew);
  }
  if (lines) qe_free_list(lines, count);
}

// ---- Deleting ----

bool variable_delete_confirm(hmi_project* p, const char* name) {
  std::vector<std::string> uses;
  if (group_delete || hmied::hmi_find_uses(p, name, &uses) <= 0) return true;
  CurrentRsc form(designer().form_rsc);
  std::vector<const char*> lines;
  for (const std::string& u : uses) lines.push_back(u.c_str());
  qe_set_listA(kReferencesTree, kReferencesList, lines.data(), static_cast<int>(lines.size()), 0, nullptr, 1);
  const int window = qe_form_draw(kReferencesTree);
  int e = 0;
  do e = resed_next_event();
  while (e != kReferencesYes && e != kCloseExit && e != kCancelExit && e != QE_KILL_TASK);
  if (window > 0) qe_form_redraw(window);
  return e == kReferencesYes;
}

int variable_delete(hmi_project* p, int line, int mode) {
  int e = -1, i = -1;
  const int kind = variable_kind_at(p, line, &e, &i);
  if (e < 0) return 0;
  hmi_model& m = p->models[e];
  const int32_t end = kind == kSourceLine ? m.node_count : subtree_end(m, i);
  if (mode == kVariableCopy || mode == kVariableCut) hmied::hmi_copy_variables(&m.nodes[i], end - i);
  if (mode == kVariableCopy) return 1;
  if (kind == kSourceLine) {
    remove_entry(p, e);
  } else if (is_container(m.nodes[i]) || is_dimensioned_array(&m.nodes[i])) {
    if (!delete_container(p, e, i)) return 0;
  } else {
    if (!variable_delete_confirm(p, m.nodes[i].name)) return 0;
    delete_variable(p, e, i);
  }
  std::string select = name_at_line(p, line);
  if (select.empty()) select = name_at_line(p, line - 1);
  changed(p, hmied::kSaveNotify, select);
  return 1;
}

// ---- Moving ----

namespace {

// Whether a drop of `source` onto `dest` of an entry of class `dclass` is refused.
bool drop_refused(int source, int dest, int32_t dclass, bool paste) {
  const bool gamma = dclass == HMI_CLASS_GAMMA;
  if (paste) return false;
  if ((source >= 0 && source <= HMI_BLOB) || source == HMI_KIND_ARRAY)
    return dest == kSourceLine || (gamma && (dest == HMI_KIND_SYSTEM || dest == HMI_KIND_MEMORY));
  switch (source) {
    case HMI_KIND_MEMORY: return !(dest == kSourceLine && gamma);
    case HMI_KIND_GROUP:
      return !(dest == HMI_KIND_GROUP || dest == HMI_KIND_MEMORY || (!gamma && dest == kSourceLine));
    case kSourceLine: return dest != HMI_KIND_SYSTEM;
    default: return true;
  }
}

int refuse() {
  qe_dialogA(designer().form_rsc, kMoveRefusedDialog, "");
  return 0;
}

// Takes the nodes of line `from` out of their entry into `out`; false when
// they cannot move.
bool take_nodes(hmi_project* p, int from, int to, std::vector<data_node>* out) {
  int e = -1, i = -1;
  if (variable_kind_at(p, from, &e, &i) == kSourceLine || e < 0) return false;
  hmi_model& m = p->models[e];
  data_node& n = m.nodes[i];
  if (n.flags & HMI_NODE_ELEMENT) return false;
  if (!is_container(n) && !is_dimensioned_array(&n) && array_of_element(p, &n)) return false;
  const int32_t end = subtree_end(m, i);
  int te = -1, ti = -1;
  variable_kind_at(p, to, &te, &ti);
  if (te == e && ti >= i && ti < end) return false;  // onto itself or its own children
  out->assign(m.nodes + i, m.nodes + end);
  std::memmove(static_cast<void*>(&m.nodes[i]), &m.nodes[end], sizeof(data_node) * static_cast<size_t>(m.node_count - end));
  m.node_count -= end - i;
  return true;
}

// Containers become groups; the names lose the path before the first node's own name.
void make_movable(std::vector<data_node>* nodes) {
  const std::string first = name_of(nodes->front());
  const size_t cut = leaf_separator(first);
  const size_t strip = cut == std::string::npos ? 0 : cut + 1;
  for (data_node& n : *nodes) {
    if (is_container(n)) {
      n.type = HMI_KIND_GROUP;
      if (n.attributes) qe_free(n.attributes);
      n.attributes = nullptr;
      n.flags &= ~0xF00u;
    }
    if (strip && n.name && std::strncmp(n.name, first.c_str(), strip) == 0)
      hmied::set_heap_text(&n.name, n.name + strip);
  }
}

std::string joined(const std::string& path, const char* name) {
  return path.empty() ? std::string(name ? name : "") : path + "." + (name ? name : "");
}

}  // namespace

int variable_move(hmi_project* p, int from, int to) {
  if (!p || p->model_count <= 0) return 0;
  const bool paste = from < 0;
  const int source = paste ? kOutsideLine : variable_kind_at(p, from);
  int te = -1, ti = -1;
  const int dest = variable_kind_at(p, to, &te, &ti);
  const int32_t dclass = te >= 0 ? class_of_entry(p->models[te]) : HMI_CLASS_LOCAL;
  if (!paste && source == kOutsideLine) return 0;
  if (drop_refused(source, dest, dclass, paste)) return refuse();
  // The destination by name: taking the nodes out moves the lines.
  const std::string dest_name = te >= 0 ? name_of(p->models[te].nodes[ti]) : "";
  std::vector<data_node> nodes;
  if (paste) {
    int32_t count = 0;
    data_node* pasted = hmied::hmi_paste_variables(&count);
    if (!pasted) return 0;
    nodes.assign(pasted, pasted + count);
    qe_free(pasted);
  } else if (!take_nodes(p, from, to, &nodes)) {
    return refuse();
  }
  std::vector<std::string> old_names;
  for (const data_node& n : nodes) old_names.push_back(name_of(n));
  make_movable(&nodes);
  if (te < 0) te = p->model_count - 1;
  hmi_model& m = p->models[te];
  // Without a destination the nodes go to the end of the last source, below it.
  int32_t at = dest_name.empty() ? -1 : find_node(m, dest_name);
  std::string path;
  if (at < 0) {
    at = m.node_count;
    if (m.node_count > 0) path = name_of(m.nodes[0]);
  } else if (is_container(m.nodes[at])) {
    path = name_of(m.nodes[at]);
    ++at;
  } else {
    path = parent_path(dest_name);
    at = subtree_end(m, at);
  }
  for (data_node& n : nodes) {
    const std::string full = joined(path, n.name);
    hmied::set_heap_text(&n.name, full.c_str());
    const uint32_t klass = n.flags & HMI_CLASS_MASK;
    // Unit, system and generator variables keep what they are.
    if (klass != HMI_CLASS_UNIT && klass != HMI_CLASS_SYSTEM && klass != HMI_CLASS_GENERATOR)
      n.flags = (n.flags & ~static_cast<uint32_t>(HMI_CLASS_MASK)) | static_cast<uint32_t>(dclass);
  }
  const int32_t count = static_cast<int32_t>(nodes.size());
  if (!insert_nodes(m, at, nodes.data(), count)) {
    for (data_node& n : nodes) hmied::free_node_texts(&n);
    return 0;
  }
  for (int32_t k = 0; !paste && k < count; ++k)
    if (old_names[static_cast<size_t>(k)] != name_of(m.nodes[at + k]))
      hmied::hmi_rename_variable(p, old_names[static_cast<size_t>(k)].c_str(), m.nodes[at + k].name);
  changed(p, hmied::kSaveNotify | hmied::kSaveNotifyAll, name_of(m.nodes[at]));
  hmied::hmi_editor().project_changed += count;
  return count;
}

}  // namespace qe::resed
