// Program actions: the initial and final lists of a project and its windows,
// the window operations they ask for, programs started from them (embedded in
// an object on request) and the remembered variables of the configuration
// project.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/core/modules.h"
#include "library/core/programs.h"
#include "library/hmi/hmi_internal.h"
#include "library/objects/windows.h"
#include "library/resources/languages.h"
#include "library/resources/resources.h"
#include "library/text/text.h"
#include "library/trace/trace.h"

namespace qe::hmi {

namespace {

constexpr uint32_t kEntryMessage = 2, kEntryOwnDialog = 4;
constexpr int32_t kMirror = 0x20000;
constexpr int32_t kValueRoom = 1000;  // texts of a variable shown as a window name
constexpr int32_t kTextRoom = 10000;  // texts remembered: 9999 characters

// The text after the first "=" of the action's first argument; null without one.
const char* first_value(const program_action& a) {
  if (a.argument_count <= 0 || !a.arguments || !a.arguments[0]) return nullptr;
  const char* eq = std::strchr(a.arguments[0], '=');
  return eq ? eq + 1 : a.arguments[0] + std::strlen(a.arguments[0]);
}

bool is(const program_action& a, const char* word) { return a.command && !std::strcmp(a.command, word); }

const name_entry* name_entry_of(hmi_project* p, const char* name) {
  for (int32_t i = 0; p && p->names && i < p->name_count; ++i)
    if (!std::strcmp(p->names[i].name, name)) return &p->names[i];
  return nullptr;
}

bool is_float(const data_node* r) { return r->type == HMI_FLOAT || r->type == HMI_DOUBLE; }

// "$(CURRENTWINDOWID)" is the top window's id, "-1" without one.
std::string window_id_macro(const char* text) {
  if (std::strcmp(text, "$(CURRENTWINDOWID)")) return text;
  int32_t n = 0;
  hmi_window_entry* s = hmi_window_stack(&n);
  return std::to_string(n > 0 ? static_cast<long>(s[n - 1].window_id) : -1L);
}

void set_from_text(data_node* r, const std::string& text) {
  if (is_float(r)) HMI_SetVariableFloat(r, std::atof(text.c_str()));
  else if (r->type == HMI_STRING) HMI_SetVariableString(r, text.c_str());
  else HMI_SetVariableLong(r, static_cast<int32_t>(std::atol(text.c_str())));
}

int32_t top_index() {
  int32_t n = 0;
  hmi_window_stack(&n);
  return n - 1;
}

hmi_window_entry& entry_at(int32_t i) {
  int32_t n = 0;
  return hmi_window_stack(&n)[i];
}

bool same_text(const char* a, const char* b) { return a && b && !std::strcmp(a, b); }

// The remembered language code: applied when the project has it.
void rebuild_language(const char* code) {
  hmi_project* p = runtime().current_project;
  if (!code || !*code || !p) return;
  const int id = qe_get_lang_id(code);
  if (id == -1) return;
  int32_t n = 0;
  hmi_language* languages = HMI_EnumLanguages(p->file_name, &n, id);
  if (languages && n > 0) hmi_apply_language(&languages[0]);
  free_languages(languages, n);
}

}  // namespace

void free_languages(hmi_language* languages, int32_t count) {
  if (!languages) return;
  for (int32_t i = 0; i < count; ++i)
    if (languages[i].flag_icon) qe_free(languages[i].flag_icon);
  qe_free(languages);
}

}  // namespace qe::hmi

using namespace qe::hmi;

