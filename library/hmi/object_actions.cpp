// Object actions: what an object of an open HMI window does when it gives an
// event: window operations, programs, setting, stepping and copying
// variables, and the object's new state written back into its variable.
#include <vector>
#include <utility>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "library/events/events.h"
#include "library/hmi/hmi_internal.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"
#include "library/trace/trace.h"

namespace qe::hmi {

namespace {

constexpr uint32_t kIndexed = 0x80000000u;
constexpr uint32_t kKeepPressed = 0x400;
constexpr int32_t kMirror = 0x20000;
constexpr int32_t kCommandRoom = 2000;

enum : int32_t {
  kButtonText = 2, kEditText = 3, kSwitch = 5, kListBox = 6, kPopupBox = 7, kSelectionBox = 8, kCancelBox = 9,
  kIconButton = 10, kOkBox = 14, kContinueBox = 17, kYesBox = 18, kNoBox = 19, kGraphicBox = 21, kSwitchBox = 22,
  kSliderBox = 26, kComboBox = 34, kRegister = 35, kSpinControl = 36,
};

bool switch_type(int32_t t) {
  switch (t) {
    case kButtonText: case kSwitch: case kCancelBox: case kIconButton: case kOkBox: case kContinueBox:
    case kYesBox: case kNoBox: case kSwitchBox:
      return true;
    default:
      return false;
  }
}

bool position_type(int32_t t) {
  return t == kListBox || t == kPopupBox || t == kSelectionBox || t == kComboBox || t == kRegister;
}

const char* action_name(const data_node& a) {
  static char unknown[40];
  const int32_t code = a.code & HMI_CODE_MASK;
  if (code >= HMI_TEXT && code < HMI_ACTION_COUNT) {
    if (const char* w = hmi_action_word(code)) return w;
    if (code == HMI_LINE_COLOR) return "LINE_COLOR";
  }
  if (a.flags & HMI_VAR_WRITE_BACK) return "USER_EVENT";
  std::snprintf(unknown, sizeof unknown, "UNKNOWN(%ld)", static_cast<long>(code));
  return unknown;
}

const char* name_of(const data_node& a) { return a.name ? a.name : ""; }

bool is_float(int32_t type) { return type == HMI_FLOAT || type == HMI_DOUBLE; }

// Integers of every width in 64 bits (unsigned ones below 2^63).
int64_t as_int(int32_t type, const hmi_value& v) {
  switch (type) {
    case HMI_SINT8: return v.s8;
    case HMI_UINT8: return v.u8;
    case HMI_SINT16: return v.s16;
    case HMI_UINT16: return v.u16;
    case HMI_SINT32: return v.s32;
    case HMI_UINT32: return v.u32;
    case HMI_SINT64: return v.s64;
    case HMI_UINT64: return static_cast<int64_t>(v.u64);
    default: return 0;
  }
}

hmi_value from_int(int32_t type, int64_t n) {
  hmi_value v{};
  switch (type) {
    case HMI_SINT8: case HMI_UINT8: v.u8 = static_cast<uint8_t>(n); break;
    case HMI_SINT16: case HMI_UINT16: v.u16 = static_cast<uint16_t>(n); break;
    case HMI_SINT32: case HMI_UINT32: v.u32 = static_cast<uint32_t>(n); break;
    default: v.s64 = n; break;
  }
  return v;
}

hmi_value from_double(int32_t type, double d) {
  hmi_value v{};
  if (type == HMI_FLOAT) v.f = static_cast<float>(d);
  else v.d = d;
  return v;
}

bool opened(data_node* r) { return r->handle != 0 || HMI_VariableOpen(r) == 0; }

// The increment of increment="...": a variable's value or a number; spaces
// and leading minus signs before it.
bool increment_of(const char* text, double* out) {
  const char* at = text ? std::strstr(text, "increment=\"") : nullptr;
  if (!at) return false;
  const char* p = at + 11;
  bool negative = false;
  while (*p == ' ' || *p == '-') {
    if (*p == '-') negative = !negative;
    ++p;
  }
  const char* end = std::strchr(p, '"');
  std::string word(p, end ? static_cast<size_t>(end - p) : std::strlen(p));
  double n = 0;
  if (data_node* v = word.empty() ? nullptr : hmi_lookup_variable(word.c_str())) {
    hmi_value value{};
    if (opened(v) && hmi_variable_get_value(v, &value) == 0) n = value_to_double(v->type, value);
  } else {
    n = std::atof(word.c_str());
  }
  *out = negative ? -n : n;
  return true;
}

void increment(data_node& a, data_node* r) {
  double step = 0;
  if (!increment_of(a.attributes, &step)) return;
  qe_write_protoA("Action: \"%s\", variable=\"%s\", increment=\"%g\"", action_name(a), name_of(a), step);
  const int32_t t = r->type;
  const bool cyclic = (a.flags & HMI_NODE_CYCLIC) != 0;
  hmi_value v{};
  if (is_float(t)) {
    const double value = value_to_double(t, r->value), lo = value_to_double(t, r->min),
                 hi = value_to_double(t, r->max);
    double next = value + step;
    if (lo != hi) {
      if (step < 0 && value <= lo) next = cyclic ? hi : value;
      else if (step > 0 && value >= hi) next = cyclic ? lo : value;
      next = std::fmin(std::fmax(next, lo), hi);
    }
    v = from_double(t, next);
  } else {
    const int64_t value = as_int(t, r->value), lo = as_int(t, r->min), hi = as_int(t, r->max);
    const int64_t n = static_cast<int64_t>(step);
    int64_t next = value + n;
    if (lo != hi) {
      if (step < 0 && value <= lo) next = cyclic ? hi : value;
      else if (step > 0 && value >= hi) next = cyclic ? lo : value;
      next = next < lo ? lo : next > hi ? hi : next;
    }
    v = from_int(t, next);
  }
  r->display_state = kStateInvalid;
  HMI_SetVariableDataValue(r, &v);
}

std::string window_id_macro(const std::string& text) {
  if (text != "$(CURRENTWINDOWID)") return text;
  int32_t n = 0;
  hmi_window_entry* s = hmi_window_stack(&n);
  return std::to_string(n > 0 ? static_cast<long>(s[n - 1].window_id) : -1L);
}

void set_variable(data_node& a, const Qe_event& ev) {
  if (!a.attributes || !a.name) return;
  data_node* r = hmi_lookup_variable(a.name);
  if (!r) return;
  const int32_t t = a.object_type;
  const int32_t state = t == kButtonText || t == kSwitch || t == kIconButton || t == kSwitchBox
                            ? qe_get_state(a.window_id, a.object_id)
                            : ev.source_pos;
  char text[kCommandRoom];
  if (!HMI_GetActionFromTextCtrl(a.attributes, state ? "on=" : "off=", text)) return;
  const std::string value = window_id_macro(text);
  if (is_float(r->type)) HMI_SetVariableFloat(r, std::atof(value.c_str()));
  else if (r->type == HMI_STRING) HMI_SetVariableString(r, value.c_str());
  else HMI_SetVariableLong(r, static_cast<int32_t>(std::atol(value.c_str())));
  if (a.display_state != kStateShown) r->display_state = kStateInvalid;
}

// The window variable bound to an object of a window, or null.
data_node* window_variable(int32_t window_id, int32_t object_id) {
  hmi_window_entry* e = hmi_find_window(window_id);
  for (int32_t i = 0; e && e->variables && i < e->variable_count; ++i)
    if (e->variables[i].object_id == object_id) return &e->variables[i];
  return nullptr;
}

void write_position(data_node& a, int32_t position) {
  const int64_t d = static_cast<int64_t>(a.amax) - a.amin;
  if (d == 0) {
    HMI_SetVariableLong(&a, position);
    return;
  }
  if (!opened(&a)) return;
  const int32_t t = a.type;
  hmi_value v{};
  if (is_float(t)) {
    const double lo = value_to_double(t, a.min), hi = value_to_double(t, a.max);
    v = from_double(t, lo == hi ? position : lo + (hi - lo) * (position - a.amin) / static_cast<double>(d));
  } else {
    const int64_t lo = as_int(t, a.min), hi = as_int(t, a.max);
    v = from_int(t, lo == hi ? position : lo + (hi - lo) * (position - a.amin) / d);
  }
  HMI_VariablePutValue(&a, &v);
  hmi_drop_display_entries(a.resource_id, a.window_id, a.object_id);
}

void write_back(data_node& a, const Qe_event& ev) {
  Runtime& rt = runtime();
  if (!(a.flags & HMI_VAR_WRITE_BACK) || rt.handled_object == -1) return;
  const int32_t t = a.object_type;
  if (t == kEditText) {
    char text[kCommandRoom] = {};
    qe_get_textA(a.window_id, a.object_id, text, -1);
    if (a.type == HMI_STRING) {
      HMI_SetVariableString(&a, text);
    } else {
      if (!opened(&a)) return;
      HMI_SetVariableFromString(&a, text);
      if ((a.flags & HMI_CLASS_MASK) == HMI_CLASS_GUI) hmi_gui_set_value(a.name, &a.value);
      else HMI_VariablePutValue(&a, &a.value);
    }
    a.display_state = kStateInvalid;
    hmi_show_value(&a, &a.value);
  } else if (switch_type(t)) {
    Object desc{};
    if (qe_get_obj_desc(a.window_id, a.object_id, &desc) != 1) return;
    if (desc.stat) {
      HMI_SetVariableLong(&a, 1);
      if (!(desc.attr & 0x800)) return;
      // A radio group: the other switches of the group are off.
      hmi_window_entry* e = hmi_find_window(a.window_id);
      const auto* objects = e ? static_cast<const Object*>(e->objects) : nullptr;
      for (int32_t i = 0; objects && i < e->object_count; ++i) {
        const Object& o = objects[i];
        if (o.name == a.object_id || !switch_type(o.typ) || !(o.attr & 0x800) || o.group != desc.group) continue;
        if (data_node* other = window_variable(a.window_id, o.name)) HMI_SetVariableLong(other, 0);
      }
    } else {
      HMI_SetVariableLong(&a, 0);
      if (!(desc.handle & 0x1000)) qe_set_switch(a.window_id, a.object_id, 0);
    }
  } else if (t == kPopupBox || t == kSelectionBox || t == kSliderBox || t == kSpinControl) {
    write_position(a, ev.source_pos);
  } else if (t == kGraphicBox && static_cast<int32_t>(a.display_option) != -1 &&
             ev.dest_name == static_cast<int32_t>(a.display_option)) {
    if (a.object_id == rt.handled_object) rt.action_target = &a;
    write_position(a, ev.source_pos);
  }
}

// A switch-type object acts on release.
bool released(const data_node& a) { return !switch_type(a.object_type) || qe_get_switch(a.window_id, a.object_id) == 0; }

}  // namespace

}  // namespace qe::hmi

