#include "editors/treeed/dialogs/text_format_dialog.h"

#include <cstring>

#include "editors/shared/hmi/hmi_editor.h"
#include "editors/shared/hmi/hmi_heap.h"
#include "editors/treeed/dialogs/button_common.h"
#include "editors/treeed/dialogs/variable_links.h"
#include "editors/treeed/treeed_state.h"
#include "library/events/events.h"
#include "library/objects/choices.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"

namespace qe::treeed {
namespace {

constexpr int kT = kTextFormatTree;
enum : int {
  kFormat = 813, kPlaceholder = 958, kUnitList = 962, kUnitSwitch = 964, kDescription = 905, kStringMark = 909,
  kFromSwitch = 890, kFromName = 822, kFromChoose = 886, kOk = 797, kCancel = 796,
};
constexpr int kKeyEvent = -26, kCloseEvent = -8, kEnter = 13, kEsc = 27;
constexpr int kNoUnitText = 126;
constexpr int32_t kTextCode = 1;

bool is_integer(int type) { return type >= HMI_SINT8 && type <= HMI_UINT64; }

// The object's actions move when one is added: they are found again by place.
struct ActionPlace {
  hmi_object* owner = nullptr;
  long index = -1;
};
ActionPlace place_of(const data_node* action, int tree, int object) {
  hmi_project* p = hmied::hmi_editor_project();
  hmi_object* o = p ? XML_FindObject(p, hmied::hmi_editor().resource, tree, object) : nullptr;
  if (!o || !action || action < o->references || action >= o->references + o->reference_count) return {};
  return {o, static_cast<long>(action - o->references)};
}
data_node* again(const ActionPlace& at, int tree, int object, data_node* fallback) {
  if (at.index < 0) return fallback;
  hmi_project* p = hmied::hmi_editor_project();
  hmi_object* o = p ? XML_FindObject(p, hmied::hmi_editor().resource, tree, object) : nullptr;
  return o && at.index < o->reference_count ? &o->references[at.index] : fallback;
}

// The TEXT action the object has for the variable `name`.
data_node* text_action_for(const char* name, int tree, int object) {
  hmi_project* p = hmied::hmi_editor_project();
  hmi_object* o = p && name ? XML_FindObject(p, hmied::hmi_editor().resource, tree, object) : nullptr;
  for (int32_t i = 0; o && i < o->reference_count; ++i) {
    data_node& a = o->references[i];
    if ((a.code & HMI_CODE_MASK) == kTextCode && a.name && std::strcmp(a.name, name) == 0) return &a;
  }
  return nullptr;
}

std::u16string pool_text(int id) {
  char16_t text[512] = {};
  const int back = qe_rs_name();
  qe__rs_change(editor().editor_forms);
  qe_get_textW(QE_TEXT_POOL, id, text, -1);
  qe__rs_change(back);
  text[511] = 0;
  return text;
}

}  // namespace

const char* default_format(int32_t type) {
  if (is_integer(type)) return "$(x)";
  if (type == HMI_FLOAT || type == HMI_DOUBLE) return "$(f)";
  if (type == HMI_STRING) return "$(s)";
  return "";
}

std::u16string TextFormatDialog::format() const { return field_text(kT, kFormat, kFormatLength); }

void TextFormatDialog::set_format(const std::u16string& text) {
  const std::u16string value = text.substr(0, kFormatLength);
  // Value, template and mask of the full length do not fit one call: the
  // field is made first, its text set after.
  const std::u16string templ(kFormatLength, u'_'), mask(kFormatLength, u'x');
  qe_set_etextW(kT, kFormat, u"", templ.c_str(), mask.c_str());
  qe_set_text_unformatedW(kT, kFormat, value.c_str(), -1);
}

namespace {

// The description of the value variable and what follows from its type.
void describe_value(TextFormatDialog& d) {
  hmi_project* p = hmied::hmi_editor_project();
  const data_node* node = d.action;
  if (d.action->from && p)
    if (const data_node* n = HMI_FindVariableInModelDescription(p, d.action->from)) node = n;
  const std::string text = node ? hmied::hmi_type_description(*node) : "";
  d.value_type = node ? node->type : HMI_INVALID_TYPE;
  qe_set_text_unformatedA(kT, kDescription, text.c_str(), -1);
  set_switch_on(kT, kStringMark, text.find("tring") != std::string::npos);
}

// The unit list: text 126, then the project's unit variables.
void fill_units(TextFormatDialog& d) {
  hmi_project* p = hmied::hmi_editor_project();
  d.units.clear();
  if (!p || p->model_count <= 0 || !p->models) {
    enable_control(kT, kUnitSwitch, false);
    return;
  }
  d.units = unit_variables(p);
  std::vector<std::u16string> lines{pool_text(kNoUnitText)};
  for (const UnitVariable& u : d.units) lines.push_back(utf16_from_utf8(u.short_name.c_str()));
  std::vector<const char16_t*> list;
  std::vector<int32_t> values;
  for (size_t i = 0; i < lines.size(); ++i) list.push_back(lines[i].c_str()), values.push_back(int32_t(i));
  const int at = unit_list_position(d.units, d.format());
  qe_set_para_objW(kT, kUnitList, list.data(), values.data(), int(list.size()), at);
  enable_control(kT, kUnitSwitch, at > 0);
}

// The value variable changed: its description, and the placeholder that
// suits a string or any other value.
void value_changed(TextFormatDialog& d) {
  describe_value(d);
  const bool string = d.value_type == HMI_STRING;
  if (!string) qe_set_pos(kT, kPlaceholder, 0);
  d.set_format(replace_placeholder(d.format(), string ? u"$(s)" : u""));
}

void from_switched(TextFormatDialog& d) {
  const bool on = switch_on(kT, kFromSwitch);
  enable_control(kT, kFromName, on);
  enable_control(kT, kFromChoose, on);
  if (on) {
    const ActionPlace at = place_of(d.action, d.tree, d.object);
    data_node* made = edit_variable_link(kFromChoose, nullptr, nullptr, kTextCode, d.tree, d.object);
    d.action = again(at, d.tree, d.object, d.action);
    if (made && made != d.action && made->name) {
      hmied::set_heap_text(&d.action->from, made->name);
    } else {
      set_switch_on(kT, kFromSwitch, false);
      enable_control(kT, kFromName, false);
      enable_control(kT, kFromChoose, false);
    }
  } else {
    qe_set_text_unformatedA(kT, kFromName, "", -1);
    hmied::set_heap_text(&d.action->from, nullptr);
  }
  value_changed(d);
}

// Another from variable: the TEXT action made for the previous one is bound
// to it, so that choices do not pile up actions.
void from_chosen(TextFormatDialog& d) {
  const int before_type = d.value_type;
  const ActionPlace at = place_of(d.action, d.tree, d.object);
  data_node* bound = text_action_for(d.action->from, d.tree, d.object);
  bound = edit_variable_link(kFromChoose, bound, nullptr, kTextCode, d.tree, d.object);
  d.action = again(at, d.tree, d.object, d.action);
  if (!bound || bound == d.action || !bound->name) return;
  hmied::set_heap_text(&d.action->from, bound->name);
  describe_value(d);
  if (d.value_type == HMI_STRING || d.value_type != before_type) {
    if (d.value_type != HMI_STRING) qe_set_pos(kT, kPlaceholder, 0);
    d.set_format(replace_placeholder(d.format(), d.value_type == HMI_STRING ? u"$(s)" : u""));
  } else if (d.value_type != HMI_STRING) {
    qe_set_pos(kT, kPlaceholder, 0);
  }
}

}  // namespace

bool TextFormatDialog::open(int window_tree, int edited_object, data_node* text_action) {
  if (!text_action) return false;
  tree = window_tree, object = edited_object, action = text_action;
  before = qe_rs_name();
  copy = hmied::hmi_place_dialog(editor().editor_forms, kT, editor().work, tree, object);
  if (copy < 0) return false;
  qe__rs_change(copy);
  const char* stored = action->attributes && *action->attributes ? action->attributes : default_format(action->type);
  std::u16string text = utf16_from_utf8(stored);
  const int position = placeholder_position(text);
  hmied::hmi_copy_help_text(kT, kPlaceholder, position);
  if (text.empty() && action->type != HMI_STRING) text = u"$(s)";
  set_format(text);
  fill_units(*this);
  set_switch_on(kT, kUnitSwitch, format().find(u"$(UNIT)") != std::u16string::npos);
  describe_value(*this);
  const bool from = action->from && *action->from;
  set_switch_on(kT, kFromSwitch, is_integer(action->type) && from);
  qe_set_text_unformatedA(kT, kFromName, from ? action->from : "", -1);
  const bool on = switch_on(kT, kFromSwitch);
  enable_control(kT, kFromName, on);
  enable_control(kT, kFromChoose, on);
  qe_set_keyboard_focus(kT, kPlaceholder);
  return true;
}

int TextFormatDialog::event(int code, int key) {
  qe__rs_change(copy);
  if ((code == kKeyEvent && key == kEnter) || code == kOk) {
    hmied::set_heap_text(&action->attributes, utf8_from_utf16(format()).c_str());
    return 1;
  }
  if ((code == kKeyEvent && key == kEsc) || code == kCancel || code == kCloseEvent || code == -2) return -1;
  switch (code) {
    case kPlaceholder: {
      const int at = qe_get_pos(kT, kPlaceholder);
      const char* with = at > 0 && at < kPlaceholderCount ? kPlaceholders[at].placeholder : "";
      set_format(replace_placeholder(format(), utf16_from_utf8(with)));
      break;
    }
    case kUnitList: {
      const int at = qe_get_pos(kT, kUnitList);
      if (at > 0 && size_t(at) <= units.size()) {
        const std::u16string name = utf16_from_utf8(units[size_t(at) - 1].full.c_str());
        set_format(set_unit_variable(format(), &name));
        enable_control(kT, kUnitSwitch, true);
      } else {
        set_format(set_unit_variable(format(), nullptr));
        set_switch_on(kT, kUnitSwitch, false);
        enable_control(kT, kUnitSwitch, false);
      }
      set_format(set_unit_placeholder(format(), switch_on(kT, kUnitSwitch)));
      break;
    }
    case kUnitSwitch: set_format(set_unit_placeholder(format(), switch_on(kT, kUnitSwitch))); break;
    case kFromSwitch: from_switched(*this); break;
    case kFromChoose: from_chosen(*this); break;
    default: break;
  }
  return 0;
}

void TextFormatDialog::close() {
  if (copy >= 0) qe_rs_free(copy);
  copy = -1;
  if (before != -1) qe__rs_change(before);
}

int text_format_dialog(int tree, int object, data_node* action) {
  TextFormatDialog d;
  if (!d.open(tree, object, action)) {
    d.close();
    return 0;
  }
  const int form = qe_form_draw(kT);
  int end = 0;
  while (end == 0) {
    const int code = qe_event();
    Qe_event ev{};
    qe_get_event_info(&ev);
    end = d.event(code, ev.button);
  }
  if (form > 0) qe_form_redraw(form);
  d.close();
  return end == 1 ? 1 : 0;
}

}  // namespace qe::treeed
