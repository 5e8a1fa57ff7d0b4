#include "server/forms/standin_focus.h"

#include "server/core/window_stack.h"
#include "server/forms/standin_form_open.h"

namespace qe {
namespace {

int64_t number(const obj_rec* o) { return o ? o->name : -1; }

}  // namespace

void remove_window_animations(int32_t window) { note_form_open_call("remove_window_animations", {window}); }
void gbox_free_cache(obj_rec* obj) { note_form_open_call("gbox_free_cache", {number(obj)}); }

void draw_active_input(obj_rec* obj, int32_t mode) { note_form_open_call("draw_active_input", {number(obj), mode}); }
void draw_register(obj_rec* obj, int32_t mode, int32_t colour) {
  note_form_open_call("draw_register", {number(obj), mode, colour});
}
void draw_icon_list(obj_rec* obj, int32_t range) { note_form_open_call("draw_icon_list", {number(obj), range}); }
void icon_list_scroll_current(obj_rec* obj) { note_form_open_call("icon_list_scroll_current", {number(obj)}); }
void draw_icon_list_item(obj_rec* obj, int32_t item, int32_t mode) {
  note_form_open_call("draw_icon_list_item", {number(obj), item, mode});
}

}  // namespace qe
