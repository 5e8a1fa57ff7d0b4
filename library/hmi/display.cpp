// Object display update: a window variable's new value becomes the state of
// the object it drives (position, switch, colour choice, text), and the object
// is drawn only when that changed. Element properties of graphic boxes are
// collected while a delayed display pass runs and sent once per object.
#include <utility>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/hmi/hmi_internal.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"
#include "library/trace/proto_switch.h"
#include "library/trace/trace.h"
#include "library/vectors/vector.h"

namespace qe::hmi {

namespace {

// Object types the display drives.
enum ObjectType : int32_t {
  kText = 1, kButtonText = 2, kEditText = 3, kPopupBox = 7, kSelectionBox = 8, kIconButton = 10,
  kGraphicBox = 21, kHLine = 23, kVLine = 25, kSliderBox = 26, kRegister = 35, kSpinControl = 36,
};

constexpr int32_t kKindNumber = QE_VP_ANIMATED | QE_VP_INT;   // 32
constexpr int32_t kKindText = QE_VP_ANIMATED | QE_VP_TEXT8;   // 36

struct PendingProperty {
  int32_t resource_id, window_id, object_id;
  const char* name;  // the record's animate text, not copied
  bool has_text;
  std::string text;
  int32_t number;
};

struct Batch {
  bool on = false;
  std::vector<PendingProperty> list;
};

Batch& batch() {
  static Batch b;
  return b;
}

constexpr const char* kReservedNames[] = {"UNIT",    "LANGUAGE", "VISUPATH",  "CURRENTWINDOW",
                                          "CURRENTWINDOWID", "LANGDIR", "SARVINT9", "USER_PATH"};

bool is_reference(const char* text) {
  size_t n = text ? std::strlen(text) : 0;
  return n >= 3 && text[0] == '$' && text[1] == '(' && text[n - 1] == ')';
}

// The name inside a reference "$(name)".
std::string reference_name(const char* text) { return std::string(text + 2, std::strlen(text) - 3); }

bool contains(const char* text, const char* piece) { return text && std::strstr(text, piece); }

int32_t code_of(const data_node* r) { return r->code & HMI_CODE_MASK; }

}  // namespace

// A blend by percent above toggle 100, else the minimum below the toggle and
// the maximum from it.
int32_t state_colour(const data_node* r, int32_t s) {
  int32_t toggle = (r->parameter >> 8) & 0xff;
  if (toggle <= 100) return s < toggle ? r->min_color : r->max_color;
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    int32_t lo = (r->min_color >> shift) & 0xff, hi = (r->max_color >> shift) & 0xff;
    int64_t byte = lo + static_cast<int64_t>(hi - lo) * s / 100;
    out |= (static_cast<uint32_t>(byte) & 0xff) << shift;
  }
  return static_cast<int32_t>(out);
}

namespace {

// The state of a value: a switch, the value itself without a range, or the
// value mapped from min..max onto amin..amax; `force` for reals without range.
int32_t state_of(const data_node* r, const hmi_value& v, bool* force) {
  const int32_t type = r->type;
  const int64_t d = static_cast<int64_t>(r->amax) - r->amin;
  if (d == 1) return value_is_zero(type, v) ? 0 : 1;
  if (r->amin == r->amax || compare_values(type, r->min, r->max) == 0) {
    *force = type == HMI_FLOAT || type == HMI_DOUBLE;
    return value_to_int32(type, v);
  }
  int64_t step;
  switch (type) {
    case HMI_UINT8: case HMI_UINT16: case HMI_UINT32: {
      // Products in 64 bits: a range above 21 million overflows 32.
      uint32_t num = static_cast<uint32_t>(value_to_int32(type, v) - value_to_int32(type, r->min));
      uint32_t den = static_cast<uint32_t>(value_to_int32(type, r->max) - value_to_int32(type, r->min));
      step = static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(d)) * num / den);
      break;
    }
    case HMI_SINT8: case HMI_SINT16: case HMI_SINT32: {
      int64_t num = static_cast<int64_t>(value_to_int32(type, v)) - value_to_int32(type, r->min);
      int64_t den = static_cast<int64_t>(value_to_int32(type, r->max)) - value_to_int32(type, r->min);
      step = d * num / den;
      break;
    }
    case HMI_SINT64:
      step = static_cast<int64_t>(static_cast<__int128>(d) * (static_cast<__int128>(v.s64) - r->min.s64) /
                                  (static_cast<__int128>(r->max.s64) - r->min.s64));
      break;
    case HMI_UINT64:
      step = static_cast<int64_t>(static_cast<unsigned __int128>(static_cast<uint64_t>(d)) * (v.u64 - r->min.u64) /
                                  (r->max.u64 - r->min.u64));
      break;
    default: {
      double lo = value_to_double(type, r->min), hi = value_to_double(type, r->max);
      double x = static_cast<double>(d) * (value_to_double(type, v) - lo) / (hi - lo);
      hmi_value t = value_from_double(HMI_SINT64, x);
      step = t.s64;
      break;
    }
  }
  int64_t s = r->amin + step;
  return s > INT32_MAX ? INT32_MAX : (s < INT32_MIN ? INT32_MIN : static_cast<int32_t>(s));
}

