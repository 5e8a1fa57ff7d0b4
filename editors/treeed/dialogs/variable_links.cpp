#include "editors/treeed/dialogs/variable_links.h"

#include <string>
#include <vector>

#include "editors/shared/hmi/hmi_editor.h"
#include "editors/shared/hmi/hmi_heap.h"
#include "editors/treeed/dialogs/text_format_dialog.h"
#include "library/objects/colors.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"

namespace qe::treeed {
namespace {

constexpr LinkRow kRows[] = {
    {22, 868, 869, 870, 877}, {6, 793, 795, 794, 808},  {6, 809, 810, 811, 913},  {1, 814, 889, 891, 892},
    {1, 815, 894, 895, 896},  {1, 816, 898, 899, 900},  {1, 817, 902, 903, 904},  {16, 819, 820, 821, 897},
    {1, 888, 906, 907, 908},  {1, 893, 910, 911, 912},  {3, 927, 928, 929, 930},  {8, 932, 933, 934, -1},
    {8, 965, 966, 967, -1}};
// The text format dialog's chooser: no switch to test.
constexpr LinkRow kFormatRow = {35, -1, 822, 886, -1};

constexpr int kCopyVariable = 20, kText = 1;

std::string field_text(int tree, int field) {
  std::vector<char> b(1 << 15, 0);
  if (qe_get_textA(tree, field, b.data(), -1) < 0) return "";
  b.back() = 0;
  return b.data();
}

uint32_t rgb_word(int32_t colour) {
  int r = 0, g = 0, b = 0;
  if (colour >= 0 && colour < 256) {
    qe_get_color_nr(colour, &r, &g, &b);
  } else {
    const uint32_t c = static_cast<uint32_t>(colour);
    r = (c >> 24) & 0xFF, g = (c >> 16) & 0xFF, b = (c >> 8) & 0xFF;
  }
  return static_cast<uint32_t>(b & 0xFF) | static_cast<uint32_t>(g & 0xFF) << 8 | static_cast<uint32_t>(r & 0xFF) << 16;
}

int32_t colour_of(uint32_t word, uint32_t palette) {
  if (word & 0xFFFFFFu) {
    const uint32_t r = (word >> 16) & 0xFF, g = (word >> 8) & 0xFF, b = word & 0xFF;
    return static_cast<int32_t>(r << 24 | g << 16 | b << 8);
  }
  return static_cast<int32_t>(palette & 0xFF);
}

}  // namespace

const LinkRow* link_row(int object) {
  if (object == -1) return nullptr;
  for (const LinkRow& r : kRows)
    if (r.switch_object == object || r.choose == object) return &r;
  if (object == kFormatRow.choose) return &kFormatRow;
  return nullptr;
}

void check_variable_link(int switch_object) {
  const LinkRow* row = link_row(switch_object);
  if (!row || row->switch_object == -1) return;
  const int tree = row->tree;
  bool on = qe_get_switch(tree, row->switch_object) == 1;
  if (!on) {
    qe_set_text_unformatedA(tree, row->field, "", -1);
  } else {
    const std::string name = field_text(tree, row->field);
    hmi_project* p = hmied::hmi_editor_project();
    if (name.empty() || !p || !hmied::hmi_variable_exists(p, name.c_str())) {
      on = false;
      qe_set_switch(tree, row->switch_object, 0);
    }
  }
  for (int control : {row->field, row->choose, row->settings})
    if (control != -1) hmied::set_active(tree, control, on);
}

data_node* edit_variable_link(int event, data_node* action, int32_t* index, int32_t code, int tree, int object) {
  const LinkRow* row = link_row(event);
  if (!row) return action;
  hmied::HmiEditorState& s = hmied::hmi_editor();
  hmi_project* p = hmied::hmi_editor_project();
  const bool switched_off = row->switch_object != -1 && qe_get_switch(row->tree, row->switch_object) != 1;
  bool fresh = false, type_changed = false;
  if (!switched_off && p) {
    const int dialog = qe_rs_name();
    const data_node* node =
        hmied::hmi_variable_chooser(dialog, row->tree, event, p, action && action->name ? action->name : nullptr);
    qe__rs_change(dialog);
    if (node && node->name) {
      const std::string name = node->name;
      qe_set_text_unformatedA(row->tree, row->field, name.c_str(), -1);
      fresh = action == nullptr;
      data_node* bound = hmied::hmi_bind_variable(p, s.resource, tree, object, action, name.c_str(), nullptr);
      if (bound) {
        action = bound;
        const uint32_t cls = node->flags & HMI_CLASS_MASK;
        uint32_t access = code == HMI_SET_VARIABLE || code == HMI_INCREMENT_VARIABLE ? HMI_ACCESS_WRITE : HMI_ACCESS_READ;
        if (code == HMI_INPUT || code == HMI_BUTTON || code == HMI_SLIDER) access |= HMI_ACCESS_WRITE;
        hmied::hmi_set_object_action(action, code, access, action->animate, action->attributes, action->parameter, cls,
                                     action->password);
        type_changed = action->type != node->type;
        action->type = node->type;
        action->min = node->min;
        action->max = node->max;
        action->value = node->value;
      }
    }
  }
  s.project_changed = 1;
  if (row->switch_object != -1) check_variable_link(row->switch_object);
  if (row->settings != -1 && action && (action->code & HMI_CODE_MASK) == kText && (fresh || type_changed))
    text_format_dialog(tree, object, action);
  if (action && (action->code & HMI_CODE_MASK) == kCopyVariable) hmied::set_heap_text(&action->name, nullptr);
  if (index) {
    *index = -1;
    const hmi_object* o = action && p ? XML_FindObject(p, s.resource, tree, object) : nullptr;
    if (o && action >= o->references && action < o->references + o->reference_count)
      *index = static_cast<int32_t>(action - o->references);
  }
  return action;
}

int prune_object_actions(hmi_project* project, int32_t resource, int32_t tree, int32_t object, uint32_t allowed) {
  hmi_object* o = XML_FindObject(project, resource, tree, object);
  if (!o) return 0;
  int removed = 0;
  for (int32_t i = 0; o->references && i < o->reference_count;) {
    const int code = o->references[i].code & HMI_CODE_MASK;
    const int bit = code == HMI_SAVE_VARIABLE ? 22 : code - 1;
    if (code >= 1 && code <= HMI_SAVE_VARIABLE && (allowed >> bit) & 1u) {
      ++i;
      continue;
    }
    hmied::free_node_texts(&o->references[i]);
    hmied::remove_record(&o->references, &o->reference_count, i);
    ++removed;
  }
  return removed;
}

int32_t action_low_colour(const data_node* a) {
  return a ? colour_of(static_cast<uint32_t>(a->min_color), static_cast<uint32_t>(a->parameter)) : 0;
}

int32_t action_high_colour(const data_node* a) {
  return a ? colour_of(static_cast<uint32_t>(a->max_color), static_cast<uint32_t>(a->parameter) >> 16) : 0;
}

void store_action_colours(data_node* a, int32_t low, int32_t high, int32_t toggle) {
  if (!a) return;
  const uint32_t low_nr = low >= 0 && low < 256 ? static_cast<uint32_t>(low) : 0;
  const uint32_t high_nr = high >= 0 && high < 256 ? static_cast<uint32_t>(high) : 0;
  a->parameter = static_cast<int32_t>(low_nr | (static_cast<uint32_t>(toggle) & 0xFF) << 8 | high_nr << 16);
  a->min_color = static_cast<int32_t>(rgb_word(low));
  a->max_color = static_cast<int32_t>(rgb_word(high));
}

}  // namespace qe::treeed
