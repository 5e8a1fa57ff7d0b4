// Stand-ins of set_etext (61) and set_obj_help (141, the help text as given,
// not formatted) until the list and value handlers exist (edit
// values, templates and class strings of the current resource, redrawn
// through redraw_obj), and of what the text setters call in later parts.
#include <cstring>
#include <string>

#include "server/objects/standin_text_setters.h"

#include "client_args.h"
#include "lookup.h"
#include "resources.h"
#include "server/core/handlers.h"
#include "server/core/request_loop.h"
#include "server/core/standin_recording.h"
#include "server/objects/standin_object_changes.h"
#include "trees.h"

namespace qe {
namespace {

constexpr int32_t kUnchanged = -1;  // QE_DONT_CHANGE_STRING
constexpr int32_t kErrWrongType = 0x10156c02;

// The zero-terminated 16-bit text at a client address; false when it is no
// address of the task's module or not terminated inside it.
bool client_wide(const Call& c, int32_t address, std::u16string* out) {
  const size_t room = client_room(c, address);
  const auto* p = static_cast<const unsigned char*>(room >= 2 ? c.resolve(address, room) : nullptr);
  if (!p) return false;
  out->clear();
  for (size_t i = 0; i + 1 < room; i += 2) {
    const char16_t unit = char16_t(p[i] | p[i + 1] << 8);
    if (!unit) return true;
    out->push_back(unit);
  }
  return false;
}

void replace(char16_t** table, int32_t i, const char16_t* text) {
  if (!table) return;
  char16_t* copy = text ? mem_wcsdup(text) : nullptr;
  if (text && !copy) return;
  checked_free(table[i]);
  table[i] = copy;
}


}  // namespace

namespace handlers {

// (tree, object, text): an empty text removes the help text.
int32_t set_obj_help(Call& c) {
  if (c.arg[2] == kUnchanged) return 0;
  obj_rec* o = find_obj(c.arg[0], c.arg[1]);
  if (!o) return -1;
  std::u16string text;
  if (!client_wide(c, c.arg[2], &text)) return fail_request(kWrongAddress, __LINE__);
  set_obj_help_text(o, text.empty() ? nullptr : text.c_str());
  save_rsc_globals();
  return 0;
}

// (tree, object, value, template, class string): each -1 keeps its part.
int32_t set_etext(Call& c) {
  obj_rec* o = find_obj(c.arg[0], c.arg[1]);
  if (!o) return -1;
  const int32_t i = obj_etext_index(o);
  if (i < 0) {
    error_word = kErrWrongType;
    return -1;
  }
  char16_t** tables[3] = {rsc().etext_values, rsc().etext_templates, rsc().etext_classes};
  for (int k = 0; k < 3; ++k) {
    if (c.arg[2 + k] == kUnchanged) continue;
    std::u16string text;
    if (!client_wide(c, c.arg[2 + k], &text)) return fail_request(kWrongAddress, __LINE__);
    replace(tables[k], i, text.c_str());
  }
  redraw_obj(o);
  return 0;
}

}  // namespace handlers

namespace {
void note(const char* name, std::vector<int64_t> args) {
  if (standin_recording()) text_setter_calls().push_back({name, std::move(args)});
}
}  // namespace

std::vector<TextSetterCall>& text_setter_calls() {
  static std::vector<TextSetterCall> calls;
  return calls;
}

int32_t etext_step_cursor(obj_rec* field, int32_t step) {
  note("etext_step_cursor", {field ? field->name : -1, step});
  if (!field) return 0;
  const int32_t i = obj_etext_index(field);
  const char16_t* value = i >= 0 && rsc().etext_values ? rsc().etext_values[i] : nullptr;
  const int32_t end = value ? int32_t(std::char_traits<char16_t>::length(value)) : 0;
  if (step == 1 && field->v_pos < end) ++field->v_pos;
  if (step == 0 && field->v_pos > 0) --field->v_pos;
  return field->v_pos;
}

void list_build_tree_view(obj_rec* list) { note("list_build_tree_view", {list ? list->name : -1}); }
void list_copy_selection(obj_rec* list) { note("list_copy_selection", {list ? list->name : -1}); }
void free_list_copy(obj_rec* list) { note("free_list_copy", {list ? list->name : -1}); }
int32_t retext_resource(int32_t dst, int32_t src) {
  note("retext_resource", {dst, src});
  return 0;
}

}  // namespace qe