// The display text of the "hex" format by type; empty for reals and texts.
std::string hex_text(const data_node* r, const hmi_value& v) {
  char b[32] = {};
  switch (r->type) {
    case HMI_SINT8: case HMI_UINT8: std::snprintf(b, sizeof b, "%02x", v.u8); break;
    case HMI_SINT16: case HMI_UINT16: std::snprintf(b, sizeof b, "%04x", v.u16); break;
    case HMI_SINT32: case HMI_UINT32: std::snprintf(b, sizeof b, "%08x", v.u32); break;
    case HMI_SINT64: case HMI_UINT64: std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(v.u64)); break;
    default: break;
  }
  return b;
}

void draw_text(data_node* r, const void* value8, int32_t s) {
  const bool input_field = r->object_type == kEditText && code_of(r) == HMI_INPUT;
  if (!r->attributes && !input_field) {
    if (r->type == HMI_STRING && r->text_value) {
      // A variable's text is shown as it is, never read as a format.
      qe_set_text_unformatedA(r->window_id, r->object_id, r->text_value, -1);
    } else if (contains(r->animate, "COLOR")) {
      VectorPropertyAnimate(r->resource_id, r->window_id, r->object_id, r->animate, state_colour(r, s), nullptr);
    } else if (contains(r->animate, "DISABLED")) {
      qe_set_handling(r->window_id, r->object_id, 1, s == 0 || s == -1);
    } else if (contains(r->animate, "VISIBILITY")) {
      qe_set_attr(r->window_id, r->object_id, 0x100, s == 0 || s == -1);
    }
    return;
  }
  std::string text;
  if (r->attributes && !std::strcmp(r->attributes, "hex")) {
    hmi_value v{};
    if (value8) std::memcpy(&v, value8, 8);
    else v = r->value;
    text = hex_text(r, v);
  } else {
    char out[1000];
    hmi_format_value(r, value8, out);
    text = out;
  }
  if (text.empty() && !r->previous_text) return;
  if (!r->text_value || text != r->text_value) {
    if (r->text_value) qe_free(r->text_value);
    r->text_value = dup_text(text);
  }
  if (r->previous_text && text == r->previous_text) return;
  if (r->object_type == kGraphicBox)
    VectorPropertyAnimate(r->resource_id, r->window_id, r->object_id, r->animate, 0, text.c_str());
  else if (code_of(r) != HMI_SET_VARIABLE)
    hmi_set_object_text(r->window_id, r->object_id, text.c_str());
}

