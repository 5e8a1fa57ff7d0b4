#include "server/forms/standin_drag.h"

#include "server/forms/standin_form_open.h"
#include "server/objects/object.h"

namespace qe {
namespace {

int64_t number(const obj_rec* o) { return o ? o->name : -1; }

}  // namespace

int32_t set_bitmap(obj_rec* object, const uint32_t*, int32_t width, int32_t height) {
  note_form_open_call("set_bitmap", {number(object), width, height});
  return 0;
}

}  // namespace qe
