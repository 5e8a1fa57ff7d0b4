// The in-memory HMI project: action words, finding and freeing its parts.
#include <bit>
#include <cstring>

#include "library/core/heap.h"
#include "library/hmi/hmi_internal.h"
#include "library/resources/resources.h"

namespace qe::hmi {

Runtime& runtime() {
  static Runtime state;
  return state;
}

MiddlewareEntries& middleware() {
  static MiddlewareEntries entries;
  return entries;
}

char* dup_text(const char* text, size_t n) {
  if (!text || n >= 0x7ffffff0u) return nullptr;
  char* p = static_cast<char*>(qe_alloc(static_cast<long>(n) + 1));
  if (p && n) std::memcpy(p, text, n);
  return p;
}

char* dup_text(const char* text) { return text ? dup_text(text, std::strlen(text)) : nullptr; }

bool grow(void** array, int32_t count, size_t element_size) {
  // Capacity is the power of two at or above the count: doubling keeps a long
  // list from being copied once per element.
  size_t have = count <= 0 ? 0 : std::bit_ceil(static_cast<size_t>(count));
  if (*array && static_cast<size_t>(count) < have) return true;
  size_t want = have ? have * 2 : 1;
  if (count < 0 || want > 0x7ffffff0u / element_size) return false;
  void* p = qe_realloc(*array, static_cast<long>(have * element_size), static_cast<long>(want * element_size));
  if (!p) return false;
  *array = p;
  return true;
}

void free_node_texts(data_node* n) {
  for (char* p : {n->name, n->animate, n->attributes, n->text_value, n->previous_text, n->password,
                  n->description, n->from})
    if (p) qe_free(p);
}

void copy_node_texts(data_node* n) {
  for (char** field : {&n->name, &n->animate, &n->attributes, &n->text_value, &n->previous_text, &n->password,
                       &n->description, &n->from})
    *field = dup_text(*field);
}

}  // namespace qe::hmi

