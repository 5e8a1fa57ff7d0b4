#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "editors/shared/hmi/hmi_editor.h"
#include "editors/shared/hmi/hmi_heap.h"
#include "library/connection/error_report.h"
#include "library/core/heap.h"
#include "library/events/events.h"
#include "library/objects/choices.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"
#include "library/transport/api_area.h"

namespace qe::hmied {
namespace {

constexpr int kHelpTextObject = 515;
constexpr int kModelMenuEntries[] = {376, 377, 378, 379, 385};

// Errors of calls that may fail without a fault (a tree the forms lack) are
// only noted while one of these lives.
class Quiet {
 public:
  Quiet() : mode_(qe_error_action(QE_ERROR_NOTE, nullptr)) {}
  ~Quiet() { qe_error_action(mode_, nullptr); }
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;

 private:
  int mode_;
};

std::string rendered(hmi_project* project) {
  int32_t n = 0;
  char* text = XML_WriteFileToMemory(project, nullptr, &n);
  std::string out = text ? std::string(text, static_cast<size_t>(n)) : std::string();
  if (text) qe_free(text);
  return out;
}

std::string object_name(int tree, int object) {
  char name[256] = {};
  Quiet quiet;
  if (qe_get_name(tree, object, name) < 0) return "";
  name[sizeof name - 1] = 0;
  return name;
}

void take_resource_names(hmi_project* p, int resource) {
  for (int32_t w = 0; p->windows && w < p->window_count; ++w) {
    hmi_window& win = p->windows[w];
    if (win.resource_id != resource) continue;
    const std::string name = object_name(win.window_id, -1);
    if (!name.empty()) set_heap_text(&win.name, name.c_str());
    for (int32_t o = 0; win.objects && o < win.object_count; ++o) {
      const std::string n = object_name(win.window_id, win.objects[o].object_id);
      if (!n.empty()) set_heap_text(&win.objects[o].name, n.c_str());
    }
  }
}

void notify_window_editors() {
  task_entry* table = qe_get_task_table();
  const int32_t tasks = qe_get_max_tasks();
  if (!table) return;
  const std::u16string wanted = u"QeTreeEd";
  for (int32_t i = 1; i < tasks; ++i) {
    const task_entry& e = table[i];
    if (e.pid == -1 || e.pid == 0) continue;
    if (std::u16string(e.name, std::find(e.name, e.name + 128, 0)) != wanted) continue;
    qe_send_event(e.pid, kProjectSaved);
  }
}

const char* name_or_empty(const char* s) { return s ? s : ""; }

std::string usage(const char* format, const char* a, const char* b = "") {
  char line[1200];
  std::snprintf(line, sizeof line, format, a, b);
  return line;
}

bool name_matches(const char* node_name, const char* name) {
  return node_name && name && std::strcmp(node_name, name) == 0;
}

}  // namespace

HmiEditorState& hmi_editor() {
  static HmiEditorState state;
  return state;
}

hmi_project* hmi_editor_project() {
  HmiEditorState& s = hmi_editor();
  if (!s.project && !s.path.empty()) {
    const int before = qe_rs_name();
    if (s.resource >= 0) qe__rs_change(s.resource);
    s.project = XML_ReadFileW(s.path.c_str());
    if (before != -1) qe__rs_change(before);
    if (s.project) ++s.generation;
  }
  return s.project;
}

void hmi_editor_replace_project(hmi_project* project) {
  HmiEditorState& s = hmi_editor();
  if (s.project && s.project != project) XML_FreeStruct(s.project);
  s.project = project;
  ++s.generation;
}

void hmi_editor_reload() {
  HmiEditorState& s = hmi_editor();
  if (s.reload) {
    s.reload();
    return;
  }
  hmi_editor_replace_project(nullptr);
  hmi_editor_project();
}

int hmi_editor_save_project(int flags) {
  HmiEditorState& s = hmi_editor();
  if (s.path.empty() || !s.project) return 0;
  const int before = qe_rs_name();
  if (s.resource >= 0) qe__rs_change(s.resource);
  std::string a;
  if (hmi_project* file = XML_ReadFileW(s.path.c_str())) {
    a = rendered(file);
    if (flags & kSaveTakeWindows) {
      XML_FreeWindowObjects(s.project->windows, s.project->window_count);
      s.project->windows = file->windows;
      s.project->window_count = file->window_count;
      file->windows = nullptr;
      file->window_count = 0;
    }
    XML_FreeStruct(file);
  }
  XML_UpdateNames(s.project);
  take_resource_names(s.project, s.resource >= 0 ? s.resource : qe_rs_name());
  const std::string b = rendered(s.project);
  int written = 0;
  if (a != b && XML_WriteFileW(s.project, s.path.c_str()) == 1) {
    s.project_changed = 1;
    written = 1;
    if (flags & (kSaveNotify | kSaveNotifyAll)) notify_window_editors();
  }
  if (before != -1) qe__rs_change(before);
  return written;
}

bool hmi_actions_use(const program_action* actions, int32_t count, const char* name) {
  if (!actions || !name || !*name) return false;
  const size_t n = std::strlen(name);
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t k = 0; actions[i].arguments && k < actions[i].argument_count; ++k) {
      const char* text = actions[i].arguments[k];
      for (const char* p = text ? std::strstr(text, name) : nullptr; p; p = std::strstr(p + 1, name)) {
        const char after = p[n];
        const bool start = p == text || std::strchr("\"'(=", p[-1]);
        if (start && (after == 0 || after == '"' || after == '\'' || after == ')')) return true;
      }
    }
  }
  return false;
}

