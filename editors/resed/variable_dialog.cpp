#include "editors/resed/variable_dialog.h"

#include <cstring>
#include <vector>

#include "editors/resed/generators.h"
#include "editors/resed/resed_loop.h"
#include "editors/resed/resed_state.h"
#include "editors/resed/variable_fields.h"
#include "editors/shared/hmi/hmi_editor.h"
#include "editors/shared/hmi/hmi_heap.h"
#include "library/Sarvint9.h"
#include "library/objects/choices.h"
#include "library/text/text.h"
#include "library/transport/api_area.h"

namespace qe::resed {
namespace {

using namespace variable_form;
using hmied::set_active;
using hmied::set_heap_text;

constexpr int kOk = -3, kCancel = -2, kClose = -8;
constexpr int kHidden = 0x100;
constexpr int32_t kNewArrayDimension = 2;
// The controls an array element keeps fixed: they belong to its array.
constexpr int kElementFixed[] = {kDescription, kName, kTypeList, kMinimum, kMaximum};

int page_of_kind(int kind) {
  switch (kind) {
    case kKindVariable: case kKindArray: return kPageNumber;
    case kKindString: return kPageString;
    case kKindUnit: return kPageUnit;
    case kKindGenerator: return kPageGenerator;
    default: return kPageNone;
  }
}

std::string own_name_of(const char* name) {
  if (!name) return "";
  const char* dot = std::strrchr(name, '.');
  const char* colon = dot ? nullptr : std::strchr(name, ':');
  const char* cut = dot ? dot : colon;
  return cut ? cut + 1 : name;
}

void show_dimension(bool on) {
  qe_set_attr(kVariableTree, kDimensionLabel, kHidden, on ? 0 : 1);
  qe_set_attr(kVariableTree, kDimension, kHidden, on ? 0 : 1);
}

// The kind list cut to none and group while the dialog runs, restored after.
class KindList {
 public:
  void limit() {
    int count = 0, pos = 0;
    if (qe_get_para_objA(kVariableTree, kKindList, &list_, &values_, &count, &pos) < 0 || !list_ || count < 2) return;
    count_ = count;
    qe_set_para_objA(kVariableTree, kKindList, list_, values_, 2, kKindGroup);
  }
  ~KindList() {
    if (count_ > 0) qe_set_para_objA(kVariableTree, kKindList, list_, values_, count_, 0);
    if (list_) qe_free_list(list_, count_ > 0 ? count_ : 0);
    if (values_) qe_free(values_);
  }
  bool limited() const { return count_ > 0; }

