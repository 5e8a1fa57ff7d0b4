// The runtime's own dialogs in its resource QeHMI: the password that guards an
// action and the input of a variable's value, with and without limits.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "library/core/heap.h"
#include "library/events/events.h"
#include "library/hmi/hmi_internal.h"
#include "library/objects/colors.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"

namespace qe::hmi {

OwnResource::OwnResource()
    : resource_(qe_rs_name()), project_(runtime().current_project), locals_(local_table()),
      generators_(generator_table()), reading_(error_context()) {
  int32_t rsc = hmi_project_resource_by_name(kOwnResourceName);
  if (rsc >= 0) {
    ok_ = hmi_select_project_resource(rsc) == rsc;
    return;
  }
  // Loading ends the process when the installation lacks it.
  HMI_LoadResource(kOwnResourceName, nullptr, 1 | 0x10, &rsc, nullptr);
  ok_ = rsc >= 0 && qe_rs_name() == rsc;
}

OwnResource::~OwnResource() { restore(); }

void OwnResource::restore() {
  if (restored_) return;
  restored_ = true;
  if (resource_ >= 0) qe__rs_change(resource_);
  runtime().current_project = project_;
  local_table() = locals_;
  generator_table() = generators_;
  // A project file being read when the dialog came keeps its place for the reader's next report.
  error_context() = reading_;
}

namespace {

constexpr int32_t kPasswordWindow = 0, kPasswordMark = 0, kPasswordField = 81;
constexpr int32_t kPromptText = 1, kWrongText = 2, kPromptColour = 255, kWrongColour = 9;
constexpr int32_t kOk = -3, kCancel = -2, kClose = -8, kWindowClosed = -80;
constexpr int32_t kOwnDialog = 0x80000, kMirror = 0x20000;
constexpr int kKeyReturn = 13, kKeyEscape = 27;

std::string text_of(int tree, int object) {
  char text[2000] = {};
  qe_get_textA(tree, object, text, -1);
  return text;
}

void set_selectable(int tree, int object, bool on) { qe_set_handling(tree, object, QE_SELECTABLE, on ? 1 : 0); }

int event_key() {
  Qe_event ev{};
  qe_get_event_info(&ev);
  return ev.button;
}

// The field's text for OK or Return. The server keeps feeding keys typed
// ahead into the field while this loop lags behind, and each change queues an
// event of the field: read first, then looked for, a queued one means the text
// is not the one confirmed (false: the later keys and their Return decide).
bool confirmed_text(int tree, int field, std::string* text) {
  *text = text_of(tree, field);
  return qe_test_event(field) != 1;
}

// --- the input dialog ---

struct InputWindow {
  int32_t window, title, entry, min, max;
};
constexpr InputWindow kPlainInput{1, 1, 3, -1, -1};
constexpr InputWindow kLimitsInput{3, 71, 74, 75, 76};

bool is_real(int32_t type) { return type == HMI_FLOAT || type == HMI_DOUBLE; }
bool is_hex(const data_node* a) { return a->attributes && !std::strcmp(a->attributes, "hex"); }

int width_of(int32_t type) {
  switch (type) {
    case HMI_SINT8: case HMI_UINT8: return 1;
    case HMI_SINT16: case HMI_UINT16: return 2;
    case HMI_SINT32: case HMI_UINT32: return 4;
    default: return 8;
  }
}

std::string limit_text(int32_t type, const hmi_value& v) {
  char b[64] = {};
  switch (type) {
    case HMI_SINT8: std::snprintf(b, sizeof b, "%d", v.s8); break;
    case HMI_SINT16: std::snprintf(b, sizeof b, "%d", v.s16); break;
    case HMI_UINT8: std::snprintf(b, sizeof b, "%u", v.u8); break;
    case HMI_UINT16: std::snprintf(b, sizeof b, "%u", v.u16); break;
    case HMI_SINT32: std::snprintf(b, sizeof b, "%ld", static_cast<long>(v.s32)); break;
    case HMI_UINT32: std::snprintf(b, sizeof b, "%lu", static_cast<unsigned long>(v.u32)); break;
    case HMI_SINT64: std::snprintf(b, sizeof b, "%lld", static_cast<long long>(v.s64)); break;
    case HMI_UINT64: std::snprintf(b, sizeof b, "%llu", static_cast<unsigned long long>(v.u64)); break;
    case HMI_FLOAT: std::snprintf(b, sizeof b, "%f", static_cast<double>(v.f)); break;
    case HMI_DOUBLE: std::snprintf(b, sizeof b, "%g", v.d); break;
    default: break;
  }
  return b;
}

std::string hex_limit(int32_t type, bool high) {
  return std::string(static_cast<size_t>(width_of(type)) * 2, high ? 'F' : '0');
}

std::string hex_value(int32_t type, const hmi_value& v) {
  char b[32] = {};
  switch (width_of(type)) {
    case 1: std::snprintf(b, sizeof b, "%02x", v.u8); break;
    case 2: std::snprintf(b, sizeof b, "%04x", v.u16); break;
    case 4: std::snprintf(b, sizeof b, "%08lx", static_cast<unsigned long>(v.u32)); break;
    default: std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(v.u64)); break;
  }
  return b;
}

bool parse_hex(const std::string& text, unsigned long long* out) {
  const char* s = text.c_str();
  while (*s == ' ') ++s;
  if (!*s) return false;
  char* end = nullptr;
  *out = std::strtoull(s, &end, 16);
  while (end && *end == ' ') ++end;
  return end && !*end;
}

data_node* window_variable(hmi_window_entry* e, const char* name) {
  for (int32_t i = 0; e && e->variables && i < e->variable_count; ++i)
    if (e->variables[i].name && !std::strcmp(e->variables[i].name, name)) return &e->variables[i];
  return nullptr;
}

void set_format(data_node* v, const char* format) {
  if (!v) return;
  if (v->attributes) qe_free(v->attributes);
  v->attributes = dup_text(format);
}

// The text a parameter word refers to: resource in the top byte (0xff: the
// one current before the dialog), window or pool, object.
std::string referenced_text(int32_t word, int32_t before) {
  const auto w = static_cast<uint32_t>(word);
  const int32_t rsc = (w >> 24) == 0xff ? before : static_cast<int32_t>(w >> 24);
  const int32_t tree = static_cast<int8_t>((w >> 16) & 0xff);
  const int32_t object = static_cast<int16_t>(w & 0xffff);
  const int own = qe_rs_name();
  qe__rs_change(rsc);
  std::string text = text_of(tree, object);
  qe__rs_change(own);
  if (!text.empty() && text.back() == ':') text.pop_back();
  return text;
}

}  // namespace