int hmi_find_uses(hmi_project* p, const char* name, std::vector<std::string>* texts) {
  if (!p || !name || !*name) return 0;
  std::vector<std::string> found;
  auto list = [&](const program_action* a, int32_t n, std::string text) {
    if (hmi_actions_use(a, n, name)) found.push_back(std::move(text));
  };
  list(p->initial, p->initial_count, "Model: Initial actions");
  list(p->loop, p->loop_count, "Model: Loop actions");
  list(p->final, p->final_count, "Model: Final actions");
  for (int32_t w = 0; p->windows && w < p->window_count; ++w) {
    const hmi_window& win = p->windows[w];
    const char* wn = name_or_empty(win.name);
    list(win.initial, win.initial_count, usage("Window: \"%s\", Initial actions", wn));
    list(win.loop, win.loop_count, usage("Window: \"%s\", Loop actions", wn));
    list(win.final, win.final_count, usage("Window: \"%s\", Final actions", wn));
    for (int32_t o = 0; win.objects && o < win.object_count; ++o) {
      const hmi_object& obj = win.objects[o];
      const char* on = name_or_empty(obj.name);
      list(obj.actions, obj.action_count, usage("Object: \"%s\" -> \"%s\", Actions", wn, on));
      for (int32_t r = 0; obj.references && r < obj.reference_count; ++r)
        if (name_matches(obj.references[r].name, name)) found.push_back(usage("Object: \"%s\" -> \"%s\"", wn, on));
    }
    if (!texts && !found.empty()) return 1;
  }
  if (!texts) return found.empty() ? 0 : 1;
  *texts = std::move(found);
  return static_cast<int>(texts->size());
}

const char* hmi_action_argument(const program_action* actions, int32_t count, const char* command,
                                const char* argument) {
  if (!actions || !command || !argument) return nullptr;
  const size_t n = std::strlen(argument);
  for (int32_t i = 0; i < count; ++i) {
    if (!actions[i].command || std::strcmp(actions[i].command, command) != 0) continue;
    for (int32_t k = 0; actions[i].arguments && k < actions[i].argument_count; ++k) {
      const char* a = actions[i].arguments[k];
      if (a && std::strncmp(a, argument, n) == 0 && a[n] == '=') return a + n + 1;
    }
    return nullptr;
  }
  return nullptr;
}

int32_t hmi_action_argument_id(hmi_project* project, const program_action* actions, int32_t count,
                               const char* command, const char* argument) {
  const char* v = hmi_action_argument(actions, count, command, argument);
  return v ? XML_NameToID(project, v) : -1;
}

