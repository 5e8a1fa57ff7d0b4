// The F attribute: how the browser may interact with an object.
#include <string>

#include "server/objects/lists/list_common.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/refresh_rects.h"
#include "web_commands.h"
#include "web_display.h"

namespace qe {
namespace {

constexpr long kOperable = 256;
constexpr long kOperableAlone = 512;

bool operable_type(int16_t t) {
  switch (t) {
    case 3: case 6: case 23: case 25: case 26: case 32: case 33: case 34: case 36:
      return true;
    default:
      return false;
  }
}

// Named elements the pointer operates: two-state ones and those dragged
// along a path.
int operable_elements(const obj_rec* o) {
  const gbox_rec* box = gbox_of_object(o);
  if (!box || !box->entries) return 0;
  int n = 0;
  for (int32_t i = 0; i < box->entry_count; ++i) {
    const gbox_name_entry& e = box->entries[i];
    if ((e.flags & kEntryValueRange) || ((e.flags & kEntryAlongPath) && e.path_count > 0)) ++n;
  }
  return n;
}

// The registers enclosing `o` give 256 when one of them has pages.
bool enclosing_register_operable(const obj_rec* o, obj_rec* head) {
  for (int depth = 0; o && o->refer_to_obj > 0 && depth < 64; ++depth) {
    const obj_rec* parent = find_obj(head ? head->name : -1, o->refer_to_obj);
    if (!parent || parent->typ != QE_REGISTER) return false;
    if (parent->elements != 0) return true;
    o = parent;
  }
  return false;
}

// 1: class 256, 2: class 512, 0: none.
int object_class(const obj_rec* o, const obj_rec* window) {
  if (window && window->event_mode != 0) return 1;
  if (window && (window->handle & 0x200) && (!(window->elements & 0x12) || (window->attr & 0x800))) return 1;
  if (o == window && (o->elements & 0x12)) return 1;
  const bool handled = o->handle & 0x1;
  if (handled && operable_type(o->typ)) return 1;
  if (handled && o->typ == QE_G_BOX && (o->elements != 0 || (o->handle & 0x8) || operable_elements(o) > 0)) return 1;
  if (handled && o->typ == QE_REGISTER && o->elements != 0) return 1;
  if (enclosing_register_operable(o, const_cast<obj_rec*>(window))) return 1;
  if (handled && (o->typ == QE_G_BOX || o->typ == QE_REGISTER)) return 2;
  return 0;
}

// A list of one column (no or one tab stop).
bool single_column(const obj_rec* o) {
  const list_rec* l = list_of(const_cast<obj_rec*>(o));
  return !l || l->tab_count < 2;
}

}  // namespace

long httpd_object_flag_value(const obj_rec* o, long low_bits) {
  long value = low_bits & ~(kOperable | kOperableAlone);
  if (!o) return value;
  const obj_rec* window = tree_head(const_cast<obj_rec*>(o));
  if (window && window->typ != QE_FIRSTOBJECT) window = nullptr;
  const int cls = object_class(o, window);
  if (!test_state_flag(kFlagWebBareCommands)) {
    if (cls == 1) value = (value | kOperable) & ~kOperableAlone;
    else if (cls == 2) value = (value | kOperableAlone) & ~kOperable;
    else value = (value & ~kOperable) | (low_bits & kOperableAlone);
  }
  if (o->handle & 0x1) {
    if (o->typ == QE_ETEXT) value += 0x100000;
    else if (o->typ == QE_COMBO_BOX) value += 0x300000;
    else if (o->typ == QE_L_BOX && o->event_mode == 3 && single_column(o)) value += 0x500000;
    else if (o->typ == QE_G_BOX && operable_elements(o) > 1) value += 0x1000000;
  }
  return value;
}

std::string httpd_object_flags(const obj_rec* o, long low_bits) {
  const long v = httpd_object_flag_value(o, low_bits);
  return v ? "F=\"" + std::to_string(v) + "\" " : std::string();
}

}  // namespace qe
