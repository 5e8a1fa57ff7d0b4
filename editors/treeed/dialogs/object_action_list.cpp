#include "editors/treeed/dialogs/object_action_list.h"

#include <cstring>
#include <utility>
#include <vector>

#include "editors/shared/hmi/hmi_editor.h"
#include "editors/shared/hmi/hmi_heap.h"
#include "library/objects/lists.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"

namespace qe::treeed {
namespace {

constexpr int kPasswordIcon = 79;

struct Controls {
  int tree;
  int roles[6];  // list, edit, delete, add, up, down
};
constexpr Controls kControls[] = {{1, {943, 939, 940, 938, 941, 942}},
                                  {8, {953, 944, 945, 920, 951, 952}},
                                  {21, {791, 800, 802, 799, 803, 804}}};

// Indexes in the references of the listed actions, in list order.
std::vector<int32_t> listed(const hmi_object* o) {
  std::vector<int32_t> at;
  for (int32_t i = 0; o && o->references && i < o->reference_count; ++i)
    if (listed_action(o->references[i].code & HMI_CODE_MASK)) at.push_back(i);
  return at;
}

std::string window_name(int32_t window) {
  const int before = qe_rs_name();
  qe__rs_change(hmied::hmi_editor().resource);
  char name[256] = {};
  if (window >= 0) qe_get_name(window, -1, name);
  name[sizeof name - 1] = 0;
  qe__rs_change(before);
  return name;
}

int list_of(int tree) { return action_list_control(tree, ListRole::kList); }

void put_line(int tree, int position, const data_node& action) {
  std::string text;
  action_list_text(&action, &text);
  const char* lines[] = {text.c_str()};
  qe_change_listA(tree, list_of(tree), QE_LIST_REPLACE_LINES, lines, 1, position, -1, -1);
}

}  // namespace

int action_list_control(int tree, ListRole role) {
  for (const Controls& c : kControls)
    if (c.tree == tree) return c.roles[static_cast<int>(role)];
  return -1;
}

bool listed_action(int32_t code) { return code == 2 || (code >= 6 && code <= 8) || (code >= 15 && code <= 21); }

int action_list_text(const data_node* a, std::string* out) {
  std::string t;
  if (a) {
    const char* name = a->name ? a->name : "";
    const char* attributes = a->attributes ? a->attributes : "";
    switch (a->code & HMI_CODE_MASK) {
      case HMI_OPEN_WINDOW: t = "OPEN_WINDOW\t" + window_name(a->parameter); break;
      case HMI_CLOSE_WINDOW: t = "CLOSE_WINDOW\t" + window_name(a->parameter); break;
      case HMI_CLOSE_WINDOWS_ABOVE: t = "CLOSE_WINDOWS_ABOVE\t" + window_name(a->parameter); break;
      case HMI_INPUT: t = std::string("EDIT_VALUE\t") + name; break;
      case HMI_SAVE_VARIABLE: t = std::string("SAVE_VARIABLE\t") + name; break;
      case HMI_SET_VARIABLE: t = std::string("SET_VARIABLE\t") + (*name ? name : attributes); break;
      case HMI_INCREMENT_VARIABLE: t = std::string("INCREMENT_VARIABLE\t") + (*name ? name : attributes); break;
      case HMI_SHELL_COMMAND: t = std::string("SHELL_COMMAND\t") + attributes; break;
      case HMI_COPY_VARIABLE: {
        // The runtime reads at most 2,000 bytes of a value.
        std::vector<char> from(2048, 0);
        HMI_GetActionFromTextCtrl(attributes, "from=", from.data());
        t = std::string("COPY_VARIABLE\t") + from.data();
        break;
      }
      case HMI_SELECT_LANGUAGE: t = "SELECT_LANGUAGE\t"; break;
      case HMI_EXIT: t = "EXIT\t"; break;
      default: break;
    }
    if (!t.empty()) {
      t += "\t";
      if (a->password && *a->password) {
        char icon[16] = {};
        if (qe_make_text_iconA(icon, -1, QE_ICON_POOL_ID, kPasswordIcon) > 0) t += icon;
      }
    }
  }
  if (out) *out = t;
  return static_cast<int>(t.size());
}

void action_list_fill(int tree, const hmi_object* object) {
  const int list = list_of(tree);
  if (list == -1) return;
  std::vector<std::string> texts;
  for (int32_t i : listed(object)) {
    std::string t;
    action_list_text(&object->references[i], &t);
    texts.push_back(std::move(t));
  }
  std::vector<const char*> lines;
  for (const std::string& t : texts) lines.push_back(t.c_str());
  qe_set_listA(tree, list, lines.data(), static_cast<int>(lines.size()), 0, nullptr, 1);
  action_list_buttons_update(tree);
}

void action_list_buttons_update(int tree) {
  const int list = list_of(tree);
  if (list == -1) return;
  const int n = qe_get_length(tree, list), p = qe_get_pos(tree, list);
  hmied::set_active(tree, action_list_control(tree, ListRole::kEdit), n >= 1);
  hmied::set_active(tree, action_list_control(tree, ListRole::kDelete), n >= 1);
  hmied::set_active(tree, action_list_control(tree, ListRole::kUp), n >= 2 && p > 0);
  hmied::set_active(tree, action_list_control(tree, ListRole::kDown), n >= 2 && p < n - 1);
}

int action_list_command(int tree, hmi_object* o, int command) {
  const int list = list_of(tree);
  if (list == -1 || !o) return 0;
  hmi_project* project = hmied::hmi_editor_project();
  const std::vector<int32_t> at = listed(o);
  const int p = qe_get_pos(tree, list);
  if (command == kListAdd) {
    data_node added{};
    added.resource_id = o->resource_id, added.window_id = o->window_id, added.object_id = o->object_id;
    if (hmied::hmi_action_dialog(project, &added, nullptr, hmied::kObjectActionOffers) != 1) {
      hmied::free_node_texts(&added);
      return 0;
    }
    data_node* slot = hmied::append_record(&o->references, &o->reference_count);
    if (!slot) {
      hmied::free_node_texts(&added);
      return 0;
    }
    slot->resource_id = o->resource_id, slot->window_id = o->window_id, slot->object_id = o->object_id;
    hmied::set_heap_text(&slot->name, added.name, true);
    hmied::hmi_set_object_action(slot, added.code, added.access, added.animate, added.attributes, added.parameter,
                                 added.flags, added.password);
    slot->flags = added.flags;
    slot->type = added.type, slot->min = added.min, slot->max = added.max, slot->value = added.value;
    hmied::free_node_texts(&added);
    if (action_list_text(slot, nullptr) > 0) action_list_fill(tree, o);
    return 1;
  }
  if (p < 0 || p >= static_cast<int>(at.size())) return 0;
  const int32_t index = at[static_cast<size_t>(p)];
  switch (command) {
    case kListEdit:
      if (hmied::hmi_action_dialog(project, &o->references[index], nullptr, hmied::kObjectActionOffers) != 1) return 0;
      if (action_list_text(&o->references[index], nullptr) > 0) put_line(tree, p, o->references[index]);
      return 1;
    case kListDelete:
      qe_change_listW(tree, list, QE_LIST_DEL_LINES, nullptr, 1, p, -1, -1);
      hmied::free_node_texts(&o->references[index]);
      hmied::remove_record(&o->references, &o->reference_count, index);
      action_list_buttons_update(tree);
      return 1;
    case kListUp:
    case kListDown: {
      // The neighbour in the list, so that lines and references stay in step.
      const int q = command == kListUp ? p - 1 : p + 1;
      if (q < 0 || q >= static_cast<int>(at.size())) return 0;
      const int32_t other = at[static_cast<size_t>(q)];
      std::swap(o->references[index], o->references[other]);
      put_line(tree, p, o->references[index]);
      put_line(tree, q, o->references[other]);
      qe_set_pos(tree, list, q);
      action_list_buttons_update(tree);
      return 1;
    }
    default: return 0;
  }
}

int action_list_add(int tree, hmi_project* project, int32_t resource, int32_t window, int32_t object) {
  const bool existed = XML_FindObject(project, resource, window, object) != nullptr;
  hmi_object* o = existed ? XML_FindObject(project, resource, window, object)
                          : hmied::hmi_add_object(project, resource, window, object);
  if (!o) return 0;
  const int changed = action_list_command(tree, o, kListAdd);
  if (!changed && !existed) {
    // Drop the record made for the add again.
    for (int32_t w = 0; project->windows && w < project->window_count; ++w) {
      hmi_window& win = project->windows[w];
      if (win.resource_id != resource || win.window_id != window) continue;
      for (int32_t i = 0; win.objects && i < win.object_count; ++i) {
        if (&win.objects[i] != o) continue;
        if (o->name) qe_free(o->name);
        XML_FreeVariables(o->references, o->reference_count);
        XML_FreeActions(o->actions, o->action_count);
        hmied::remove_record(&win.objects, &win.object_count, i);
        break;
      }
    }
  }
  return changed;
}

bool action_list_event(int tree, int code, int32_t window, int32_t object, hmi_object* record, bool doubleclick_edits,
                       bool doubleclick) {
  int role = -1;
  for (int r = 0; r < 6 && role < 0; ++r)
    if (code >= 0 && action_list_control(tree, static_cast<ListRole>(r)) == code) role = r;
  if (role < 0) return false;
  hmi_project* p = hmied::hmi_editor_project();
  if (!p) return true;
  if (role == static_cast<int>(ListRole::kAdd)) {
    action_list_add(tree, p, hmied::hmi_editor().resource, window, object);
  } else if (record) {
    static constexpr int kCommands[] = {0, kListEdit, kListDelete, kListAdd, kListUp, kListDown};
    int command = kCommands[role];
    if (role == static_cast<int>(ListRole::kList) && doubleclick_edits && doubleclick) command = kListEdit;
    if (command) action_list_command(tree, record, command);
  }
  action_list_buttons_update(tree);
  return true;
}

}  // namespace qe::treeed
