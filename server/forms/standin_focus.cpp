#include "server/forms/standin_focus.h"

#include "server/core/window_stack.h"
#include "server/forms/standin_form_open.h"

namespace qe {
namespace {

int64_t number(const obj_rec* o) { return o ? o->name : -1; }

}  // namespace

void remove_window_animations(int32_t window) { note_form_open_call("remove_window_animations", {window}); }
void gbox_free_cache(obj_rec* obj) { note_form_open_call("gbox_free_cache", {number(obj)}); }

}  // namespace qe