extern "C" {

QE_API void show_window_action(const char* command, const char* name) {
  const bool message = command && !std::strcmp(command, "SHOW_MESSAGE");
  if (!name) name = "";
  int32_t top = top_index();
  if (top >= 0) {
    const uint32_t f = entry_at(top).flags;
    if ((f & kEntryOwnDialog) || (!message && (f & kEntryMessage))) return;
  }
  if (!*name) {
    if (top < 1) return;
    if (!message) {
      HMI_CloseWindowsAbove(entry_at(0).window_id, kMirror);
      return;
    }
    for (int32_t i = 1; i <= top; ++i)
      if (entry_at(i).flags & kEntryMessage) {
        HMI_CloseWindow(entry_at(i).window_id, kMirror);
        return;
      }
    return;
  }
  int32_t found = -1;
  for (int32_t i = 0; i <= top && found < 0; ++i)
    if (entry_at(i).project_window && same_text(entry_at(i).project_window->name, name)) found = i;
  if (found >= 0) {
    if (found == top) return;
    HMI_CloseWindowsAbove(entry_at(found).window_id, kMirror);
  } else {
    hmi_project* p = runtime().current_project;
    hmi_window* w = nullptr;
    for (int32_t i = 0; p && p->windows && i < p->window_count && !w; ++i)
      if (same_text(p->windows[i].name, name)) w = &p->windows[i];
    if (!w) return;
    if (w->resource_id != -1 && w->resource_id != qe_rs_name()) hmi_select_project_resource(w->resource_id);
    if (!HMI_OpenWindow(w->window_id, kMirror)) return;
  }
  top = top_index();
  if (top < 0) return;
  if (message) entry_at(top).flags |= kEntryMessage;
  else entry_at(top).flags &= ~kEntryMessage;
  entry_at(0).flags &= ~kEntryMessage;
}

QE_API int hmi_shell_command(const char* text, int no_wait) {
  if (!text) return -1;
  Runtime& rt = runtime();
  int32_t window = -1, object = -1, number = 0;
  const int at = rt.current_project ? hmi_embed_target(rt.current_project, text, &window, &object, &number) : 0;
  const int mode = no_wait ? 1 : 0;
  if (!at) return qe_systemA(text, mode);
  // Everything after "-embed=" gives way to the numbers the started program reads.
  char numbers[128];
  std::snprintf(numbers, sizeof numbers, "%ld,%ld,%ld,%ld,%ld", static_cast<long>(qe_dll_getpid()),
                static_cast<long>(qe_rs_name()), static_cast<long>(window), static_cast<long>(object),
                static_cast<long>(number));
  const std::string call = std::string(text, static_cast<size_t>(at - 1) + 7) + numbers;
  const int pid = qe_systemA(call.c_str(), mode);
  if (hmi_window_entry* e = hmi_find_window(window)) {
    hmi_embedded_task* t = append(&e->tasks, &e->task_count);
    if (t) *t = hmi_embedded_task{pid, window, object, number};
  }
  return -1;
}

QE_API int remember_variable(data_node* variable) {
  Runtime& rt = runtime();
  if (!variable || !variable->name || !rt.config_project) return 0;
  hmi_project* c = rt.config_project;
  data_node* node = nullptr;
  for (int32_t i = 0; c->nodes && i < c->node_count && !node; ++i)
    if (same_text(c->nodes[i].name, variable->name)) node = &c->nodes[i];
  if (!node) {
    node = append(&c->nodes, &c->node_count);
    if (!node) return 0;
    node->name = dup_text(variable->name);
    node->type = variable->type;
  }
  if (variable->type != HMI_STRING) {
    hmi_value v{};
    if (hmi_variable_get_value(variable, &v) != 0) return 0;
    if (!std::memcmp(&v, &node->value, 8)) return 0;
    node->value = v;
    return 1;
  }
  std::string text(kTextRoom, '\0');
  int32_t n = 0;
  if (HMI_VariableGetBinaryValue(variable, text.data(), kTextRoom, &n) != 0) return 0;
  text.resize(std::strlen(text.c_str()));
  if (node->text_value && text == node->text_value) return 0;
  if (node->text_value) qe_free(node->text_value);
  node->text_value = dup_text(text);
  return 1;
}

QE_API void XML_RebuildConfig(void) {
  qe_write_protoA("\fXML_RebuildConfig()");
  hmi_project* c = runtime().config_project;
  for (int32_t i = 0; c && c->nodes && i < c->node_count; ++i) {
    const data_node& node = c->nodes[i];
    data_node* r = node.name ? hmi_lookup_variable(node.name) : nullptr;
    if (!r) continue;
    if (r->type == HMI_STRING) HMI_SetVariableString(r, node.text_value ? node.text_value : "");
    else HMI_SetVariableDataValue(r, &node.value);
    if (std::strstr(node.name, ".Language")) rebuild_language(node.text_value);
  }
  qe_write_protoA("\x9dXML_RebuildConfig() done");
}

QE_API int run_program_actions(int32_t count, program_action* actions, int32_t* window_id) {
  Runtime& rt = runtime();
  int32_t done = 0;
  for (int32_t i = 0; actions && i < count; ++i, ++done) {
    const program_action& a = actions[i];
    const char* value = first_value(a);
    if (!value) continue;
    if (is(a, "SET_TASK_ICON")) {
      if (const name_entry* e = name_entry_of(rt.current_project, value))
        qe_set_task_icon(2, qe_rs_name(), e->window_id, e->object_id);
    } else if (is(a, "SET_TASK_NAME")) {
      std::vector<qe_wchar> wide(std::strlen(value) + 1);
      utf8_to_wcs(value, wide.data());
      rt.task_name = wide.data();
    } else if (is(a, "OPEN_WINDOW")) {
      if (window_id) *window_id = XML_WindowNameToID(rt.current_project, value);
    } else if (is(a, "SHOW_WINDOW") || is(a, "SHOW_MESSAGE")) {
      const char* name = HMI_GetActionArgument(&a, "variable");
      if (name && hmi_lookup_variable(name)) {
        char text[kValueRoom] = {};
        HMI_GetString(name, text, kValueRoom);
        show_window_action(a.command, text);
      }
    } else if (is(a, "EXIT")) {
      rt.main_window_id = XML_WindowNameToID(rt.current_project, value);
      rt.main_resource_id = qe_rs_name();
    } else if (is(a, "SHELL_COMMAND")) {
      if (const char* call = HMI_GetActionArgument(&a, "call")) {
        const char* wait = HMI_GetActionArgument(&a, "wait");
        hmi_shell_command(call, wait && !std::strcmp(wait, "true") ? 0 : 1);
      }
    } else if (is(a, "COPY_VARIABLE")) {
      const char* from = HMI_GetActionArgument(&a, "from");
      const char* to = HMI_GetActionArgument(&a, "to");
      hmi_copy_variable(from ? hmi_lookup_variable(from) : nullptr, to ? hmi_lookup_variable(to) : nullptr);
    } else if (is(a, "SET_VARIABLE")) {
      const char* name = HMI_GetActionArgument(&a, "variable");
      const char* off = HMI_GetActionArgument(&a, "off");
      data_node* r = name ? hmi_lookup_variable(name) : nullptr;
      if (r && off) set_from_text(r, window_id_macro(off));
    }
  }
  return done;
}

}  // extern "C"