void draw_position(data_node* r, int32_t s) {
  if (code_of(r) == HMI_DISABLED) {
    qe_set_handling(r->window_id, r->object_id, 1, 0);
    return;
  }
  if (r->object_type == kRegister && qe_get_pos(r->window_id, r->object_id) != s)
    hmi_kill_embedded_tasks(r->window_id, r->object_id);
  qe_set_pos(r->window_id, r->object_id, s);
  if (r->resource_id != -1 && r->window_id != -1 && r->object_id != -1) {
    hmi_object* o = XML_FindObject(runtime().current_project, r->resource_id, r->window_id, r->object_id);
    if (o) XML_do_VariableAction(o->references, o->reference_count);
  }
}

// The protocol is off while one property goes out, and on again afterwards
// when it was on.
class ProtocolPause {
 public:
  ProtocolPause() : was_on_(qe_proto_enabled()) { qe_enable_proto(0); }
  ~ProtocolPause() {
    if (was_on_) qe_enable_proto(1);
  }
  ProtocolPause(const ProtocolPause&) = delete;
  ProtocolPause& operator=(const ProtocolPause&) = delete;

 private:
  int was_on_;
};

// A vector property record of kind 36 (text) or 32 (number).
vector_property property(const char* name, const std::string* text, int32_t number) {
  vector_property p{};
  std::snprintf(p.name, sizeof p.name, "%s", name ? name : "");
  if (text) p.kind = kKindText, p.value.text8 = text->c_str();
  else p.kind = kKindNumber, p.value.i = number;
  return p;
}

}  // namespace

}  // namespace qe::hmi

using namespace qe::hmi;

