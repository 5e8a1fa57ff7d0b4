// Slider ranges and values (193), spin controls (144), entry values of
// parameter objects (50) and event modes (1).
#include "server/objects/values/value_setters.h"

#include <string>

#include "library/core/heap.h"

#include "server/core/handlers.h"
#include "server/core/request_loop.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/objects/client_args.h"
#include "server/objects/object_drawing.h"
#include "server/objects/resources.h"
#include "server/objects/set_handlers.h"
#include "server/objects/trees.h"

namespace qe {
namespace {

constexpr int32_t kKeep = -1;  // QE_DONT_CHANGE_STRING

int32_t refuse(int32_t word) {
  error_word = word;
  return -1;
}

int32_t entry_count(const obj_rec* o) {
  const RscGlobals& g = rsc();
  if (o->structur < 0 || o->structur >= g.state_desc_count || !g.state_descs) return 0;
  return g.state_descs[o->structur].count;
}

}  // namespace

int32_t set_slider(obj_rec* o, int32_t range, int32_t value) {
  if (o->typ != QE_SLIDER_BOX) return refuse(kErrWrongObjectType);
  if (range > 0) o->v_length = range;
  // The value is checked against the range asked for, not the one kept.
  if (value >= 0 && value <= range) o->v_pos = value;
  redraw_visible_obj(o);
  return 0;
}

int32_t set_spin_control(obj_rec* o, int32_t maximum, int32_t value, const char16_t* text) {
  if (o->typ != QE_SPIN_CONTROL) return refuse(kErrWrongObjectType);
  auto* s = static_cast<spin_rec*>(o->ext_rec);
  if (!s) return 0;
  if (text) {
    char16_t* copy = mem_wcsdup(text);
    if (!copy) return refuse(0x02004a09);
    checked_free(s->format);
    s->format = copy;
  }
  s->value[0] = maximum;
  s->value[1] = value;
  if (s->text) s->text[0] = 0;  // shown again from the value
  redraw_visible_obj(o);
  return 0;
}

int32_t set_pvalue(obj_rec* o, int32_t entry, int32_t value) {
  if (o->typ != QE_P_BOX && o->typ != QE_SELECTION_BOX && o->typ != QE_COMBO_BOX) return refuse(kErrPvalueType);
  if (entry < -1 || entry >= entry_count(o)) return refuse(kErrPvalueEntry);
  state_entry* e = get_state_entry(o, entry);
  if (!e) return refuse(kErrPvalueEntry);
  *e = value;
  return 0;
}

int32_t set_event_mode(obj_rec* o, int32_t mode) {
  if (obj_rec* head = tree_head(o)) head->flag_d |= kFlagDEventModeSet;
  if (o->typ == QE_ETEXT || o->typ == QE_COMBO_BOX) {
    if (mode == 1) o->handle |= kHandleCatchAllKeys;
    else o->handle &= ~kHandleCatchAllKeys;
  } else {
    o->event_mode = uint8_t(mode);
  }
  return o->name;
}

namespace handlers {

int32_t set_slider(Call& c) {
  obj_rec* o = find_obj_writable(c.arg[0], c.arg[1]);
  return o ? qe::set_slider(o, c.arg[2], c.arg[3]) : -1;
}

// (tree, object, maximum, value, text): text -1 keeps the format text.
int32_t set_spin_control(Call& c) {
  obj_rec* o = find_obj_writable(c.arg[0], c.arg[1]);
  if (!o) return -1;
  std::u16string text;
  if (c.arg[4] != kKeep && c.arg[4] != 0 && !client_wide(c, c.arg[4], &text))
    return fail_request(kWrongAddress, __LINE__);
  const bool keep = c.arg[4] == kKeep || c.arg[4] == 0;
  return qe::set_spin_control(o, c.arg[2], c.arg[3], keep ? nullptr : text.c_str());
}

int32_t set_pvalue(Call& c) {
  obj_rec* o = find_obj_writable(c.arg[0], c.arg[1]);
  return o ? qe::set_pvalue(o, c.arg[2], c.arg[3]) : -1;
}

// (tree, mode): tree -1 is the task's topmost window; 0 when it has none.
int32_t set_event_mode(Call& c) {
  obj_rec* o = nullptr;
  if (c.arg[0] == -1) {
    const int32_t task = current_task();
    window_rec* w = topmost_window(
        [task](const window_rec& r) { return r.task == task && r.tree && _qe_addr_check(intptr_t(r.tree)); });
    if (!w) return 0;
    o = find_obj_writable(w->tree);
  } else {
    o = find_obj_writable(c.arg[0], -1);
  }
  return o ? qe::set_event_mode(o, c.arg[1]) : -1;
}

}  // namespace handlers
}  // namespace qe