 private:
  char** list_ = nullptr;
  int32_t* values_ = nullptr;
  int count_ = 0;
};

// The length of each element counts only for an array of strings.
void show_element_length(const data_node* node) {
  set_active(kVariableTree, kElementLength, is_array_with_elements(node[0]) && node[1].type == HMI_STRING);
}

void show_numbers(const data_node& n, int32_t type) {
  set_variable_field(kMinimum, value_as_text(type, n.min));
  set_variable_field(kMaximum, value_as_text(type, n.max));
  set_variable_field(kValue, value_as_text(type, n.value));
}

void show_string(const data_node& n, int length_field) {
  set_variable_field(length_field, std::to_string(n.text_length > 0 ? n.text_length : 128));
  set_variable_field(kStringValue, n.text_value ? n.text_value : "");
}

void show_unit(const data_node& n) {
  static const struct {
    int field;
    const char* key;
    const char* preset;
  } kUnitFields[] = {{kUnit1, "unit1=", ""},
                     {kUnit2, "unit2=", ""},
                     {kOffsetBefore, "offset_before=", "0"},
                     {kFactor, "factor=", "1.0"},
                     {kOffsetAfter, "offset_after=", "0"}};
  // The library takes the text between the two quotes after a key: the key
  // itself ends before its quote.
  // The library's reader leaves room for 2,000 bytes.
  std::vector<char> value(2048, 0);
  for (const auto& f : kUnitFields) {
    const bool found = HMI_GetActionFromTextCtrl(n.attributes, f.key, value.data()) > 0;
    set_variable_field(f.field, found ? value.data() : f.preset);
  }
  qe_set_pos(kVariableTree, kPages, kPageUnit);
}

// The controls as they show the node when the dialog opens.
void show_node(data_node* node, int target_kind, KindList& kinds) {
  data_node& n = *node;
  data_node& element = node[1];
  set_variable_field(kName, own_name_of(n.name));
  set_variable_field(kDescription, n.description ? n.description : "");
  show_dimension(false);
  hmied::hmi_copy_help_text(kVariableTree, kTemplates, 0);
  hmied::hmi_copy_help_text(kVariableTree, kTemplatesMore, 0);
  const bool array = is_array_with_elements(n);
  const int32_t type = array ? element.type : n.type;
  if (array) {
    show_dimension(true);
    set_variable_field(kDimension, std::to_string(n.dimension));
  }
  qe_set_switch(kVariableTree, kIsString, type == HMI_STRING ? 1 : 0);
  int kind = kind_position_of(n, array ? &element : nullptr);
  if (type >= HMI_SINT8 && type <= HMI_DOUBLE) {
    show_numbers(n, type);
    qe_set_pos(kVariableTree, kTypeList, type_list_position(type));
    if (n.flags & HMI_NODE_ELEMENT)
      for (int c : kElementFixed) set_active(kVariableTree, c, false);
  } else if (type == HMI_STRING) {
    show_string(n, array ? kElementLength : kStringLength);
    qe_set_pos(kVariableTree, kTypeList, type_list_position(HMI_STRING));
  }
  qe_set_pos(kVariableTree, kKindList, kind);
  qe_set_pos(kVariableTree, kPages, page_of_kind(kind));
  if (kind == kKindUnit) show_unit(n);
  const bool only_groups = target_kind == HMI_KIND_NODE || target_kind == HMI_KIND_MEMORY ||
                           target_kind == HMI_KIND_SYSTEM;
  if (only_groups) {
    kinds.limit();
    if (n.type == HMI_INVALID_TYPE) {
      n.type = HMI_KIND_GROUP;
      qe_set_pos(kVariableTree, kKindList, kKindGroup);
      qe_set_pos(kVariableTree, kPages, kPageNone);
    }
  }
  if (is_generator(&n)) generator_settings_show(node);
  show_element_length(node);
}

// A new kind chosen in list 363.
void kind_chosen(data_node* node) {
  data_node& n = *node;
  const int kind = qe_get_pos(kVariableTree, kKindList);
  n.flags &= ~static_cast<uint32_t>(HMI_NODE_GENERATOR);
  n.dimension = 0;
  show_dimension(false);
  switch (kind) {
    case kKindGroup: n.type = HMI_KIND_GROUP; break;
    case kKindVariable:
      n.type = HMI_FLOAT;
      qe_set_pos(kVariableTree, kTypeList, 0);
      show_numbers(n, HMI_FLOAT);
      break;
    case kKindString:
      n.type = HMI_STRING;
      show_string(n, kStringLength);
      break;
    case kKindArray:
      n.type = HMI_KIND_ARRAY;
      n.dimension = kNewArrayDimension;
      node[1].type = HMI_SINT32;
      qe_set_pos(kVariableTree, kTypeList, type_list_position(HMI_SINT32));
      set_variable_field(kDimension, std::to_string(kNewArrayDimension));
      show_numbers(n, HMI_SINT32);
      show_dimension(true);
      break;
    case kKindUnit: n.type = HMI_UINT8; show_unit(n); break;
    case kKindGenerator:
      n.flags |= HMI_NODE_GENERATOR;
      n.type = HMI_KIND_GROUP;
      n.parameter = 0;
      // The presets, a counter of 10 ms chosen: nothing of an earlier dialog.
      generator_settings_show(node);
      break;
    default: n.type = HMI_INVALID_TYPE; break;
  }
  qe_set_switch(kVariableTree, kIsString, n.type == HMI_STRING ? 1 : 0);
  show_element_length(node);
  qe_set_pos(kVariableTree, kPages, page_of_kind(kind));
}

void type_chosen(data_node* node) {
  data_node& n = *node;
  const int32_t type = type_at_list_position(qe_get_pos(kVariableTree, kTypeList));
  if (type == HMI_INVALID_TYPE) return;
  qe_set_switch(kVariableTree, kIsString, type == HMI_STRING ? 1 : 0);
  if (is_array_with_elements(n)) {
    node[1].type = type;
    show_element_length(node);
    if (type == HMI_STRING) show_string(n, kElementLength);
    return;
  }
  n.type = type;
  // A plain variable's page follows its type.
  qe_set_pos(kVariableTree, kPages, type == HMI_STRING ? kPageString : kPageNumber);
  if (type == HMI_STRING) show_string(n, kStringLength);
}

// Shows why a field is refused; the dialog stays open with what was typed.
bool refuse(int message, const std::string& text) {
  const Designer& d = designer();
  qe_dialogA(d.form_rsc, message, text.c_str());
  return false;
}

bool read_number(int field, int32_t type, hmi_value* out) {
  const std::string text = variable_field(field);
  return value_from_text(text, type, out) || refuse(kBadNumber, text);
}

bool read_count(int field, int32_t limit, int32_t* out) {
  const std::string text = variable_field(field);
  return count_from_text(text, limit, out) || refuse(kBadNumber, text);
}

bool read_text(int field, std::string* out) {
  *out = variable_field(field);
  return plain_text_allowed(*out) || refuse(kBadName, *out);
}

bool read_unit(data_node& n) {
  std::string units[5];
  const int fields[5] = {kUnit1, kUnit2, kFactor, kOffsetBefore, kOffsetAfter};
  for (int i = 0; i < 5; ++i)
    if (!read_text(fields[i], &units[i])) return false;
  hmi_value check{};
  for (int i = 2; i < 5; ++i)
    if (!value_from_text(units[i], HMI_DOUBLE, &check)) return refuse(kBadNumber, units[i]);
  set_heap_text(&n.attributes, unit_parameter_text(units[0], units[1], units[2], units[3], units[4]).c_str());
  n.flags = (n.flags & ~static_cast<uint32_t>(HMI_CLASS_MASK)) | HMI_CLASS_UNIT;
  n.type = HMI_UINT8;
  n.value = n.min = n.max = hmi_value{};
  n.max.u8 = 1;
  return true;
}

// Everything the dialog shows into the copy; false (nothing half taken
// that matters: the copy is the dialog's own) when a field is refused.
bool read_fields(data_node* node, const std::string& before, const NameCheck& name_free) {
  data_node& n = *node;
  const int kind = qe_get_pos(kVariableTree, kKindList);
  std::string description, bad;
  // A name kept as it was (an element's, or one another program wrote) is
  // not judged again.
  const std::string name = (n.flags & HMI_NODE_ELEMENT) ? before : variable_field(kName);
  if (name != before && !own_name_allowed(name)) return refuse(kBadName, name);
  if (name_free && !name_free(name)) return refuse(kNameInUse, name);
  if (!read_text(kDescription, &description)) return false;
  if (kind == kKindArray && !read_count(kDimension, kDimensionMax, &n.dimension)) return false;
  if (kind == kKindGenerator && !generator_fields_valid(nullptr, &bad)) return refuse(kBadNumber, bad);
  const bool array = is_array_with_elements(n);
  const int32_t type = array ? node[1].type : n.type;
  if (kind != kKindUnit && type >= HMI_SINT8 && type <= HMI_DOUBLE) {
    hmi_value minimum{}, maximum{}, value{};
    if (!read_number(kMinimum, type, &minimum) || !read_number(kMaximum, type, &maximum) ||
        !read_number(kValue, type, &value))
      return false;
    n.min = minimum, n.max = maximum, n.value = value;
  } else if (kind != kKindUnit && type == HMI_STRING) {
    std::string text;
    int32_t length = 0;
    if (!read_count(array ? kElementLength : kStringLength, kStringLengthMax, &length) ||
        !read_text(kStringValue, &text))
      return false;
    n.text_length = length;
    set_heap_text(&n.text_value, text.c_str());
  }
  if (kind == kKindUnit) {
    if (!read_unit(n)) return false;
  } else if ((n.flags & HMI_CLASS_MASK) == HMI_CLASS_UNIT) {
    n.flags &= ~static_cast<uint32_t>(HMI_CLASS_MASK);
  }
  set_heap_text(&n.name, name.c_str());
  set_heap_text(&n.description, description.c_str(), true);
  return true;
}

bool dialog_event(int e, data_node* node) {
  switch (e) {
    case kKindList: kind_chosen(node); break;
    case kTypeList: type_chosen(node); break;
    case kDimension: {
      int32_t dimension = 1;
      if (count_from_text(variable_field(kDimension), kDimensionMax, &dimension)) node->dimension = dimension;
      break;
    }
    case kName: set_heap_text(&node->name, variable_field(kName).c_str()); break;
    case kStringValue: set_heap_text(&node->text_value, variable_field(kStringValue).c_str()); break;
    case kCounter: case kRamp: case kTriangle: case kSawtooth: case kSine: case kSquare:
      qe_set_pos(kVariableTree, kGeneratorPages, e == kCounter ? 0 : e == kRamp ? 1 : 2);
      break;
    default: return false;
  }
  return true;
}

}  // namespace

std::string variable_field(int object) {
  const int32_t room = qe_sizeof_data();
  std::vector<qe_wchar> wide(static_cast<size_t>(room > 0 ? room : 4096) / 2 + 1, 0);
  if (qe_get_etextW(kVariableTree, object, wide.data(), nullptr, nullptr) < 0) return "";
  std::vector<char> out(wide.size() * 3 + 1, 0);
  wcs_to_utf8(wide.data(), out.data());
  return out.data();
}

void set_variable_field(int object, const std::string& text) {
  std::vector<qe_wchar> wide(text.size() + 1, 0);
  utf8_to_wcs(text.c_str(), wide.data());
  qe_set_text_unformatedW(kVariableTree, object, wide.data(), 0);
}

void variable_ok_update(const data_node* node) {
  const bool named = node && node->name && *node->name;
  set_active(kVariableTree, kOk, named && node->type != HMI_INVALID_TYPE);
}

int variable_dialog(hmi_project* model, data_node* node, int target_kind) {
  return variable_dialog(model, node, target_kind, node && node->type == HMI_INVALID_TYPE, nullptr);
}

int variable_dialog(hmi_project*, data_node* node, int target_kind, bool fresh, const NameCheck& name_free) {
  if (!node) return 0;
  Designer& d = designer();
  CurrentRsc form(d.form_rsc);
  // The dialog edits only the own name; the caller builds the path.
  const std::string own = own_name_of(node->name);
  KindList kinds;
  // A generator finds its sub-variables by the full name.
  show_node(node, target_kind, kinds);
  set_heap_text(&node->name, own.c_str(), true);
  set_active(kVariableTree, kKindList, fresh);
  variable_ok_update(node);
  const int window = qe_form_draw(kVariableTree);
  int e = 0;
  for (;;) {
    e = resed_next_event();
    if (e == kCancel || e == kClose) break;
    // OK counts only while selectable: a queued press may come before a change.
    if (e == kOk && node->name && *node->name && node->type != HMI_INVALID_TYPE && read_fields(node, own, name_free)) break;
    if (e != kOk) dialog_event(e, node);
    variable_ok_update(node);
  }
  for (int c : kElementFixed) set_active(kVariableTree, c, true);
  set_active(kVariableTree, kKindList, true);
  if (window > 0) qe_form_redraw(window);
  return e == kOk ? 1 : 0;
}

}  // namespace qe::resed
