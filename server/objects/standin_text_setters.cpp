// Stand-ins of set_text (52), set_caption (191), set_etext (61) and
// set_obj_help (141) until the object text handlers exist: texts of
// text-table objects and of text-pool and font-pool entries, captions of
// windows, lists, list texts and graphic boxes, edit values, templates and
// class strings, and help texts (as given, not formatted) of the current
// resource. No list lines, elements, system texts or repetition forms; an
// object is redrawn through redraw_obj.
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

// The text of a text-pool or font-pool entry (the font's name).
int32_t set_pool_text(const Call& c) {
  pool_entry* e = find_pool_item(c.arg[0], c.arg[1]);
  if (!e) return -1;
  std::u16string text;
  if (!client_wide(c, c.arg[2], &text)) return fail_request(kWrongAddress, __LINE__);
  char16_t* copy = mem_wcsdup(text.c_str());
  if (!copy) return -1;
  checked_free(e->data);
  e->data = copy;
  e->size = static_cast<int32_t>((text.size() + 1) * 2);
  return 1;
}

// Lists, list texts and graphic boxes show their text-table text as a caption.
bool caption_type(int32_t type) { return type == QE_FIRSTOBJECT || type == 6 || type == 21 || type == 32; }

}  // namespace

namespace handlers {

int32_t set_text(Call& c) {
  if (c.arg[2] == kUnchanged) return 0;
  if (c.arg[0] == QE_TEXT_POOL || c.arg[0] == QE_FONT_POOL) return set_pool_text(c);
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
  if (!caption_type(o->typ) || (o->typ == 21 && (o->attr & kAttrImageFromPool))) {
    error_word = kErrWrongType;
    return -1;
  }
  std::u16string text;
  if (!client_wide(c, c.arg[2], &text)) return fail_request(kWrongAddress, __LINE__);
  set_obj_text(o, text.c_str());
  save_rsc_globals();
  return 0;
}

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
}  // namespace qe