int hmi_object_variable(int32_t window, int32_t object, const char* animation, std::string* out) {
  hmi_project* p = hmi_editor_project();
  const hmi_object* o = p ? XML_FindObject(p, hmi_editor().resource, window, object) : nullptr;
  if (!o || !o->references || o->reference_count <= 0) return -1;
  const data_node* pick = nullptr;
  for (int32_t i = 0; i < o->reference_count && !pick; ++i) {
    const data_node& r = o->references[i];
    if (r.name && (!animation || (r.animate && std::strcmp(r.animate, animation) == 0))) pick = &r;
  }
  if (!pick) pick = &o->references[0];
  const std::string name = name_or_empty(pick->name);
  if (out) *out = name;
  return static_cast<int>(name.size());
}

hmi_object* hmi_add_object(hmi_project* p, int32_t resource, int32_t window, int32_t object) {
  if (!p) return nullptr;
  hmi_window* win = nullptr;
  for (int32_t w = 0; p->windows && w < p->window_count && !win; ++w)
    if (p->windows[w].resource_id == resource && p->windows[w].window_id == window) win = &p->windows[w];
  if (!win) {
    win = append_record(&p->windows, &p->window_count);
    if (!win) return nullptr;
    win->resource_id = resource;
    win->window_id = window;
  }
  if (object == -1) return nullptr;
  for (int32_t o = 0; win->objects && o < win->object_count; ++o)
    if (win->objects[o].object_id == object) return &win->objects[o];
  hmi_object* added = append_record(&win->objects, &win->object_count);
  if (!added) return nullptr;
  added->resource_id = resource;
  added->window_id = window;
  added->object_id = object;
  return added;
}

void hmi_set_object_action(data_node* action, int32_t code, uint32_t access, const char* animation,
                           const char* argument, int32_t parameter, uint32_t class_word, const char* password) {
  if (!action) return;
  action->code = code;
  action->access = access;
  set_heap_text(&action->animate, animation);
  set_heap_text(&action->attributes, argument);
  action->parameter = parameter;
  action->flags = (action->flags & ~static_cast<uint32_t>(HMI_CLASS_MASK)) | (class_word & HMI_CLASS_MASK);
  set_heap_text(&action->password, password);
}

data_node* hmi_bind_variable(hmi_project* p, int32_t resource, int32_t window, int32_t object, data_node* action,
                             const char* name, const char* animation) {
  if (!p) return nullptr;
  if (action && !name) {
    hmi_object* o = XML_FindObject(p, resource, window, object);
    if (o && o->references && action >= o->references && action < o->references + o->reference_count) {
      free_node_texts(action);
      remove_record(&o->references, &o->reference_count, static_cast<int32_t>(action - o->references));
    }
    return nullptr;
  }
  if (!action && name) {
    hmi_object* o = XML_FindObject(p, resource, window, object);
    if (!o) o = hmi_add_object(p, resource, window, object);
    if (!o) return nullptr;
    action = append_record(&o->references, &o->reference_count);
    if (!action) return nullptr;
  }
  if (!action) return nullptr;
  set_heap_text(&action->name, name && std::strcmp(name, "dummy") != 0 ? name : nullptr);
  set_heap_text(&action->animate, animation);
  action->resource_id = resource;
  action->window_id = window;
  action->object_id = object;
  return action;
}

int hmi_variable_exists(hmi_project* p, const char* name) {
  if (!p || !name) return 0;
  for (int32_t m = 0; p->models && m < p->model_count; ++m)
    for (int32_t i = 0; p->models[m].nodes && i < p->models[m].node_count; ++i)
      if (name_matches(p->models[m].nodes[i].name, name)) return 1;
  return 0;
}

