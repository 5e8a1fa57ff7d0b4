// Placing what the variable dialog confirmed into the model: a new node with
// its elements or sub-variables, or an edited node renamed with its
// references and its array resized.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editors/resed/generators.h"
#include "editors/resed/hmi_model.h"
#include "editors/resed/hmi_variables.h"
#include "editors/resed/resed_panel.h"
#include "editors/resed/resed_state.h"
#include "editors/resed/variable_dialog.h"
#include "editors/resed/variable_fields.h"
#include "editors/shared/hmi/hmi_editor.h"
#include "editors/shared/hmi/hmi_heap.h"
#include "library/Sarvint9.h"

namespace qe::resed {
namespace {

using hmied::heap_text;
using hmied::set_heap_text;

constexpr int kVariableList = 397;
// The node, an array's first element or a generator's five sub-variables.
constexpr int kCopyRecords = 1 + kGeneratorSubVariables;

struct Place {
  hmi_model* entry = nullptr;
  int32_t index = -1;
};

// Lines run through all entries, one per node.
Place place_of_line(hmi_project* m, int line) {
  for (int32_t e = 0; m && m->models && e < m->model_count && line >= 0; ++e) {
    hmi_model& entry = m->models[e];
    if (line < entry.node_count) return {&entry, line};
    line -= entry.node_count;
  }
  return {};
}

// What the dialog is told about the line: the source line, else the node's
// kind (an array without elements counts as a group).
int line_kind(const Place& at) {
  if (at.index == 0) return HMI_KIND_NODE;
  const data_node& n = at.entry->nodes[at.index];
  return n.type == HMI_KIND_ARRAY && n.dimension <= 0 ? HMI_KIND_GROUP : n.type;
}

bool named_below(const char* name, const char* parent) {
  const size_t n = parent ? std::strlen(parent) : 0;
  return name && n && std::strncmp(name, parent, n) == 0 && (name[n] == '.' || name[n] == '[');
}

// The array or generator a node belongs to, or the node itself.
int32_t owner_of(const hmi_model& entry, int32_t i) {
  for (int32_t k = i - 1; k >= 0 && k >= i - kGeneratorSubVariables - 1; --k) {
    const data_node& c = entry.nodes[k];
    if ((is_generator(&c) || is_array_with_elements(c)) && named_below(entry.nodes[i].name, c.name)) return k;
  }
  if (entry.nodes[i].flags & HMI_NODE_ELEMENT) {
    for (int32_t k = i - 1; k >= 0; --k)
      if (is_array_with_elements(entry.nodes[k]) && named_below(entry.nodes[i].name, entry.nodes[k].name)) return k;
  }
  return i;
}

// The path up to and including the separator before the own name.
std::string path_of(const char* name) {
  if (!name) return "";
  const char* dot = std::strrchr(name, '.');
  const char* cut = dot ? dot : std::strchr(name, ':');
  return cut ? std::string(name, static_cast<size_t>(cut - name + 1)) : "";
}

bool name_taken(const hmi_project* m, const std::string& full, const data_node* self) {
  for (int32_t e = 0; m->models && e < m->model_count; ++e)
    for (int32_t i = 0; m->models[e].nodes && i < m->models[e].node_count; ++i) {
      const data_node& n = m->models[e].nodes[i];
      if (&n != self && n.name && full == n.name) return true;
    }
  return false;
}

// The dialog's copy: heap records the XML helpers can free.
class NodeCopy {
 public:
  NodeCopy() : nodes_(static_cast<data_node*>(qe_alloc(static_cast<long>(sizeof(data_node)) * kCopyRecords))) {
    if (nodes_) nodes_[0].type = HMI_INVALID_TYPE;
  }
  ~NodeCopy() {
    // Frees the texts and the array.
    if (nodes_) XML_FreeVariables(nodes_, kCopyRecords);
  }
  NodeCopy(const NodeCopy&) = delete;
  NodeCopy& operator=(const NodeCopy&) = delete;
  data_node* get() { return nodes_; }
  void take(const data_node* from, int32_t count) {
    for (int32_t i = 0; i < count && i < kCopyRecords; ++i) {
      hmied::free_node_texts(&nodes_[i]);
      nodes_[i] = from[i];
      hmied::copy_node_texts(&nodes_[i]);
    }
  }