// The entry's text as the variable's value: within the limits (or, in "hex",
// between the limit texts). Out of range or unreadable: false.
bool input_acceptable(const data_node* a, const std::string& text, const std::string& min_text,
                      const std::string& max_text) {
  const int32_t type = a->type;
  if (type == HMI_STRING) return true;
  if (is_hex(a)) {
    unsigned long long v = 0, lo = 0, hi = 0;
    if (!parse_hex(text, &v) || !parse_hex(min_text, &lo) || !parse_hex(max_text, &hi)) return false;
    return v >= lo && v <= hi;
  }
  // Read without limits: the comparison below must see the value as typed.
  data_node copy = *a;
  copy.min = copy.max = hmi_value{};
  copy.previous_text = nullptr;
  if (HMI_SetVariableFromString(&copy, text.c_str()) != 0) return false;
  if (compare_values(type, a->min, a->max) == 0) return true;
  return compare_values(type, copy.value, a->min) >= 0 && compare_values(type, copy.value, a->max) <= 0;
}

// The password dialog's mark: the prompt, or the complaint in its colour.
void password_mark(bool wrong) {
  const std::string text = text_of(QE_TEXT_POOL, wrong ? kWrongText : kPromptText);
  qe_set_text_unformatedA(kPasswordWindow, kPasswordMark, text.c_str(), -1);
  qe_set_color(kPasswordWindow, kPasswordMark, wrong ? kWrongColour : kPromptColour);
}

}  // namespace qe::hmi

