// Window variables: the object actions of an open window bound for display
// (their variable's properties, the driven object's range and a first value),
// the follower links between variables of one name, and the refresh pass that
// reads them again and hands changes to the display.
#include <vector>
#include <utility>
#include <cstring>
#include <string>

#include "library/core/heap.h"
#include "library/hmi/hmi_internal.h"
#include "library/objects/texts.h"
#include "library/objects/choices.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"
#include "library/trace/trace.h"
#include "library/transport/transport.h"
#include "library/vectors/graphic.h"

namespace qe::hmi {

namespace {

enum ObjectType : int32_t {
  kText = 1, kButtonText = 2, kEditText = 3, kPopupBox = 7, kSelectionBox = 8, kIconButton = 10,
  kGraphicBox = 21, kHLine = 23, kVLine = 25, kSliderBox = 26, kSpinControl = 36,
};

constexpr uint32_t kAccessReadWrite = HMI_ACCESS_READ | HMI_ACCESS_WRITE;
constexpr int32_t kTextRoom = 10000;  // texts read from a variable: 9999 characters

// Words of an animation entry. Of its two value ranges (first, last, current)
// the first is what the element shows, the second what the user sets.
constexpr int kWordElement = 2, kWordFlags = 3, kWordOutput = 4, kWordInput = 7;
constexpr int32_t kEntryCyclic = 0x10, kEntryInput = 0x200, kEntryPress = 0x400, kEntryText = 0x8000;

int32_t code_of(const data_node* r) { return r->code & HMI_CODE_MASK; }
uint32_t klass(const data_node* r) { return r->flags & HMI_CLASS_MASK; }

bool takes_description(int32_t code) {
  switch (code) {
    case HMI_TEXT: case HMI_BUTTON: case HMI_GAUGE: case HMI_SLIDER: case HMI_COLOR: case HMI_FILL_COLOR:
    case HMI_LINE_COLOR: case HMI_TEXT_COLOR: case HMI_DISABLED: case HMI_VISIBILITY: case HMI_SET_VARIABLE:
    case HMI_INCREMENT_VARIABLE:
      return true;
    default:
      return false;
  }
}

bool writes_back(int32_t code) {
  switch (code) {
    case HMI_INPUT: case HMI_BUTTON: case HMI_GAUGE: case HMI_SLIDER: case HMI_OPEN_WINDOW: case HMI_CLOSE_WINDOW:
    case HMI_CLOSE_WINDOWS_ABOVE: case HMI_EXIT: case HMI_SELECT_LANGUAGE:
      return true;
    default:
      return false;
  }
}

bool sets_variables(int32_t code) {
  return code == HMI_SET_VARIABLE || code == HMI_INCREMENT_VARIABLE || code == HMI_COPY_VARIABLE ||
         code == HMI_SAVE_VARIABLE;
}

bool is_system(const data_node* r) {
  return klass(r) == HMI_CLASS_SYSTEM || (r->name && !std::strncmp(r->name, "System.", 7));
}

bool is_generator_value(const data_node* r) {
  if (klass(r) != HMI_CLASS_GENERATOR || !r->name) return false;
  const char* dot = std::strrchr(r->name, '.');
  return dot && !std::strcmp(dot + 1, "Value");
}

void set_text(char** field, const char* text) {
  if (*field) qe_free(*field);
  *field = dup_text(text);
}

// Range and state from a graphic box's animation entries; false without any.
bool gbox_properties(data_node* a) {
  int count = 0;
  qe_animate_entry* list = qe_animate_entries_get(a->window_id, a->object_id, 1, &count);
  if (!list || count <= 0) return false;
  if (!a->animate) {
    const char* name = nullptr;
    for (int i = 0; i < count && !name; ++i)
      if ((list[i].words[kWordFlags] & kEntryInput) && list[i].name) name = list[i].name;
    for (int i = 0; i < count && !name; ++i)
      if (list[i].name && list[i].name[0]) name = list[i].name;
    if (name) a->animate = dup_text(name);
  }
  for (int i = 0; a->animate && i < count; ++i) {
    const qe_animate_entry& e = list[i];
    if (!e.name || std::strcmp(e.name, a->animate)) continue;
    const int32_t flags = e.words[kWordFlags];
    a->display_option = static_cast<uint32_t>(e.words[kWordElement]);
    if (flags & kEntryInput) {
      a->amin = e.words[kWordInput], a->amax = e.words[kWordInput + 1], a->display_state = e.words[kWordInput + 2];
      a->flags = (a->flags & ~static_cast<uint32_t>(HMI_VAR_WHILE_PRESSED)) | HMI_VAR_WRITE_BACK |
                 (flags & kEntryPress ? HMI_VAR_WHILE_PRESSED : 0);
      a->access = kAccessReadWrite;
    } else {
      a->amin = e.words[kWordOutput], a->amax = e.words[kWordOutput + 1], a->display_state = e.words[kWordOutput + 2];
      a->access = HMI_ACCESS_READ;
      a->flags &= ~static_cast<uint32_t>(HMI_VAR_WRITE_BACK | HMI_VAR_WHILE_PRESSED | HMI_VAR_CYCLIC);
      if (flags & kEntryCyclic) a->flags |= HMI_VAR_CYCLIC;
    }
    if ((flags & kEntryText) && !a->attributes)
      a->attributes = dup_text(a->type == HMI_FLOAT || a->type == HMI_DOUBLE ? "$(f.x)" : "$(x)");
  }
  qe_animate_entries_free(list, count);
  return true;
}

// Reads the variable's current value into the record: texts into the text value.
void read_current(data_node* r) {
  if (r->type == HMI_STRING) {
    std::string text(kTextRoom, '\0');
    int32_t n = 0;
    if (HMI_VariableGetBinaryValue(r, text.data(), kTextRoom, &n) == 0 &&
        (!r->text_value || std::strcmp(r->text_value, text.c_str())))
      set_text(&r->text_value, text.c_str());
  } else {
    hmi_value v{};
    if (hmi_variable_get_value(r, &v) == 0) r->value = v;
  }
}

hmi_window* project_window(const hmi_window_entry* entry) {
  hmi_project* p = runtime().current_project;
  for (int32_t i = 0; p && p->windows && i < p->window_count; ++i) {
    hmi_window& w = p->windows[i];
    if (w.window_id == entry->window_id && (w.resource_id == entry->resource_id || w.resource_id == -1)) return &w;
  }
  return nullptr;
}

// The unit text of a Unit variable's node for a selector.
std::string unit_text(const data_node* r, int selector) {
  data_node* node = HMI_FindVariableInModelDescription(runtime().current_project, r->name);
  const char* attributes = node ? node->attributes : nullptr;
  const char* at = attributes ? std::strstr(attributes, selector ? "unit2=" : "unit1=") : nullptr;
  char text[256] = {};
  if (at) XML_ReadTagEntry(at + 6, text, sizeof text);
  return text;
}

void refresh_variable(data_node* vars, int32_t count, int32_t i) {
  data_node* r = &vars[i];
  if (r->type == HMI_STRING) {
    std::string text(kTextRoom, '\0');
    int32_t n = 0;
    if (HMI_VariableGetBinaryValue(r, text.data(), kTextRoom, &n) != 0) return;
    const char* t = text.c_str();
    if ((r->text_value && !std::strcmp(r->text_value, t)) || (r->previous_text && !std::strcmp(r->previous_text, t)))
      return;
    set_text(&r->text_value, t);
    r->display_state = HMI_STATE_INVALID;
    hmi_show_value(r, nullptr);
    return;
  }
  if (code_of(r) == HMI_TEXT && klass(r) == HMI_CLASS_UNIT && r->handle != 0) {
    hmi_value v{};
    if (hmi_variable_get_value(r, &v) != 0) return;
    const std::string unit = unit_text(r, v.u8);
    // A selector written through this record has already been stored: the
    // unit text shown decides too.
    if (v.u8 == r->value.u8 && r->display_state != HMI_STATE_INVALID && r->previous_text &&
        unit == r->previous_text)
      return;
    set_text(&r->text_value, unit.c_str());
    r->display_state = HMI_STATE_INVALID;
    hmi_show_value(r, &v);
    r->value = v;
    return;
  }
  if ((r->flags & HMI_VAR_FOLLOWER) || !r->name) return;
  hmi_value v{};
  if (hmi_variable_get_value(r, &v) != 0) return;
  if (r->display_state != HMI_STATE_INVALID && !hmi_value_changed(r, &v)) return;
  qe_write_protoA("HMI_VariableChanged(\"%s\") value=%s", r->name, HMI_GetVariableValueString(r));
  hmi_variable_changed(r, &v);
  for (int32_t j = i + 1; j < count; ++j)
    if ((vars[j].flags & HMI_VAR_FOLLOWER) && vars[j].leader == static_cast<uint32_t>(i)) hmi_variable_changed(&vars[j], &v);
}

}  // namespace

}  // namespace qe::hmi

