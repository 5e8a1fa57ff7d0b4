#include "server/forms/standin_drag.h"

#include <map>

#include "server/forms/standin_form_open.h"
#include "server/objects/object.h"

namespace qe {
namespace {

int64_t number(const obj_rec* o) { return o ? o->name : -1; }

int32_t& slot(std::map<const obj_rec*, int32_t>& m, const obj_rec* o) { return m.try_emplace(o, -1).first->second; }

}  // namespace

int32_t& icon_drop_item(const obj_rec* list) {
  static std::map<const obj_rec*, int32_t> items;
  return slot(items, list);
}

int32_t icon_list_marked(obj_rec*, int32_t* first) {
  if (first) *first = -1;
  return 0;
}

int32_t scroll_icon_list(obj_rec* list, int32_t dx, int32_t dy) {
  note_form_open_call("scroll_icon_list", {number(list), dx, dy});
  return 1;
}

int32_t set_bitmap(obj_rec* object, const uint32_t*, int32_t width, int32_t height) {
  note_form_open_call("set_bitmap", {number(object), width, height});
  return 0;
}

}  // namespace qe