namespace {

// Index = code; LINE_COLOR is run-time only and has no word in files.
constexpr const char* kActionWords[HMI_ACTION_COUNT] = {
    nullptr,         "TEXT",          "INPUT",         "BUTTON",         "GAUGE",
    "SLIDER",        "OPEN_WINDOW",   "CLOSE_WINDOW",  "CLOSE_WINDOWS_ABOVE", "COLOR",
    "FILL_COLOR",    nullptr,         "TEXT_COLOR",    "DISABLED",       "VISIBILITY",
    "EXIT",          "SELECT_LANGUAGE", "SHELL_COMMAND", "SET_VARIABLE", "INCREMENT_VARIABLE",
    "COPY_VARIABLE", "SAVE_VARIABLE", "SHOW_WINDOW",   "SHOW_MESSAGE"};

void free_text(char* p) {
  if (p) qe_free(p);
}


int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

extern "C" {

QE_API int hmi_action_code(const char* word) {
  if (!word) return 0;
  for (int i = 1; i < HMI_ACTION_COUNT; ++i)
    if (kActionWords[i] && std::strcmp(kActionWords[i], word) == 0) return i;
  return 0;
}

QE_API const char* hmi_action_word(int code) {
  return code > 0 && code < HMI_ACTION_COUNT ? kActionWords[code] : nullptr;
}

QE_API const char* HMI_GetActionArgument(const program_action* action, const char* name) {
  if (!action || !name || !action->arguments) return nullptr;
  size_t n = std::strlen(name);
  for (int32_t i = 0; i < action->argument_count; ++i) {
    const char* a = action->arguments[i];
    if (a && std::strncmp(a, name, n) == 0 && a[n] == '=') return a + n + 1;
  }
  return nullptr;
}

QE_API int32_t hmi_action_number(const program_action* action, const char* name) {
  const char* v = HMI_GetActionArgument(action, name);
  return v ? qe::hmi::number_text(v) : HMI_NO_NUMBER;
}

}  // extern "C"

int32_t qe::hmi::number_text(const char* v) {
  if (v[0] == '#') {
    const char* p = v + std::strlen(v);
    uint32_t result = 0;
    for (int shift = 0; shift < 32 && p > v + 1; shift += 4) {
      int d = hex_digit(*--p);
      if (d < 0) break;
      result |= static_cast<uint32_t>(d) << shift;
    }
    return static_cast<int32_t>(result);
  }
  // Decimal up to the first '%'; digits beyond int32 wrap rather than overflow.
  bool negative = *v == '-';
  if (*v == '-' || *v == '+') ++v;
  uint32_t result = 0;
  for (; *v >= '0' && *v <= '9'; ++v) result = result * 10 + static_cast<uint32_t>(*v - '0');
  return static_cast<int32_t>(negative ? 0u - result : result);
}

extern "C" {

QE_API hmi_object* XML_FindObject(hmi_project* project, int32_t resource_id, int32_t window_id, int32_t object_id) {
  if (!project || !project->windows) return nullptr;
  if (resource_id == -1) resource_id = qe_rs_name();
  for (int32_t w = 0; w < project->window_count; ++w) {
    hmi_window& win = project->windows[w];
    if (win.window_id != window_id || win.resource_id != resource_id || !win.objects) continue;
    for (int32_t o = 0; o < win.object_count; ++o)
      if (win.objects[o].object_id == object_id) return &win.objects[o];
  }
  return nullptr;
}

QE_API data_node* XML_FindVariable(hmi_project* project, int32_t resource_id, int32_t window_id, int32_t object_id,
                                   const char* animate) {
  hmi_object* o = XML_FindObject(project, resource_id, window_id, object_id);
  if (!o || !o->references) return nullptr;
  for (int32_t i = 0; i < o->reference_count; ++i) {
    data_node& n = o->references[i];
    if (animate ? (n.animate && std::strcmp(n.animate, animate) == 0) : !n.animate) return &n;
  }
  return nullptr;
}

QE_API data_node* XML_FindGeneratorVariable(data_node* generator, const char* suffix) {
  if (!generator || !suffix) return nullptr;
  size_t s = std::strlen(suffix);
  // The reader places a generator's sub-variables directly after it; the
  // caller's array holds them, and a name that is not a sub-variable of this
  // generator (no "<generator>." prefix) ends the search.
  const char* g = generator->name;
  size_t gn = g ? std::strlen(g) : 0;
  for (int i = 1; i <= 5; ++i) {
    data_node& n = generator[i];
    if (!n.name || (g && (std::strncmp(n.name, g, gn) != 0 || n.name[gn] != '.'))) return nullptr;
    size_t len = std::strlen(n.name);
    if (len >= s && std::strcmp(n.name + len - s, suffix) == 0) {
      // The class byte becomes Generator (bit 0x80 alone).
      n.flags = (n.flags & ~static_cast<uint32_t>(HMI_CLASS_MASK)) | HMI_CLASS_GENERATOR;
      return &n;
    }
  }
  return nullptr;
}

QE_API int XML_FreeAction(program_action* action) {
  if (!action) return 0;
  free_text(action->command);
  if (action->arguments) {
    for (int32_t i = 0; i < action->argument_count; ++i) free_text(action->arguments[i]);
    qe_free(action->arguments);
  }
  free_text(action->password);
  std::memset(action, 0, sizeof *action);
  return 0;
}

QE_API int XML_FreeActions(program_action* actions, int32_t count) {
  if (!actions) return 0;
  for (int32_t i = 0; i < count; ++i) XML_FreeAction(&actions[i]);
  return qe_free(actions);
}

QE_API int XML_FreeVariables(data_node* nodes, int32_t count) {
  if (!nodes) return 0;
  for (int32_t i = 0; i < count; ++i) qe::hmi::free_node_texts(&nodes[i]);
  return qe_free(nodes);
}

QE_API int XML_FreeObjects(hmi_object* objects, int32_t count) {
  if (!objects) return 0;
  for (int32_t i = 0; i < count; ++i) {
    hmi_object& o = objects[i];
    free_text(o.name);
    XML_FreeVariables(o.references, o.reference_count);
    XML_FreeActions(o.actions, o.action_count);
  }
  return qe_free(objects);
}

QE_API int XML_FreeWindowObjects(hmi_window* windows, int32_t count) {
  if (!windows) return 0;
  for (int32_t i = 0; i < count; ++i) {
    hmi_window& w = windows[i];
    free_text(w.name);
    XML_FreeActions(w.initial, w.initial_count);
    XML_FreeActions(w.loop, w.loop_count);
    XML_FreeActions(w.final, w.final_count);
    XML_FreeObjects(w.objects, w.object_count);
  }
  return qe_free(windows);
}

QE_API int XML_FreeModelObjects(hmi_model* models, int32_t count) {
  if (!models) return 0;
  for (int32_t i = 0; i < count; ++i) {
    hmi_model& m = models[i];
    free_text(m.class_name);
    free_text(m.name);
    free_text(m.address);
    XML_FreeVariables(m.nodes, m.node_count);
  }
  return qe_free(models);
}

QE_API void XML_FreeStruct(hmi_project* p) {
  if (!p) return;
  free_text(p->file_name);
  free_text(p->project_name);
  qe::hmi::drop_name_index(p);
  if (p->names) qe_free(p->names);
  if (p->task) {
    if (p->task->name) qe_free(p->task->name);
    free_text(p->task->icon_name);
    qe_free(p->task);
  }
  XML_FreeActions(p->initial, p->initial_count);
  XML_FreeActions(p->loop, p->loop_count);
  XML_FreeActions(p->final, p->final_count);
  XML_FreeWindowObjects(p->windows, p->window_count);
  XML_FreeModelObjects(p->models, p->model_count);
  XML_FreeVariables(p->nodes, p->node_count);
  qe_free(p);
}

}  // extern "C"