using namespace qe::hmi;

extern "C" {

QE_API int HMI_RetrieveGUIProperties(data_node* a) {
  if (!a) return 0;
  qe_write_protoA("\fHMI_RetrieveGUIProperties(rsc=%d, tree=%d, id=%d)", a->resource_id, a->window_id, a->object_id);
  const int previous = qe_rs_name();
  const bool switched = a->resource_id != -1 && a->resource_id != previous;
  if (switched) qe__rs_change(a->resource_id);
  const int32_t code = code_of(a);
  int result = 0;
  qe::Object desc{};
  if (takes_description(code) && qe_get_obj_desc(a->window_id, a->object_id, &desc) == 1) {
    a->object_type = desc.typ;
    switch (desc.typ) {
      case kButtonText: case kIconButton:
        if (code == HMI_BUTTON && (desc.attr & 0x100) && !(desc.handle & 0x41100))
          qe_set_handling(a->window_id, a->object_id, 0x40000, 1);
        a->amin = a->amax = 0;
        [[fallthrough]];
      case kText: case kEditText:
        if (a->animate) a->amax = std::strstr(a->animate, "COLOR") ? 100 : 1;
        result = 1;
        break;
      case kPopupBox: case kSelectionBox: case kSliderBox:
        a->amin = 0;
        a->amax = qe_get_length(a->window_id, a->object_id) - 1;
        a->display_state = qe_get_pos(a->window_id, a->object_id);
        result = 1;
        break;
      case kGraphicBox:
        result = gbox_properties(a) ? 1 : 0;
        break;
      case kHLine: case kVLine:
        a->amin = 0, a->amax = 100;
        a->display_state = (a->parameter >> 8) & 0xff;
        result = 1;
        break;
      case kSpinControl: {
        int32_t n = 0, position = 0;
        char text[1000];
        if (qe_get_spin_controlA(a->window_id, a->object_id, &n, &position, text) != -1) {
          a->amax = n - 1;
          a->display_state = position;
          result = 1;
        }
        break;
      }
      default:
        break;
    }
    if (code == HMI_DISABLED) {
      a->amax = 1;
      a->display_state = (desc.handle & 1) ? 0 : 1;
      a->flags &= ~static_cast<uint32_t>(HMI_VAR_WRITE_BACK);
      a->access &= ~static_cast<uint32_t>(HMI_ACCESS_WRITE);
      if (switched && previous >= 0) qe__rs_change(previous);
      qe_write_protoA("\x9dreturn=%d", result);
      return result;
    }
  }
  // Write-back: which actions take the user's input back into the variable.
  if ((code == HMI_TEXT && a->object_type == kEditText) || (writes_back(code) && a->object_type != kGraphicBox)) {
    a->flags |= HMI_VAR_WRITE_BACK;
    a->access = kAccessReadWrite;
  } else if (code == HMI_SET_VARIABLE) {
    a->flags &= ~static_cast<uint32_t>(HMI_VAR_WRITE_BACK);
    a->access = HMI_ACCESS_WRITE;
  } else if (code == HMI_INCREMENT_VARIABLE) {
    a->flags |= HMI_VAR_WRITE_BACK;
    a->access = HMI_ACCESS_WRITE;
  } else if (!(writes_back(code) && a->object_type == kGraphicBox)) {
    // A graphic box keeps what its input element gave it.
    a->flags &= ~static_cast<uint32_t>(HMI_VAR_WRITE_BACK);
    a->access &= ~static_cast<uint32_t>(HMI_ACCESS_WRITE);
  }
  if (switched && previous >= 0) qe__rs_change(previous);
  qe_write_protoA("\x9dreturn=%d", result);
  return result;
}

QE_API void hmi_mark_followers(data_node* vars, int32_t n) {
  for (int32_t i = 0; vars && i + 1 < n; ++i) {
    const data_node& leader = vars[i];
    if ((leader.flags & HMI_VAR_FOLLOWER) || klass(&leader) == HMI_CLASS_UNIT || klass(&leader) == HMI_CLASS_GENERATOR ||
        !leader.name || !(leader.access & HMI_ACCESS_READ))
      continue;
    for (int32_t j = i + 1; j < n; ++j) {
      data_node& f = vars[j];
      if (!f.name || (f.flags & HMI_VAR_FOLLOWER) || std::strcmp(f.name, leader.name)) continue;
      f.flags |= HMI_VAR_FOLLOWER;
      f.leader = static_cast<uint32_t>(i);
    }
  }
}

QE_API void HMI_InitWindowVariables(hmi_window_entry* entry) {
  qe_write_protoA("\fHMI_InitWindowVariables()");
  if (!entry) return;
  hmi_window* w = entry->variable_count > 0 ? nullptr : project_window(entry);
  int count = 0;
  void* objects = w ? qe_get_obj_desc_in(entry->window_id, &count) : nullptr;
  // A window whose tree the server does not have binds nothing.
  if (w && objects) {
    entry->project_window = w;
    if (entry->objects) qe_free(entry->objects);
    entry->objects = objects;
    entry->object_count = count;
    int64_t total = 0;
    for (int32_t o = 0; w->objects && o < w->object_count; ++o) total += w->objects[o].reference_count;
    auto* vars = total > 0 && total < 0x7ffffff0 / static_cast<int64_t>(sizeof(data_node))
                     ? static_cast<data_node*>(qe_alloc(static_cast<long>(total * static_cast<int64_t>(sizeof(data_node)))))
                     : nullptr;
    int32_t n = 0;
    Runtime& rt = runtime();
    for (int32_t o = 0; vars && o < w->object_count; ++o) {
      hmi_object& object = w->objects[o];
      qe_write_protoA("\fHMI_RetrieveObjectProperties(%d,%d)", object.window_id, object.object_id);
      for (int32_t k = 0; object.references && k < object.reference_count; ++k) {
        data_node* a = &object.references[k];
        if (code_of(a) == HMI_INPUT) continue;
        if (a->previous_text) qe_free(a->previous_text);
        a->previous_text = nullptr;
        if (a->name) {
          if (a->handle == 0) {
            HMI_RetrieveProperties(rt.current_project, a);
            if (a->object_type == -1 || a->object_type == 0) HMI_RetrieveGUIProperties(a);
          }
          read_current(a);
        } else {
          HMI_RetrieveGUIProperties(a);
        }
        data_node* v = &vars[n++];
        *v = *a;
        copy_node_texts(v);
        if (v->name && (v->handle != 0 || is_generator_value(v) || is_system(v)) && !sets_variables(code_of(v))) {
          v->display_state = HMI_STATE_INVALID;
          const int32_t handled = rt.handled_object;
          rt.handled_object = -1;
          HMI_AddToDisplayList(v);
          rt.handled_object = handled;
        }
      }
      qe_write_protoA("\x9dRetrieveObjectProperties() done");
    }
    entry->variables = vars;
    entry->variable_count = n;
    hmi_mark_followers(vars, n);
  } else if (objects) {
    qe_free(objects);
  }
  HMI_DisplayVariables();
  qe_write_protoA("\x9dHMI_InitWindowVariables() done");
}

QE_API int hmi_value_changed(const data_node* r, const void* value8) {
  if (!r || !value8) return 0;
  const int32_t t = r->type;
  if (t < HMI_SINT8 || t > HMI_DOUBLE) return 0;
  hmi_value v;
  std::memcpy(&v, value8, 8);
  if (r->flags & HMI_VAR_CYCLIC) {
    bool wide;
    if (t == HMI_FLOAT || t == HMI_DOUBLE) {
      wide = compare_values(t, r->min, r->max) != 0;
    } else {
      hmi_value next = value_from_double(t, value_to_double(t, r->min) + 1);
      wide = compare_values(t, next, r->max) < 0 && compare_values(t, r->min, next) < 0;
    }
    auto at_bound = [&](const hmi_value& x) {
      return compare_values(t, x, r->min) == 0 || compare_values(t, x, r->max) == 0;
    };
    // Across the wrap of a cyclic display is no change.
    if (wide && at_bound(v) && at_bound(r->value)) return 0;
  }
  return compare_values(t, v, r->value);
}

QE_API void hmi_refresh_pass(void) {
  Runtime& rt = runtime();
  hmi_project* p = rt.current_project;
  if (p && p->loop && p->loop_count > 0) {
    int32_t window = -1;
    run_program_actions(p->loop_count, p->loop, &window);
  }
  int32_t count = 0;
  hmi_window_entry* stack = hmi_window_stack(&count);
  hmi_window_entry* top = nullptr;
  for (int32_t i = count - 1; i >= 0 && !top; --i)
    if (stack[i].variable_count > 0 && stack[i].variables) top = &stack[i];
  if (top) {
    for (int32_t i = 0; i < top->variable_count; ++i) {
      if (top->variables[i].access & HMI_ACCESS_READ) refresh_variable(top->variables, top->variable_count, i);
      HMI_DisplayVariables();
    }
  }
  qe_flush();
}

}  // extern "C"
