#include "server/forms/frame_ops.h"

#include "library/core/heap.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/forms/standin_forms.h"
#include "server/objects/lookup.h"
#include "server/win32/display_open.h"

namespace qe {
namespace {

int32_t g_symbol_inset = 4;
int32_t g_button_mask = 0;

}  // namespace

obj_rec* pressed_frame_object = nullptr;
int32_t pressed_frame_part = 0;
int32_t window_event_mode = 0;
bool window_event_mode_override = false;

int32_t current_frame_symbol_inset() { return g_symbol_inset; }
int32_t current_frame_button_mask() { return g_button_mask; }
void set_frame_symbol_inset(int32_t inset) { g_symbol_inset = inset; }

int32_t frame_symbol_inset(int32_t style) {
  const int32_t previous = g_symbol_inset;
  if (screen_state().width_1 + 1 < 400) g_symbol_inset = 2;
  else g_symbol_inset = style >= 6 && style <= 9 ? 0 : 4;
  return previous;
}

int32_t frame_button_mask(const obj_rec* tree, int32_t style) {
  if (!tree || !_qe_addr_check(reinterpret_cast<intptr_t>(tree))) return g_button_mask;
  const int32_t parts = uint16_t(tree->elements);
  int32_t mask = 0;
  if (style == 3) {
    mask = (parts & 0x2004) ? 3 : 10;
  } else if (style == 4 || style == 10) {
    if (parts & kPartMinimise) mask |= 3;
    if (parts & kPartClose) mask |= 12;
  } else if (style == 5) {
    if (parts & (kPartClose | kPartMaximise)) mask = 12;
  }
  if ((parts & 0x2006) != kPartClose) mask |= 8;
  if (tree->attr & 0x40) mask |= style == 5 ? 14 : 15;
  if (style != 3) mask |= 2;
  g_button_mask = mask;
  return mask;
}

const design_style* task_frame_style(const obj_rec* obj) {
  const window_rec* w = obj && _qe_addr_check(reinterpret_cast<intptr_t>(obj)) ? find_window_of_obj(obj) : nullptr;
  const design_style* s = w ? task_style_record(w->task) : nullptr;
  return s ? s : task_style_record(current_task());
}

void set_window_event_mode(const obj_rec* tree) {
  if (window_event_mode_override) window_event_mode = 0;
  else if (tree && _qe_addr_check(reinterpret_cast<intptr_t>(tree))) window_event_mode = tree->event_mode;
}

}  // namespace qe