hmi_object* hmi_copy_object(const hmi_object* object) {
  if (!object) return nullptr;
  auto* copy = static_cast<hmi_object*>(qe_alloc(sizeof(hmi_object)));
  if (!copy) return nullptr;
  *copy = *object;
  copy->name = heap_text(object->name);
  copy->references = nullptr;
  copy->actions = nullptr;
  if (object->references && object->reference_count > 0) {
    const long size = static_cast<long>(sizeof(data_node)) * object->reference_count;
    copy->references = static_cast<data_node*>(qe_alloc(size));
    if (copy->references) {
      std::memcpy(static_cast<void*>(copy->references), object->references, static_cast<size_t>(size));
      for (int32_t i = 0; i < object->reference_count; ++i) copy_node_texts(&copy->references[i]);
    } else {
      copy->reference_count = 0;
    }
  }
  if (object->actions && object->action_count > 0) {
    const long size = static_cast<long>(sizeof(program_action)) * object->action_count;
    copy->actions = static_cast<program_action*>(qe_alloc(size));
    if (copy->actions) {
      std::memcpy(static_cast<void*>(copy->actions), object->actions, static_cast<size_t>(size));
      for (int32_t i = 0; i < object->action_count; ++i) copy_action_texts(&copy->actions[i]);
    } else {
      copy->action_count = 0;
    }
  }
  return copy;
}

void hmi_free_object_copy(hmi_object* saved) {
  if (!saved) return;
  if (saved->name) qe_free(saved->name);
  XML_FreeVariables(saved->references, saved->reference_count);
  XML_FreeActions(saved->actions, saved->action_count);
  qe_free(saved);
}

void hmi_restore_object(hmi_object* object, hmi_object* saved) {
  if (!object || !saved) return;
  if (object->name) qe_free(object->name);
  XML_FreeVariables(object->references, object->reference_count);
  XML_FreeActions(object->actions, object->action_count);
  *object = *saved;
  qe_free(saved);
}

void hmi_enable_model_menu() {
  hmi_project* p = hmi_editor().project;
  const bool models = p && p->model_count > 0;
  Quiet quiet;
  for (int entry : kModelMenuEntries) set_active(0, entry, models);
}

void hmi_copy_help_text(int tree, int object, int position) {
  HmiEditorState& s = hmi_editor();
  if (s.forms < 0) return;
  Quiet quiet;
  char** list = nullptr;
  int32_t* values = nullptr;
  int count = 0, pos = 0;
  const int back = qe_rs_name();
  qe__rs_change(s.forms);
  const int got = qe_get_para_objA(kHelpTextTree, kHelpTextObject, &list, &values, &count, &pos);
  qe__rs_change(back);
  if (got >= 0 && list && count > 0) qe_set_para_objA(tree, object, list, values, count, position);
  if (list) qe_free_list(list, count);
  if (values) qe_free(values);
  qe_set_pos(tree, object, position);
}

std::string hmi_type_description(const data_node& n) {
  static const char* const kTypes[] = {"signed integer (8 bit)",  "unsigned integer (8 bit)",
                                       "signed integer (16 bit)", "unsigned integer (16 bit)",
                                       "signed integer (32 bit)", "unsigned integer (32 bit)",
                                       "signed integer (64 bit)", "unsigned integer (64 bit)",
                                       "floating point single precision", "floating point double precision",
                                       "text string"};
  if (n.type >= 0 && n.type <= HMI_STRING) return kTypes[n.type];
  switch (n.type) {
    case HMI_KIND_SYSTEM: return "SYSTEM";
    case HMI_KIND_NODE: return "NODE";
    case HMI_KIND_MEMORY: return "MEMORY";
    case HMI_KIND_GROUP: return "GROUP";
    case HMI_KIND_ARRAY: {
      if (n.dimension <= 0) return "Array";
      char head[64];
      std::snprintf(head, sizeof head, "Array, %ld entries, ", static_cast<long>(n.dimension));
      // The element type follows the array record.
      const data_node* element = &n + 1;
      return head + ((element->flags & HMI_NODE_ELEMENT) ? hmi_type_description(*element) : std::string());
    }
    default: return "";
  }
}

void set_active(int tree, int object, bool on) { qe_set_handling(tree, object, 1, on ? 1 : 0); }
bool is_active(int tree, int object) {
  const int h = qe_get_handling(tree, object);
  return h != -1 && (h & 1);
}

}  // namespace qe::hmied