using namespace qe::hmi;

extern "C" {

QE_API int hmi_check_action_password(data_node* action) {
  if (!action || !action->password || !action->password[0]) return 1;
  char password[101] = {};
  const int rc = HMI_GetStringByAddress(action->password, password, 100);
  if (rc & 0x10000) {
    HMI_CheckError(rc, action->password);
    return 0;
  }
  if (!password[0]) return 1;
  OwnResource own;
  if (!own.ok()) return 0;
  qe_set_text_unformatedA(kPasswordWindow, kPasswordField, "", -1);
  set_selectable(kPasswordWindow, kOk, false);
  if (!HMI_OpenWindow(kPasswordWindow, kOwnDialog)) return 0;
  qe_set_keyboard_focus(kPasswordWindow, kPasswordField);
  int result = 0;
  bool marked = false, gone = false;
  for (bool done = false; !done;) {
    int code = HMI_WaitForEvent();
    if (code == kPasswordField) {
      const int key = event_key();
      if (key == kKeyReturn) {
        code = kOk;
      } else if (key == kKeyEscape) {
        code = kCancel;
      } else {
        if (marked) password_mark(false);
        marked = false;
        set_selectable(kPasswordWindow, kOk, !text_of(kPasswordWindow, kPasswordField).empty());
        continue;
      }
    }
    switch (code) {
      case kOk: {
        std::string typed;
        if (!confirmed_text(kPasswordWindow, kPasswordField, &typed)) break;
        if (typed == password) {
          result = 1;
          done = true;
        } else {
          qe_set_text_unformatedA(kPasswordWindow, kPasswordField, "", -1);
          password_mark(true);
          marked = true;
          set_selectable(kPasswordWindow, kOk, false);
        }
        break;
      }
      case kWindowClosed:
        gone = true;
        done = true;
        break;
      case kCancel:
      case kClose:
        done = true;
        break;
      default:
        break;
    }
  }
  // Closing makes the window below current: the mark goes first.
  if (marked) password_mark(false);
  if (!gone && hmi_find_window(kPasswordWindow)) HMI_CloseWindow(kPasswordWindow, kMirror);
  return result;
}

QE_API int hmi_input_dialog(data_node* a) {
  if (!a || !a->name) return -1;
  Runtime& rt = runtime();
  if (a->handle == 0 && (a->flags & HMI_CLASS_MASK) != HMI_CLASS_GUI && HMI_VariableOpen(a) != 0) return -1;
  hmi_project* project = rt.current_project;
  const int32_t before = qe_rs_name();
  hmi_variable_type(project, a, &a->type);
  const int32_t type = a->type;
  hmi_value value{}, min{}, max{};
  std::string current;
  if (type == HMI_STRING) {
    char text[1000] = {};
    HMI_GetVariableString(a, text, sizeof text);
    current = text;
  } else {
    hmi_variable_get_value(a, &value);
    HMI_VariableGetMinMax(project, a, &min, &max);
    a->value = value;
    a->min = min;
    a->max = max;
  }
  const bool hex = is_hex(a) && type != HMI_STRING && !is_real(type);
  const bool limits = type != HMI_STRING && compare_values(type, min, max) != 0;
  const InputWindow& w = limits ? kLimitsInput : kPlainInput;

  std::string title = a->name;
  if (const size_t cut = title.find_last_of(".:"); cut != std::string::npos) title.erase(0, cut + 1);
  if (a->parameter != 0 && a->parameter != -1) title = referenced_text(a->parameter, before);
  std::string min_text, max_text;
  if (limits) {
    min_text = hex ? hex_limit(type, false) : limit_text(type, min);
    max_text = hex ? hex_limit(type, true) : limit_text(type, max);
  }
  if (type != HMI_STRING) current = hex ? hex_value(type, value) : limit_text(type, value);

  OwnResource own;
  if (!own.ok()) return 0;
  qe_set_handling(w.window, w.entry, QE_SELECTABLE, 1);
  set_selectable(w.window, kOk, true);
  qe_set_text_unformatedA(w.window, w.title, title.c_str(), -1);
  if (limits) {
    qe_set_text_unformatedA(w.window, w.min, min_text.c_str(), -1);
    qe_set_text_unformatedA(w.window, w.max, max_text.c_str(), -1);
  }
  qe_set_text_unformatedA(w.window, w.entry, current.c_str(), -1);
  // The GUI variables hold the dialog's values before the window binds them,
  // so its first display shows these and not the last dialog's.
  hmi_gui_set_text("HMI.Title", title.c_str());
  hmi_gui_set_text("HMI.String", current.c_str());
  hmi_gui_set_text("HMI.Address", a->name);
  if (!hex) {
    const double d[3] = {value_to_double(type, min), value_to_double(type, max), value_to_double(type, value)};
    hmi_gui_set_value("HMI.Min", &d[0]);
    hmi_gui_set_value("HMI.Max", &d[1]);
    hmi_gui_set_value("HMI.Value", &d[2]);
  }
  if (!HMI_OpenWindow(w.window, kMirror | kOwnDialog)) return 0;
  qe_set_keyboard_focus(w.window, w.entry);
  int32_t n = 0;
  hmi_window_entry* stack = hmi_window_stack(&n);
  hmi_window_entry* e = n > 0 ? &stack[n - 1] : nullptr;
  data_node* v_value = window_variable(e, "HMI.Value");
  data_node* v_string = window_variable(e, "HMI.String");
  if (!v_value || !v_string) {
    HMI_CloseWindow(w.window, kMirror);
    return 0;
  }
  // While the dialog is open the refresh leaves what is typed alone.
  v_value->access &= ~static_cast<uint32_t>(HMI_ACCESS_READ);
  v_string->access &= ~static_cast<uint32_t>(HMI_ACCESS_READ);
  // Two decimals for reals, whole numbers else, in the display's own placeholders.
  const char* format = is_real(type) ? "$(f.xx)" : "$(x)";
  data_node* shown[3] = {window_variable(e, "HMI.Min"), window_variable(e, "HMI.Max"), v_value};
  for (data_node* v : shown) {
    if (!v) continue;
    set_format(v, format);
    if (hex) continue;
    hmi_gui_get_value(v->name, &v->value);
    v->display_state = HMI_STATE_INVALID;
    hmi_show_value(v, &v->value);
  }
  hmi_gui_set_text("HMI.String", text_of(w.window, v_string->object_id).c_str());

  bool ok = false, gone = false;
  std::string typed;
  for (bool done = false; !done;) {
    int code = HMI_WaitForEvent();
    if (code == w.entry) {
      const int key = event_key();
      if (key == kKeyEscape) {
        code = kCancel;
      } else {
        const bool fine = input_acceptable(a, text_of(w.window, w.entry), min_text, max_text);
        set_selectable(w.window, kOk, fine);
        if (key != kKeyReturn || !fine) continue;
        code = kOk;
      }
    }
    switch (code) {
      case kOk:
        if (!confirmed_text(w.window, w.entry, &typed)) break;
        if (input_acceptable(a, typed, min_text, max_text)) {
          ok = true;
          done = true;
        } else {
          set_selectable(w.window, kOk, false);
        }
        break;
      case kWindowClosed:
        gone = true;
        done = true;
        break;
      case kCancel:
      case kClose:
        done = true;
        break;
      default:
        break;
    }
  }
  // Closing makes the window below current: the dialog's objects first.
  qe_set_handling(w.window, w.entry, QE_SELECTABLE, 0);
  set_selectable(w.window, kOk, false);
  if (!gone && hmi_find_window(w.window)) HMI_CloseWindow(w.window, kMirror);
  own.restore();
  if (!ok) return 0;
  if (type == HMI_STRING) {
    HMI_SetVariableString(a, typed.c_str());
  } else {
    HMI_SetVariableFromString(a, typed.c_str());
    HMI_VariablePutValue(a, &a->value);
  }
  a->display_state = HMI_STATE_INVALID;
  return 0;
}

}  // extern "C"