 private:
  data_node* nodes_;
};

// Room for `count` cleared records at `at` of the entry's array.
bool open_gap(hmi_model& entry, int32_t at, int32_t count) {
  const long before = static_cast<long>(entry.node_count) * static_cast<long>(sizeof(data_node));
  const long grow = static_cast<long>(count) * static_cast<long>(sizeof(data_node));
  void* p = entry.nodes ? qe_realloc(entry.nodes, before, before + grow) : qe_alloc(grow);
  if (!p) return false;
  entry.nodes = static_cast<data_node*>(p);
  std::memmove(&entry.nodes[at + count], &entry.nodes[at], sizeof(data_node) * static_cast<size_t>(entry.node_count - at));
  std::memset(static_cast<void*>(&entry.nodes[at]), 0, sizeof(data_node) * static_cast<size_t>(count));
  entry.node_count += count;
  return true;
}

void close_gap(hmi_model& entry, int32_t at, int32_t count) {
  for (int32_t i = at; i < at + count; ++i) hmied::free_node_texts(&entry.nodes[i]);
  std::memmove(&entry.nodes[at], &entry.nodes[at + count],
               sizeof(data_node) * static_cast<size_t>(entry.node_count - at - count));
  entry.node_count -= count;
}

// The dialog's values into a node of the model; its name stays.
void take_values(data_node& to, const data_node& from) {
  to.type = from.type;
  to.min = from.min, to.max = from.max, to.value = from.value;
  to.flags = from.flags;
  to.dimension = from.dimension;
  to.text_length = from.text_length;
  to.parameter = from.parameter;
  set_heap_text(&to.attributes, from.attributes);
  set_heap_text(&to.text_value, from.text_value);
  set_heap_text(&to.description, from.description, true);
}

// Elements "%s[%ld]" after an array head, of its element type.
void name_elements(hmi_model& entry, int32_t head, int32_t element_type, bool keep_values) {
  data_node& a = entry.nodes[head];
  for (int32_t i = 0; i < a.dimension; ++i) {
    data_node& e = entry.nodes[head + 1 + i];
    char index[32];
    std::snprintf(index, sizeof index, "[%ld]", static_cast<long>(i));
    set_heap_text(&e.name, (std::string(a.name) + index).c_str());
    e.flags = (a.flags & HMI_CLASS_MASK) | HMI_NODE_ELEMENT;
    if (!keep_values || e.type != element_type) e.value = a.value;
    e.type = element_type;
    e.min = a.min, e.max = a.max;
    e.text_length = a.text_length;
    e.access = a.access;
  }
}

// An edited array keeps its first elements; the ones cut off lose their
// object bindings.
bool resize_array(hmi_project* m, hmi_model& entry, int32_t head, int32_t from, int32_t to) {
  if (to > from) return open_gap(entry, head + 1 + from, to - from);
  for (int32_t i = head + 1 + to; i < head + 1 + from; ++i) hmied::hmi_rename_variable(m, entry.nodes[i].name, nullptr);
  close_gap(entry, head + 1 + to, from - to);
  return true;
}

// Renaming sets the class byte of every node below the name; the dialog's
// Unit and Generator classes are kept.
void rename_keeping_classes(hmi_project* m, hmi_model& entry, const std::string& from, const std::string& to) {
  std::vector<uint32_t> flags(static_cast<size_t>(entry.node_count));
  for (int32_t i = 0; i < entry.node_count; ++i) flags[static_cast<size_t>(i)] = entry.nodes[i].flags;
  hmied::hmi_rename_variable(m, from.c_str(), to.c_str());
  for (int32_t i = 0; i < entry.node_count; ++i) entry.nodes[i].flags = flags[static_cast<size_t>(i)];
}

struct InsertPoint {
  int32_t where = 0;
  std::string path;  // the new node's path up to its own name
};

// A container takes the node as its first child; anything else gets it in
// front, in the previous node's path. Arrays and generators are not split.
InsertPoint insert_point(const Place& at) {
  const hmi_model& entry = *at.entry;
  const data_node& line = entry.nodes[at.index];
  if (is_container_node(line) && !is_generator(&line)) return {at.index + 1, std::string(line.name ? line.name : "") + "."};
  InsertPoint p;
  // Never in front of the first node: it stands for the source.
  p.where = std::max<int32_t>(owner_of(entry, at.index), 1);
  {
    const int32_t previous = owner_of(entry, p.where - 1);
    const data_node& n = entry.nodes[previous];
    const bool parent = is_container_node(n) && !is_generator(&n) && previous == p.where - 1;
    p.path = parent ? std::string(n.name ? n.name : "") + "." : path_of(n.name);
  }
  return p;
}

int32_t insert_node(const Place& at, const InsertPoint& point, data_node* copy) {
  hmi_model& entry = *at.entry;
  const int32_t where = point.where;
  const std::string& path = point.path;
  const bool array = is_array_with_elements(copy[0]);
  const bool generator = is_generator(&copy[0]);
  const int32_t count = array ? copy[0].dimension + 1 : generator ? 1 + kGeneratorSubVariables : 1;
  if (!open_gap(entry, where, count)) return -1;
  data_node& n = entry.nodes[where];
  take_values(n, copy[0]);
  n.name = heap_text(path + (copy[0].name ? copy[0].name : ""));
  if (array) name_elements(entry, where, copy[1].type, false);
  if (generator) {
    for (int k = 0; k < kGeneratorSubVariables; ++k)
      entry.nodes[where + 1 + k].name = heap_text(std::string(n.name) + "." + kGeneratorSuffixes[k]);
    generator_settings_store(&n);
  }
  return where;
}

// The elements that follow an array head (a file may hold fewer than its
// dimension says).
int32_t elements_after(const hmi_model& entry, int32_t head) {
  int32_t n = 0;
  while (head + 1 + n < entry.node_count && (entry.nodes[head + 1 + n].flags & HMI_NODE_ELEMENT) &&
         named_below(entry.nodes[head + 1 + n].name, entry.nodes[head].name))
    ++n;
  return n;
}

int32_t edit_node(hmi_project* m, const Place& at, data_node* copy) {
  hmi_model& entry = *at.entry;
  const int32_t head = at.index;
  const std::string old_name = entry.nodes[head].name ? entry.nodes[head].name : "";
  const std::string new_name = path_of(old_name.c_str()) + (copy[0].name ? copy[0].name : "");
  if (new_name != old_name) rename_keeping_classes(m, entry, old_name, new_name);
  const bool array = is_array_with_elements(entry.nodes[head]);
  const int32_t present = array ? elements_after(entry, head) : 0;
  if (array && copy[0].dimension != present && !resize_array(m, entry, head, present, copy[0].dimension)) return -1;
  data_node& n = entry.nodes[head];
  take_values(n, copy[0]);
  if (array) name_elements(entry, head, copy[1].type, true);
  // The sub-variables are looked up in the five records after the group.
  if (is_generator(&n) && head + kGeneratorSubVariables < entry.node_count) generator_settings_store(&n);
  return head;
}

}  // namespace

int variable_edit(hmi_project* model, int line, int mode) {
  Designer& d = designer();
  if (!d.hmi_mode || !model) {
    hmi_mode_set(1);
    model = d.hmi_model;
    if (!model) return 0;
    variable_list_refresh(model, nullptr);
    CurrentRsc form(d.form_rsc);
    qe_set_pos(kMainTree, kVariableList, 1);
    line = 1;
  }
  const Place at = place_of_line(model, line < 0 ? 0 : line);
  if (!at.entry || !at.entry->nodes) return 0;
  const bool insert = mode == kInsertVariable;
  {
    CurrentRsc form(d.form_rsc);
    qe_wchar caption[512] = {};
    qe_get_textW(-2, insert ? kInsertCaption : kEditCaption, caption, 0);
    qe_set_captionW(kVariableTree, -1, caption);
  }
  NodeCopy copy;
  if (!copy.get()) return 0;
  const data_node* self = nullptr;
  if (!insert) {
    const data_node& n = at.entry->nodes[at.index];
    const int32_t after = at.entry->node_count - at.index - 1;
    const int32_t count = is_array_with_elements(n) ? 2 : is_generator(&n) ? 1 + kGeneratorSubVariables : 1;
    copy.take(&n, count <= after + 1 ? count : 1);
    self = &n;
  }
  const InsertPoint point = insert ? insert_point(at) : InsertPoint{at.index, path_of(at.entry->nodes[at.index].name)};
  hmi_project* m = model;
  const NameCheck name_free = [&](const std::string& own) { return !name_taken(m, point.path + own, self); };
  if (!variable_dialog(model, copy.get(), line_kind(at), insert, name_free)) return 0;
  const int32_t placed = insert ? insert_node(at, point, copy.get()) : edit_node(model, at, copy.get());
  if (placed < 0) return 0;
  const std::string name = at.entry->nodes[placed].name ? at.entry->nodes[placed].name : "";
  variable_list_refresh(model, name.c_str());
  hmi_work_copy_update(6);
  d.rsc_modified = true;
  return 1;
}

}  // namespace qe::resed
