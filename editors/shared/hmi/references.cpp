#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "editors/shared/hmi/hmi_editor.h"
#include "editors/shared/hmi/hmi_heap.h"
#include "library/events/events.h"
#include "library/objects/lists.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"

namespace qe::hmied {
namespace {

bool starts_reference(const std::string& text, size_t at) {
  return at == 0 || std::strchr("\"'(=", text[at - 1]) != nullptr;
}
bool ends_reference(char c) { return c == 0 || std::strchr("\"').:", c) != nullptr; }
bool ends_token(char c) { return c == ' ' || c == '\t' || c == '"' || c == '\'' || c == '>'; }
bool separator(char c) { return c == '.' || c == ':'; }

// The name itself or a name below it ("old.rest", "old:rest").
bool renames(const char* name, const std::string& old) {
  return name && std::strncmp(name, old.c_str(), old.size()) == 0 &&
         (name[old.size()] == 0 || separator(name[old.size()]));
}

uint32_t class_of(const char* model_class) {
  if (!model_class) return 0;
  const std::string c = model_class;
  if (c == "Gamma") return HMI_CLASS_GAMMA;
  if (c == "logiCAD") return HMI_CLASS_LOGICAD;
  if (c == "RadCase") return HMI_CLASS_RADCASE;
  // The project reader names that class "Corba".
  if (c == "CORBA_VARABLE" || c == "Corba") return HMI_CLASS_CORBA;
  return 0;
}

void replace_in(char** text, const char* old_name, const char* new_name) {
  if (!*text) return;
  const std::string replaced = hmi_replace_reference(*text, old_name, new_name);
  if (replaced != *text) set_heap_text(text, replaced.c_str());
}

void rename_in_actions(program_action** actions, int32_t* count, const char* old_name, const char* new_name) {
  for (int32_t i = 0; *actions && i < *count;) {
    program_action& a = (*actions)[i];
    if (new_name) {
      for (int32_t k = 0; a.arguments && k < a.argument_count; ++k) replace_in(&a.arguments[k], old_name, new_name);
      ++i;
      continue;
    }
    bool named = false;
    for (int32_t k = 0; a.arguments && k < a.argument_count && !named; ++k)
      named = hmi_references(a.arguments[k], old_name);
    if (!named) {
      ++i;
      continue;
    }
    XML_FreeAction(&a);
    remove_record(actions, count, i);
  }
}

template <typename Fn>
void each_action_list(hmi_project* p, Fn fn) {
  fn(&p->initial, &p->initial_count);
  fn(&p->loop, &p->loop_count);
  fn(&p->final, &p->final_count);
  for (int32_t w = 0; p->windows && w < p->window_count; ++w) {
    hmi_window& win = p->windows[w];
    fn(&win.initial, &win.initial_count);
    fn(&win.loop, &win.loop_count);
    fn(&win.final, &win.final_count);
    for (int32_t o = 0; win.objects && o < win.object_count; ++o) fn(&win.objects[o].actions, &win.objects[o].action_count);
  }
}

template <typename Fn>
void each_object(hmi_project* p, Fn fn) {
  for (int32_t w = 0; p->windows && w < p->window_count; ++w)
    for (int32_t o = 0; p->windows[w].objects && o < p->windows[w].object_count; ++o) fn(p->windows[w].objects[o]);
}

// The tail of a name from the separator before its n-th last component; the
// whole name when it has fewer.
std::vector<std::string> tails_of(const std::string& name) {
  std::vector<std::string> tails;
  for (size_t i = name.size(); i-- > 0;)
    if (separator(name[i])) tails.push_back(name.substr(i));
  tails.push_back(name);
  return tails;
}

int hmi_match_tail(const data_node* nodes, int32_t count, const std::string& tail, const data_node** match) {
  int n = 0;
  for (int32_t i = 0; nodes && i < count; ++i) {
    const char* name = nodes[i].name;
    if (!name) continue;
    const size_t len = std::strlen(name);
    if (len >= tail.size() && std::strcmp(name + len - tail.size(), tail.c_str()) == 0) {
      if (n++ == 0 && match) *match = &nodes[i];
    }
  }
  return n;
}

// The referenced name of a text: after the first key found, quotes skipped,
// up to the end, a double quote or ")".
std::string referenced_name(const char* text) {
  if (!text || !std::strchr(text, '.')) return "";
  for (const char* key : {"variable=", "from=", "to=", "increment="}) {
    const char* at = std::strstr(text, key);
    if (!at) continue;
    const char* v = at + std::strlen(key);
    while (*v == '"' || *v == '\'') ++v;
    if (!((*v >= 'A' && *v <= 'Z') || (*v >= 'a' && *v <= 'z'))) return "";
    const char* end = v;
    while (*end && *end != '"' && *end != ')') ++end;
    return std::string(v, end);
  }
  return "";
}

}  // namespace

std::string hmi_replace_reference(const char* text, const char* old_name, const char* new_name) {
  if (!text) return "";
  std::string out = text;
  if (!old_name || !*old_name) return out;
  const std::string old = old_name, replacement = new_name ? new_name : "";
  size_t at = out.find(old);
  while (at != std::string::npos) {
    const char after = at + old.size() < out.size() ? out[at + old.size()] : 0;
    if (!starts_reference(out, at) || !ends_reference(after)) {
      at = out.find(old, at + 1);
      continue;
    }
    out.replace(at, old.size(), replacement);
    size_t next = at + replacement.size();
    while (next < out.size() && !ends_token(out[next])) ++next;
    at = out.find(old, next);
  }
  return out;
}

bool hmi_references(const char* text, const char* name) {
  if (!text || !name || !*name) return false;
  const std::string t = text, n = name;
  for (size_t at = t.find(n); at != std::string::npos; at = t.find(n, at + 1)) {
    const char after = at + n.size() < t.size() ? t[at + n.size()] : 0;
    if (starts_reference(t, at) && ends_reference(after)) return true;
  }
  return false;
}

void hmi_rename_variable(hmi_project* p, const char* old_name, const char* new_name) {
  if (!p || !old_name || !*old_name) return;
  if (new_name && !*new_name) new_name = nullptr;
  const std::string old = old_name;
  // Copies: the names may point into records renamed below.
  const std::string new_copy = new_name ? new_name : "";
  new_name = new_name ? new_copy.c_str() : nullptr;
  uint32_t cls = 0;
  for (int32_t m = 0; new_name && p->models && m < p->model_count; ++m) {
    const hmi_model& model = p->models[m];
    if (model.node_count <= 0 || !model.nodes || !model.nodes[0].name) continue;
    const char* first = model.nodes[0].name;
    if (std::strncmp(new_name, first, std::strlen(first)) == 0) {
      if (uint32_t c = class_of(model.class_name)) cls = c;
    }
  }
  each_action_list(p, [&](program_action** a, int32_t* n) { rename_in_actions(a, n, old_name, new_name); });
  auto renamed = [&](const char* name) { return new_copy + std::string(name + old.size()); };
  if (new_name) {
    for (int32_t m = 0; p->models && m < p->model_count; ++m) {
      for (int32_t i = 0; p->models[m].nodes && i < p->models[m].node_count; ++i) {
        data_node& node = p->models[m].nodes[i];
        replace_in(&node.attributes, old_name, new_name);
        if (!renames(node.name, old)) continue;
        set_heap_text(&node.name, renamed(node.name).c_str());
        node.flags = (node.flags & ~static_cast<uint32_t>(HMI_CLASS_MASK)) | cls;
      }
    }
  }
  each_object(p, [&](hmi_object& o) {
    for (int32_t i = 0; o.references && i < o.reference_count;) {
      data_node& r = o.references[i];
      replace_in(&r.attributes, old_name, new_name);
      if (!renames(r.name, old)) {
        ++i;
        continue;
      }
      if (new_name) {
        set_heap_text(&r.name, renamed(r.name).c_str());
        r.flags = (r.flags & ~static_cast<uint32_t>(HMI_CLASS_MASK)) | cls;
        ++i;
        continue;
      }
      free_node_texts(&r);
      remove_record(&o.references, &o.reference_count, i);
    }
  });
}

void hmi_update_references(hmi_project* p, const data_node* old_nodes, int32_t old_count, const data_node* new_nodes,
                           int32_t new_count) {
  if (!p) return;
  HmiEditorState& s = hmi_editor();
  s.project_changed = 1;
  ++s.actions_changed;
  for (int32_t i = 0; old_nodes && i < old_count; ++i) {
    const data_node& old = old_nodes[i];
    if (!old.name || old.type < 0 || old.type >= 16) continue;
    for (const std::string& tail : tails_of(old.name)) {
      const data_node* match = nullptr;
      if (hmi_match_tail(new_nodes, new_count, tail, &match) != 1) continue;
      if (std::strcmp(match->name, old.name) != 0) hmi_rename_variable(p, old.name, match->name);
      break;
    }
  }
}

std::vector<std::string> hmi_unresolved_references(hmi_project* p) {
  std::vector<std::string> list;
  if (!p) return list;
  auto note = [&](const std::string& name) {
    if (name.empty() || hmi_variable_exists(p, name.c_str())) return;
    if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
  };
  each_action_list(p, [&](program_action** a, int32_t* n) {
    for (int32_t i = 0; *a && i < *n; ++i)
      for (int32_t k = 0; (*a)[i].arguments && k < (*a)[i].argument_count; ++k)
        note(referenced_name((*a)[i].arguments[k]));
  });
  for (int32_t m = 0; p->models && m < p->model_count; ++m)
    for (int32_t i = 0; p->models[m].nodes && i < p->models[m].node_count; ++i)
      note(referenced_name(p->models[m].nodes[i].attributes));
  each_object(p, [&](hmi_object& o) {
    for (int32_t i = 0; o.references && i < o.reference_count; ++i) {
      note(referenced_name(o.references[i].attributes));
      if (o.references[i].name) note(o.references[i].name);
    }
  });
  return list;
}

void hmi_rename_references_dialog(hmi_project* p) {
  HmiEditorState& s = hmi_editor();
  if (!p || s.forms < 0) return;
  constexpr int kList = 506, kClose = 507, kChoose = 508, kWindowClose = -8;
  std::vector<std::string> refs = hmi_unresolved_references(p);
  if (refs.empty()) return;
  const int before = qe_rs_name();
  const int copy = qe_rs_creat_copy(s.forms, kRenameTree);
  if (copy < 0) return;
  qe__rs_change(copy);
  auto fill = [&] {
    std::vector<const char*> lines;
    for (const std::string& r : refs) lines.push_back(r.c_str());
    qe_set_listA(kRenameTree, kList, lines.data(), static_cast<int>(lines.size()), 0, nullptr, 1);
  };
  fill();
  int form = qe_form_draw(kRenameTree);
  for (;;) {
    const int code = qe_event();
    Qe_event ev{};
    qe_get_event_info(&ev);
    if (code == kClose || code == kWindowClose) break;
    if (code == kChoose || (code == kList && ev.doubleclick)) {
      const int at = qe_get_pos(kRenameTree, kList);
      if (at < 0 || at >= static_cast<int>(refs.size())) continue;
      const std::string old = refs[static_cast<size_t>(at)];
      const data_node* chosen = hmi_variable_chooser(copy, kRenameTree, kList, p, old.c_str());
      qe__rs_change(copy);
      if (!chosen || !chosen->name) continue;
      const std::string name = chosen->name;
      hmi_rename_variable(p, old.c_str(), name.c_str());
      s.project_changed = 1;
      refs = hmi_unresolved_references(p);
      if (refs.empty()) break;
      fill();
    }
  }
  if (form > 0) qe_form_redraw(form);
  qe_rs_free(copy);
  if (before != -1) qe__rs_change(before);
}

}  // namespace qe::hmied
