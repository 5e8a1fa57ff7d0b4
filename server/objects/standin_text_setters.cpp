// Stand-ins of set_text (52), set_caption (191) and set_etext (61) until the
// object text handlers exist: texts of text-table objects, window captions
// and edit values, templates and class strings of the current resource. No
// lists, elements, pools, system texts or repetition forms; an object is
// redrawn through redraw_obj.
#include <cstring>
#include <string>

#include "client_args.h"
#include "lookup.h"
#include "resources.h"
#include "server/core/handlers.h"
#include "server/core/request_loop.h"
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

bool text_table_type(int32_t type) {
  switch (type) {
    case 1: case 2: case 5: case 10: case 15: case 16: case 20: case 24: return true;
    default: return false;
  }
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

int32_t set_text(Call& c) {
  if (c.arg[2] == kUnchanged) return 0;
  obj_rec* o = find_obj(c.arg[0], c.arg[1]);
  if (!o) return -1;
  std::u16string text;
  if (!client_wide(c, c.arg[2], &text)) return fail_request(kWrongAddress, __LINE__);
  if (o->typ == QE_ETEXT) {
    const int32_t i = obj_etext_index(o);
    if (i < 0) return -1;
    replace(rsc().etext_values, i, text.c_str());
  } else if (text_table_type(o->typ)) {
    set_obj_text(o, text.c_str());
    save_rsc_globals();  // the table may have grown
  } else {
    error_word = kErrWrongType;
    return -1;
  }
  redraw_obj(o);
  return 1;
}

int32_t set_caption(Call& c) {
  if (c.arg[2] == kUnchanged) return 0;
  obj_rec* o = find_obj(c.arg[0], c.arg[1]);
  if (!o) return -1;
  if (o->typ != QE_FIRSTOBJECT) {
    error_word = kErrWrongType;
    return -1;
  }
  std::u16string text;
  if (!client_wide(c, c.arg[2], &text)) return fail_request(kWrongAddress, __LINE__);
  set_obj_text(o, text.c_str());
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
}  // namespace qe