using namespace qe::hmi;

extern "C" {

QE_API int HMI_GetActionFromTextCtrl(const char* text, const char* key, char* out) {
  if (!out) return 0;
  out[0] = 0;
  const char* at = text && key ? std::strstr(text, key) : nullptr;
  const char* open = at ? std::strchr(at + std::strlen(key), '"') : nullptr;
  if (!open) return 0;
  ++open;
  const char* close = std::strchr(open, '"');
  size_t n = close ? static_cast<size_t>(close - open) : std::strlen(open);
  n = std::min<size_t>(n, kCommandRoom - 1);
  std::memcpy(out, open, n);
  out[n] = 0;
  return static_cast<int>(n);
}

QE_API int XML_do_VariableAction(data_node* actions, int32_t count) {
  qe_write_protoA("\fXML_do_VariableAction()");
  Runtime& rt = runtime();
  Qe_event ev{};
  qe_get_event_info(&ev);
  bool remembered = false;
  int32_t run = 0;
  for (int32_t i = 0; actions && i < count; ++i) {
    data_node& a = actions[i];
    if (a.object_id != ev.object || a.window_id != ev.tree) continue;
    if (a.object_type == -1) {
      qe::Object desc{};
      if (qe_get_obj_desc(a.window_id, a.object_id, &desc) == 1) a.object_type = desc.typ;
    }
    if (static_cast<uint32_t>(a.code) & kIndexed) {
      const int32_t n = static_cast<int32_t>((static_cast<uint32_t>(a.code) & ~kIndexed) >> 8);
      int32_t position = n;
      if (position_type(a.object_type)) position = qe_get_pos(a.window_id, a.object_id);
      else if (switch_type(a.object_type)) position = qe_get_switch(a.window_id, a.object_id);
      if (position != n) continue;
    }
    // Asked only of an action that would run: the dialog is no question for another object.
    if (!hmi_check_action_password(&a)) {
      qe_write_protoA("Action (\"%s\",\"%s\") is discarded, wrong password", action_name(a), name_of(a));
      break;
    }
    if (rt.handled_object != -1 && !a.name &&
        ((a.object_type == kGraphicBox && ev.source_pos == 1 && !(a.flags & kKeepPressed)) ||
         (switch_type(a.object_type) && qe_get_switch(a.window_id, a.object_id) == 1))) {
      qe_write_protoA("Action (\"%s\",\"%s\") is discarded, button still pressed", action_name(a), name_of(a));
      continue;
    }
    const int32_t code = a.code & HMI_CODE_MASK;
    if (code != HMI_INCREMENT_VARIABLE)
      qe_write_protoA("Action: \"%s\", variable=\"%s\", value=\"%s\"", action_name(a), name_of(a),
                      HMI_GetVariableValueString(&a));
    ++run;
    switch (code) {
      case HMI_INPUT:
        hmi_input_dialog(&a);
        break;
      case HMI_OPEN_WINDOW:
        if (released(a)) {
          if (a.resource_id != -1 && a.resource_id != qe_rs_name()) hmi_select_project_resource(a.resource_id);
          HMI_OpenWindow(a.parameter, kMirror);
        }
        break;
      case HMI_CLOSE_WINDOW:
        if (released(a)) HMI_CloseWindow(a.parameter, kMirror);
        break;
      case HMI_CLOSE_WINDOWS_ABOVE:
        if (released(a)) HMI_CloseWindowsAbove(a.parameter, kMirror);
        break;
      case HMI_EXIT:
        rt.exit_flag = 1;
        break;
      case HMI_SELECT_LANGUAGE:
        HMI_SelectLanguage(a.resource_id, a.window_id, a.object_id);
        break;
      case HMI_SHELL_COMMAND:
        if (a.attributes) {
          char call[kCommandRoom];
          data_node text = a;
          text.attributes = a.attributes;
          format_value_text(&text, nullptr, call, sizeof call);
          hmi_shell_command(call, a.parameter);
        }
        break;
      case HMI_SET_VARIABLE:
        set_variable(a, ev);
        break;
      case HMI_INCREMENT_VARIABLE:
        if (rt.handled_object != -1 && a.name && !(a.object_type == kGraphicBox && ev.source_pos != 0))
          if (data_node* r = hmi_lookup_variable(a.name)) increment(a, r);
        break;
      case HMI_COPY_VARIABLE: {
        char from[kCommandRoom], to[kCommandRoom];
        const bool f = HMI_GetActionFromTextCtrl(a.attributes, "from=", from) > 0;
        const bool t = HMI_GetActionFromTextCtrl(a.attributes, "to=", to) > 0;
        hmi_copy_variable(f ? hmi_lookup_variable(from) : nullptr, t ? hmi_lookup_variable(to) : nullptr);
        break;
      }
      case HMI_SAVE_VARIABLE:
        if (data_node* r = a.name ? hmi_lookup_variable(a.name) : nullptr) remembered |= remember_variable(r) != 0;
        break;
      default:
        write_back(a, ev);
        break;
    }
  }
  if (remembered && rt.config_project && rt.config_project->file_name)
    XML_WriteFileA(rt.config_project, rt.config_project->file_name);
  qe_write_protoA("\x9dXML_do_VariableAction() done");
  return run;
}

}  // extern "C"
