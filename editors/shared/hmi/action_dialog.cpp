#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editors/shared/hmi/hmi_editor.h"
#include "editors/shared/hmi/hmi_heap.h"
#include "editors/shared/pools/pool_dialog.h"
#include "library/connection/error_report.h"
#include "library/core/heap.h"
#include "library/events/events.h"
#include "library/objects/choices.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"

namespace qe::hmied {
namespace {

constexpr int kTree = kActionTree;
constexpr int kSelector = 905, kPages = 909, kVariable = 916, kChooseVariable = 914, kVariableGroup = 919,
              kSecond = 977, kChooseSecond = 978, kWindow = 917, kPassword = 944, kChoosePassword = 945,
              kPasswordGroup = 822, kCall = 952, kWait = 953, kEmbed = 973, kOff = 955, kOn = 957, kValue = 520,
              kIncrement = 970, kChooseIncrement = 971, kFormat = 500, kMode = 510, kIndexGroup = 516,
              kIndexSwitch = 517, kIndexSpin = 518;
constexpr int kOk = -3, kCancel = -2, kClose = -8;
constexpr int kHidden = 0x100;
constexpr int kValuePage = 8;

// Offer bit and text-pool entry of each code, in the order they are added.
struct Offer {
  int code;
  int32_t bit;
  int text;
};
constexpr Offer kOffers[] = {{0, 0, 44},         {18, 0x20000, 52},  {20, 0x80000, 53},  {21, 0x400000, 75},
                             {19, 0x40000, 54},  {2, 0x2, 45},       {6, 0x20, 46},      {7, 0x40, 47},
                             {8, 0x80, 49},      {16, 0x8000, 50},   {17, 0x10000, 51},  {22, 0x100000, 55},
                             {23, 0x200000, 56}, {15, 0x4000, 57}};

// The dialog being shown.
struct Open {
  hmi_project* project = nullptr;
  data_node* object_action = nullptr;
  program_action* program = nullptr;
  int32_t offers = -1;
  int32_t code = 0;
  int32_t object_type = -1;
  int32_t object_length = 0;
  std::vector<int> selector_codes;
};
Open& open_dialog() {
  static Open o;
  return o;
}

std::string text_of(int object) {
  std::vector<char> b(1 << 16, 0);
  if (qe_get_textA(kTree, object, b.data(), -1) < 0) return "";
  b.back() = 0;
  return b.data();
}
void set_text(int object, const std::string& text) { qe_set_text_unformatedA(kTree, object, text.c_str(), -1); }
void show(int object, bool on) { qe_set_attr(kTree, object, kHidden, on ? 0 : 1); }

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

// The quoted value of key in an object action's argument text, as the
// runtime reads it (2,000 bytes at most).
std::string quoted(const char* text, const char* key) {
  std::vector<char> out(2048, 0);
  HMI_GetActionFromTextCtrl(text, key, out.data());
  return out.data();
}

std::string argument(const program_action* a, const char* key) {
  const char* v = a ? hmi_action_argument(a, 1, a->command ? a->command : "", key) : nullptr;
  if (v) return v;
  // An action without command word: its arguments all the same.
  const size_t n = std::strlen(key);
  for (int32_t i = 0; a && a->arguments && i < a->argument_count; ++i)
    if (a->arguments[i] && std::strncmp(a->arguments[i], key, n) == 0 && a->arguments[i][n] == '=')
      return a->arguments[i] + n + 1;
  return "";
}

void set_arguments(program_action* a, const char* command, const std::vector<std::string>& args) {
  set_heap_text(&a->command, command);
  for (int32_t i = 0; a->arguments && i < a->argument_count; ++i)
    if (a->arguments[i]) qe_free(a->arguments[i]);
  if (a->arguments) qe_free(a->arguments);
  a->arguments = nullptr;
  a->argument_count = 0;
  if (args.empty()) return;
  a->arguments = static_cast<char**>(qe_alloc(static_cast<long>(sizeof(char*) * args.size())));
  if (!a->arguments) return;
  for (const std::string& s : args) a->arguments[a->argument_count++] = heap_text(s);
}

// The call text before "-embed=" and the target after "embed=".
void split_call(const std::string& text, std::string* call, std::string* target) {
  const size_t embed = text.find("-embed=");
  *call = trimmed(text.substr(0, embed));
  const size_t t = text.find("embed=");
  *target = t == std::string::npos ? "" : text.substr(t + 6);
}

std::string built_call(const std::string& call_field, const std::string& target) {
  std::string call = trimmed(call_field.substr(0, call_field.find("-embed=")));
  if (!target.empty()) call += " -embed=" + target;
  return call;
}

int selected_window() {
  int32_t* values = nullptr;
  char** list = nullptr;
  int count = 0, pos = 0;
  int id = -1;
  if (qe_get_para_objA(kTree, kWindow, &list, &values, &count, &pos) >= 0 && values && pos >= 0 && pos < count)
    id = values[pos];
  if (list) qe_free_list(list, count);
  if (values) qe_free(values);
  return id;
}

std::string window_name(int id) {
  if (id < 0) return "";
  const int before = qe_rs_name();
  qe__rs_change(hmi_editor().resource);
  char name[256] = {};
  qe_get_name(id, -1, name);
  name[sizeof name - 1] = 0;
  qe__rs_change(before);
  return name;
}

void fill_windows(const Open& o, int32_t selected, int kind) {
  const int own = o.object_action ? o.object_action->window_id : -1;
  pools::fill_window_choice(kTree, kWindow, hmi_editor().resource, own, selected, kind);
}

void enable(bool variable, bool password) {
  show(kVariableGroup, variable);
  set_active(kTree, kVariable, variable);
  set_active(kTree, kChooseVariable, variable);
  show(kPasswordGroup, password);
  set_active(kTree, kPassword, password);
  set_active(kTree, kChoosePassword, password);
}

bool indexed_type(int type) { return type == 7 || type == 8 || type == 35 || type == 36; }

uint32_t access_for(int code) {
  if (code == HMI_SET_VARIABLE || code == HMI_INCREMENT_VARIABLE) return HMI_ACCESS_WRITE;
  if (code == HMI_INPUT || code == HMI_BUTTON || code == HMI_SLIDER) return HMI_ACCESS_READ | HMI_ACCESS_WRITE;
  return HMI_ACCESS_READ;
}

// The chooser at a button of the dialog; the chosen node or null.
const data_node* choose(int button, const std::string& preselected) {
  const int here = qe_rs_name();
  const data_node* n = hmi_variable_chooser(here, kTree, button, open_dialog().project, preselected.c_str());
  qe__rs_change(here);
  return n;
}

// The variable chosen for an object action becomes its variable.
void bind_chosen(Open& o, const data_node& node) {
  data_node* a = o.object_action;
  if (!a) return;
  const int code = a->code & HMI_CODE_MASK;
  hmi_bind_variable(o.project, a->resource_id, a->window_id, a->object_id, a, node.name, nullptr);
  hmi_set_object_action(a, a->code, access_for(code), nullptr, nullptr, 0, node.flags & HMI_CLASS_MASK, nullptr);
  a->type = node.type;
  a->min = node.min;
  a->max = node.max;
  a->value = node.value;
}

void take_ok(Open& o) {
  const std::string variable = text_of(kVariable), second = text_of(kSecond);
  const int page = qe_get_pos(kTree, kPages);
  if (program_action* a = o.program) {
    const int code = o.code;
    a->code = code;
    switch (code) {
      case HMI_OPEN_WINDOW: {
        const int id = selected_window();
        const std::string name = window_name(id);
        set_arguments(a, "OPEN_WINDOW", name.empty() ? std::vector<std::string>{} : std::vector<std::string>{"name=" + name});
        a->window_id = id;
        break;
      }
      case HMI_SHELL_COMMAND: {
        const std::string target = text_of(kEmbed);
        set_arguments(a, "SHELL_COMMAND", {"call=" + built_call(text_of(kCall), target), "wait=false"});
        hmi_embed_ids(hmi_editor().resource, target.c_str(), &a->window_id, &a->object_id);
        break;
      }
      case HMI_SET_VARIABLE: {
        std::vector<std::string> args;
        if (!variable.empty()) {
          args.push_back("variable=" + variable);
          if (page == kValuePage) {
            args.push_back("value=" + text_of(kValue));
          } else {
            args.push_back("off=" + text_of(kOff));
            args.push_back("on=" + text_of(kOn));
          }
          args.push_back("access=W");
        }
        set_arguments(a, "SET_VARIABLE", args);
        break;
      }
      case HMI_COPY_VARIABLE:
        set_arguments(a, "COPY_VARIABLE", !variable.empty() && !second.empty()
                                              ? std::vector<std::string>{"from=" + variable, "to=" + second}
                                              : std::vector<std::string>{});
        break;
      case HMI_SAVE_VARIABLE: set_arguments(a, "SAVE_VARIABLE", {"variable=" + variable}); break;
      default:
        // The writer leaves out an action without command word.
        if ((!a->command || !*a->command) && hmi_action_word(code)) set_heap_text(&a->command, hmi_action_word(code));
        break;
    }
    return;
  }
  data_node* a = o.object_action;
  if (!a) return;
  const int code = o.code;
  const std::string password = text_of(kPassword);
  const bool with_password = code == 2 || (code >= 6 && code <= 8) || (code >= 15 && code <= 20);
  set_heap_text(&a->password, with_password && !password.empty() ? password.c_str() : nullptr);
  int32_t count = 0, index = 0;
  char spin[64] = {};
  qe_get_spin_controlA(kTree, kIndexSpin, &count, &index, spin);
  const bool indexed = qe_get_switch(kTree, kIndexSwitch) == 1 && o.object_length > 0;
  a->code = indexed ? static_cast<int32_t>(HMI_CODE_INDEXED | (static_cast<uint32_t>(index) << 8) | static_cast<uint32_t>(code))
                    : code;
  auto name_from_field = [&] { set_heap_text(&a->name, variable.c_str(), true); };
  switch (code) {
    case HMI_SET_VARIABLE:
      name_from_field();
      set_heap_text(&a->attributes, page == kValuePage ? ("value=\"" + text_of(kValue) + "\"").c_str()
                                                       : ("off=\"" + text_of(kOff) + "\" on=\"" + text_of(kOn) + "\"").c_str());
      break;
    case HMI_INCREMENT_VARIABLE:
      name_from_field();
      set_heap_text(&a->attributes, ("increment=\"" + text_of(kIncrement) + "\"").c_str());
      if (qe_get_pos(kTree, kMode) == 1) a->flags |= HMI_NODE_CYCLIC;
      else a->flags &= ~static_cast<uint32_t>(HMI_NODE_CYCLIC);
      break;
    case HMI_COPY_VARIABLE:
      if (!variable.empty() && !second.empty())
        set_heap_text(&a->attributes, ("from=\"" + variable + "\" to=\"" + second + "\"").c_str());
      break;
    case HMI_SAVE_VARIABLE:
      name_from_field();
      set_heap_text(&a->text_value, nullptr);
      set_heap_text(&a->attributes, nullptr);
      break;
    case HMI_SHELL_COMMAND:
      a->parameter = qe_get_switch(kTree, kWait) == 1 ? 0 : 1;
      set_heap_text(&a->attributes, built_call(text_of(kCall), text_of(kEmbed)).c_str());
      break;
    case HMI_INPUT:
      name_from_field();
      set_heap_text(&a->attributes, qe_get_pos(kTree, kFormat) == 1 ? "hex" : nullptr);
      break;
    case HMI_OPEN_WINDOW:
    case HMI_CLOSE_WINDOW:
    case HMI_CLOSE_WINDOWS_ABOVE: a->parameter = selected_window(); break;
    default: break;
  }
}

}  // namespace

std::vector<int> hmi_selector_codes(int32_t offers) {
  std::vector<int> codes;
  for (const Offer& o : kOffers)
    if (o.bit == 0 || (offers & o.bit)) codes.push_back(o.code);
  return codes;
}

int hmi_selector_add(int tree, int object, int32_t offers) {
  struct Entry {
    std::string name;
    int code;
  };
  std::vector<Entry> entries;
  const int before = qe_rs_name();
  qe__rs_change(hmi_editor().forms);
  for (int code : hmi_selector_codes(offers)) {
    const Offer* o = std::find_if(std::begin(kOffers), std::end(kOffers), [&](const Offer& x) { return x.code == code; });
    char name[512] = {};
    qe_get_textA(QE_TEXT_POOL_ID, o->text, name, 0);
    name[sizeof name - 1] = 0;
    entries.push_back({name, code});
  }
  qe__rs_change(before);
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  std::vector<const char*> texts;
  std::vector<int32_t> values;
  open_dialog().selector_codes.clear();
  for (const Entry& e : entries) {
    texts.push_back(e.name.c_str());
    values.push_back(e.code);
    open_dialog().selector_codes.push_back(e.code);
  }
  qe_set_para_objA(tree, object, texts.data(), values.data(), static_cast<int>(texts.size()), 0);
  return static_cast<int>(texts.size());
}

std::string hmi_action_line(const program_action& a) {
  struct Line {
    int code;
    const char* text;
    const char* key;
  };
  static const Line kLines[] = {
      {2, "EDIT_VALUE\t", "variable"},        {6, "OPEN_WINDOW\t", "name"},
      {7, "CLOSE_WINDOW\t", "name"},          {8, "CLOSE_WINDOWS_ABOVE\t", "name"},
      {15, "EXIT\t", nullptr},                {16, "SELECT_LANGUAGE\t", nullptr},
      {17, "SHELL_COMMAND\t", "call"},        {18, "SET_VARIABLE\t", "variable"},
      {19, "INCREMENT_VARIABLE\t", "variable"}, {20, "COPY_VARIABLE\t", "from"},
      {21, "SAVE_VARIABLE\t", "variable"},    {22, "SHOW_WINDOW\t", "variable"},
      {23, "SHOW_MESSAGE\t", "variable"}};
  const int code = a.code & HMI_CODE_MASK;
  for (const Line& l : kLines) {
    if (l.code != code) continue;
    std::string line = l.text;
    if (l.key) line += argument(&a, l.key);
    return line;
  }
  return "";
}

void hmi_embed_ids(int resource, const char* target, int32_t* window, int32_t* object) {
  if (window) *window = -1;
  if (object) *object = -1;
  if (!target || !*target) return;
  const std::string t = target;
  const size_t comma = t.find(',');
  const std::string wname = t.substr(0, comma), oname = comma == std::string::npos ? "" : t.substr(comma + 1);
  const int before = qe_rs_name();
  qe__rs_change(resource);
  int32_t c1 = 0, c2 = 0;
  char** trees = nullptr;
  const int nt = qe_get_tree_defs(&c1, &c2, &trees);
  for (int i = 0; trees && i < nt; ++i)
    if (trees[i] && wname == trees[i]) {
      if (window) *window = i;
      break;
    }
  if (trees) qe_free_list(trees, nt);
  char** objects = nullptr;
  const int no = oname.empty() ? 0 : qe_get_obj_defs(&c1, &c2, &objects);
  for (int i = 0; objects && i < no; ++i)
    if (objects[i] && oname == objects[i]) {
      if (object) *object = i;
      break;
    }
  if (objects) qe_free_list(objects, no);
  qe__rs_change(before);
}

void hmi_action_dialog_setup(const Object* /*object*/, data_node* oa, program_action* pa, int32_t flags) {
  Open& o = open_dialog();
  if (flags >= -1) hmi_selector_add(kTree, kSelector, o.offers);
  set_text(kVariable, "");
  const int code = o.code;
  // The index of an object action on an object with entries.
  const bool indexed_kind = oa && indexed_type(o.object_type) && o.object_length > 0;
  if (indexed_kind) {
    const uint32_t word = static_cast<uint32_t>(oa->code);
    const bool on = (word & HMI_CODE_INDEXED) != 0;
    show(kIndexGroup, true);
    qe_set_switch(kTree, kIndexSwitch, on ? 1 : 0);
    qe_set_spin_controlA(kTree, kIndexSpin, o.object_length, static_cast<int>((word >> 8) & 0xFFFFF), nullptr);
    set_active(kTree, kIndexSwitch, true);
    set_active(kTree, kIndexSpin, on);
  } else {
    qe_set_switch(kTree, kIndexSwitch, 0);
    qe_set_spin_controlA(kTree, kIndexSpin, 0, 0, nullptr);
    show(kIndexGroup, false);
    set_active(kTree, kIndexSwitch, false);
    set_active(kTree, kIndexSpin, false);
  }
  auto page = [](int p) { qe_set_pos(kTree, kPages, p); };
  auto clear_fields = [] {
    for (int f : {kPassword, kCall, kEmbed, kOff, kOn, kValue, kIncrement, kSecond}) set_text(f, "");
  };
  const char* attributes = oa ? oa->attributes : nullptr;
  switch (code) {
    case HMI_INPUT:
      page(7);
      if (oa) set_text(kVariable, oa->name ? oa->name : "");
      qe_set_pos(kTree, kFormat, attributes && std::strstr(attributes, "hex") ? 1 : 0);
      enable(oa != nullptr, oa != nullptr);
      break;
    case HMI_OPEN_WINDOW:
    case HMI_CLOSE_WINDOW:
    case HMI_CLOSE_WINDOWS_ABOVE:
      if (oa) {
        page(1);
        fill_windows(o, oa->parameter, code == HMI_CLOSE_WINDOW ? 7 : 0);
        enable(true, true);
      } else if (code == HMI_OPEN_WINDOW) {
        page(1);
        fill_windows(o, hmi_action_argument_id(o.project, pa, 1, pa->command ? pa->command : "", "name"), 0);
        enable(true, true);
      } else {
        enable(false, false);
      }
      break;
    case HMI_EXIT:
      page(2);
      clear_fields();
      enable(false, true);
      break;
    case HMI_SELECT_LANGUAGE:
      page(2);
      enable(false, oa != nullptr);
      break;
    case HMI_SHELL_COMMAND: {
      page(3);
      std::string call, target;
      split_call(oa ? (attributes ? attributes : "") : argument(pa, "call"), &call, &target);
      set_text(kCall, call);
      set_text(kEmbed, target);
      qe_set_switch(kTree, kWait, oa && oa->parameter == 0 ? 1 : 0);
      set_text(kPassword, "");
      enable(false, false);
      break;
    }
    case HMI_SET_VARIABLE:
      if (oa) {
        set_text(kVariable, oa->name ? oa->name : "");
        if (attributes && std::strstr(attributes, "value=")) {
          set_text(kValue, quoted(attributes, "value="));
          page(8);
        } else {
          set_text(kOff, quoted(attributes, "off="));
          set_text(kOn, quoted(attributes, "on="));
          page(4);
        }
      } else {
        page(8);
        set_text(kVariable, argument(pa, "variable"));
        set_text(kValue, argument(pa, "value"));
      }
      enable(true, true);
      break;
    case HMI_INCREMENT_VARIABLE:
      page(5);
      if (oa) {
        set_text(kVariable, oa->name ? oa->name : "");
        set_text(kIncrement, quoted(attributes, "increment="));
        qe_set_pos(kTree, kMode, (oa->flags & HMI_NODE_CYCLIC) ? 1 : 0);
      }
      enable(oa != nullptr, oa != nullptr);
      break;
    case HMI_COPY_VARIABLE:
      page(6);
      set_text(kVariable, oa ? quoted(attributes, "from=") : argument(pa, "from"));
      set_text(kSecond, oa ? quoted(attributes, "to=") : argument(pa, "to"));
      enable(true, false);
      break;
    case HMI_SAVE_VARIABLE:
      page(0);
      set_text(kVariable, oa && oa->name ? oa->name : "");
      enable(true, false);
      break;
    default:
      page(2);
      clear_fields();
      enable(false, false);
      break;
  }
  // The first entry of the code, else the first one.
  const auto at = std::find(o.selector_codes.begin(), o.selector_codes.end(), code);
  qe_set_pos(kTree, kSelector, at == o.selector_codes.end() ? 0 : static_cast<int>(at - o.selector_codes.begin()));
  const char* password = oa ? oa->password : pa ? pa->password : nullptr;
  set_text(kPassword, password ? password : "");
}

int hmi_action_dialog(hmi_project* project, data_node* oa, program_action* pa, int32_t offers) {
  HmiEditorState& s = hmi_editor();
  if ((!oa && !pa) || s.forms < 0) return 0;
  Open& o = open_dialog();
  o = Open{};
  o.project = project ? project : hmi_editor_project();
  o.object_action = oa;
  o.program = pa;
  o.offers = oa ? kObjectActionOffers : offers;
  o.code = (oa ? oa->code : pa->code) & HMI_CODE_MASK;
  if (pa && o.code == 0 && pa->command) o.code = hmi_action_code(pa->command);
  Object object{};
  if (oa) {
    const int before = qe_rs_name();
    qe__rs_change(s.resource);
    // An object the resource lacks is no error to show; only objects with
    // entries have a length.
    const int mode = qe_error_action(QE_ERROR_NOTE, nullptr);
    if (qe_get_obj_desc(oa->window_id, oa->object_id, &object) == 1) {
      o.object_type = object.typ;
      if (indexed_type(object.typ)) o.object_length = std::max(0, qe_get_length(oa->window_id, oa->object_id));
    }
    qe_error_action(mode, nullptr);
    qe__rs_change(before);
  }
  const int before = qe_rs_name();
  qe__rs_change(s.forms);
  hmi_action_dialog_setup(&object, oa, pa, -1);
  qe_set_keyboard_focus(kTree, kSelector);
  const int form = qe_form_draw(kTree);
  int end = kCancel;
  for (;;) {
    const int code = qe_event();
    qe__rs_change(s.forms);
    if (code == kOk || code == kCancel || code == kClose) {
      end = code == kOk ? kOk : kCancel;
      break;
    }
    switch (code) {
      case kIndexSwitch: set_active(kTree, kIndexSpin, qe_get_switch(kTree, kIndexSwitch) == 1); break;
      case kSelector: {
        const int pos = qe_get_pos(kTree, kSelector);
        if (pos >= 0 && pos < static_cast<int>(o.selector_codes.size())) o.code = o.selector_codes[static_cast<size_t>(pos)];
        if (oa) oa->code = (oa->code & ~HMI_CODE_MASK) | o.code;
        if (pa) pa->code = o.code;
        hmi_action_dialog_setup(&object, oa, pa, -2);
        break;
      }
      case kWindow: {
        const int id = selected_window();
        if (pa) set_arguments(pa, pa->command, {"name=" + window_name(id)});
        if (oa) oa->parameter = id;
        break;
      }
      case kChoosePassword:
        if (const data_node* n = choose(code, text_of(kPassword)); n && n->name) set_text(kPassword, n->name);
        break;
      case kChooseIncrement: {
        // "-$(name)", "$(name)" or a number.
        const std::string t = text_of(kIncrement);
        const bool minus = !t.empty() && t[0] == '-';
        std::string name;
        const size_t ref = t.find("$(");
        if (ref != std::string::npos && ref == (minus ? 1u : 0u)) {
          const size_t close = t.find(')', ref);
          name = t.substr(ref + 2, close == std::string::npos ? std::string::npos : close - ref - 2);
        }
        if (const data_node* n = choose(code, name); n && n->name)
          set_text(kIncrement, std::string(minus ? "-$(" : "$(") + n->name + ")");
        break;
      }
      case kChooseVariable:
      case kChooseSecond: {
        const int field = code == kChooseVariable ? kVariable : kSecond;
        const data_node* n = choose(code, text_of(field));
        if (!n || !n->name) break;
        set_text(field, n->name);
        if (code == kChooseVariable) bind_chosen(o, *n);
        break;
      }
      default: break;
    }
  }
  qe__rs_change(s.forms);
  if (end == kOk) take_ok(o);
  if (form > 0) qe_form_redraw(form);
  if (before != -1) qe__rs_change(before);
  if (end != kOk) return 0;
  ++s.actions_changed;
  return 1;
}

}  // namespace qe::hmied