extern "C" {

QE_API void hmi_show_value(data_node* r, const void* value8) {
  if (!r) return;
  const int32_t entry_state = r->display_state;
  const bool quiet = entry_state == HMI_STATE_SHOWN;
  if (quiet) r->display_state = HMI_STATE_INVALID;
  bool force = false;
  hmi_value v{};
  if (value8) std::memcpy(&v, value8, 8);
  if (!value8) {
    r->display_state = r->type == HMI_STRING && entry_state == HMI_STATE_INVALID ? 0 : entry_state;
  } else if (r->type == HMI_STRING) {
    if (r->display_state == HMI_STATE_INVALID) r->display_state = 0;
  } else if (r->type >= HMI_SINT8 && r->type <= HMI_DOUBLE) {
    if (compare_values(r->type, v, r->value) == 0 && r->display_state != HMI_STATE_INVALID) return;
    r->display_state = state_of(r, v, &force);
  }
  if (!quiet && (r->display_state != entry_state || force)) hmi_draw_object(r, value8);
  if (r->previous_text) qe_free(r->previous_text);
  r->previous_text = r->text_value;
  r->text_value = nullptr;
  if (value8) r->value = v;
}

QE_API void hmi_draw_object(data_node* r, const void* value8) {
  if (!r) return;
  Runtime& rt = runtime();
  if (rt.handled_object != -1 && rt.handled_object == r->object_id) return;
  const int previous = qe_rs_name();
  const bool switched = r->resource_id != -1 && r->resource_id != previous;
  if (switched) qe__rs_change(r->resource_id);
  if (r->amin < r->amax) {
    if (r->display_state < r->amin) r->display_state = r->amin;
    if (r->display_state > r->amax) r->display_state = r->amax;
  }
  const int32_t s = r->display_state;
  const bool on = s != 0 && s != -1;
  const int32_t type = r->object_type == kGraphicBox && r->attributes ? kText : r->object_type;
  switch (type) {
    case kText: case kEditText:
      draw_text(r, value8, s);
      break;
    case kButtonText: case kIconButton:
      if ((r->animate && !std::strcmp(r->animate, "BUTTON")) || code_of(r) == HMI_BUTTON)
        qe_set_switch(r->window_id, r->object_id, on);
      else
        draw_text(r, value8, s);
      break;
    case kPopupBox: case kSelectionBox: case kSliderBox: case kRegister: case kSpinControl:
      draw_position(r, s);
      break;
    case kGraphicBox:
      if (code_of(r) == HMI_DISABLED) qe_set_handling(r->window_id, r->object_id, 1, 0);
      else if (code_of(r) == HMI_VISIBILITY) qe_set_attr(r->window_id, r->object_id, 0x100, 0);
      else VectorPropertyAnimate(r->resource_id, r->window_id, r->object_id, r->animate, s, nullptr);
      break;
    case kHLine: case kVLine:
      if (r->animate && !std::strcmp(r->animate, "COLOR"))
        VectorPropertyAnimate(r->resource_id, r->window_id, r->object_id, r->animate, state_colour(r, s), nullptr);
      break;
    default:
      break;
  }
  if (switched && previous >= 0) qe__rs_change(previous);
}

QE_API void hmi_set_object_text(int32_t window_id, int32_t object_id, const char* text) {
  if (!text) text = "";
  if (is_reference(text)) {
    std::string name = reference_name(text);
    int32_t id = XML_NameToID(runtime().current_project, name.c_str());
    if (id != -1) {
      qe_set_text_from(window_id, object_id, -1, QE_TEXT_POOL_ID, id);
      return;
    }
    text += 2;
  }
  qe_set_text_unformatedA(window_id, object_id, text, -1);
}

QE_API int32_t hmi_text_reference_id(hmi_project* project, const char* text) {
  if (!is_reference(text)) return -1;
  for (int32_t i = 0; i < hmi_placeholder_count(); ++i) {
    const char* p = hmi_placeholder(i, nullptr);
    if (!std::strncmp(text, p, std::strlen(p))) return -1;
  }
  for (const char* reserved : kReservedNames)
    if (!std::strncmp(text + 2, reserved, std::strlen(reserved))) return -1;
  std::string name = reference_name(text);
  return XML_NameToID(project ? project : runtime().current_project, name.c_str());
}

QE_API void VectorPropertyAnimate(int32_t resource_id, int32_t window_id, int32_t object_id, const char* name,
                                  int32_t number, const char* text) {
  if (!name) name = "";
  if (text) qe_write_protoA("\fVectorPropertyAnimate(%d,%d,\"%s\",\"%s\")", window_id, object_id, name, text);
  else qe_write_protoA("\fVectorPropertyAnimate(%d,%d,\"%s\",%d)", window_id, object_id, name, number);
  {
    ProtocolPause pause;
    std::string value;
    if (text) {
      value = hmi_text_reference_id(nullptr, text) != -1 ? "ReferTo=\"" + reference_name(text) + "\"" : text;
    }
    Batch& b = batch();
    if (!std::strcmp(name, "DISABLED")) {
      qe_set_handling(window_id, object_id, 1, number == 0);
    } else if (b.on) {
      b.list.push_back({resource_id, window_id, object_id, name, text != nullptr, value, number});
    } else if (text) {
      vector_property p = property(name, &value, 0);
      qe_vector_property_set(window_id, object_id, &p, 1);
    } else {
      qe_vector_property_animate(window_id, object_id, name, number);
    }
  }
  qe_write_protoA("\x9d" "done");
}

QE_API void hmi_begin_property_batch(void) { batch().on = true; }

QE_API void hmi_flush_property_batch(void) {
  Batch& b = batch();
  b.on = false;
  if (b.list.empty()) return;
  const int previous = qe_rs_name();
  std::vector<bool> sent(b.list.size(), false);
  for (size_t i = 0; i < b.list.size(); ++i) {
    if (sent[i] || !b.list[i].name) continue;
    const PendingProperty& first = b.list[i];
    std::vector<vector_property> records;
    for (size_t j = i; j < b.list.size(); ++j) {
      const PendingProperty& p = b.list[j];
      if (sent[j] || !p.name || p.window_id != first.window_id || p.object_id != first.object_id) continue;
      records.push_back(property(p.name, p.has_text ? &p.text : nullptr, p.number));
      sent[j] = true;
    }
    if (first.resource_id != -1 && first.resource_id != qe_rs_name()) qe__rs_change(first.resource_id);
    qe_vector_property_set(first.window_id, first.object_id, records.data(), static_cast<int>(records.size()));
  }
  if (previous >= 0 && previous != qe_rs_name()) qe__rs_change(previous);
  b.list.clear();
}

}  // extern "C"
