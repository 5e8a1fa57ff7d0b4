// Stand-ins until the per-type event procedures and editing modes come.
#include "server/forms/standin_pressing.h"

#include "library/core/signals.h"
#include "server/core/pointer_input.h"
#include "server/core/standin_recording.h"
#include "server/forms/draw_env.h"
#include "server/objects/object.h"
#include "server/vector/gbox/gbox_events.h"

namespace qe {

void note_pressing_call(const char* name, const obj_rec* o, std::vector<int64_t> args) {
  if (standin_recording()) pressing_calls().push_back({name, o ? o->name : -1, std::move(args)});
}

std::vector<PressingCall>& pressing_calls() {
  static std::vector<PressingCall> calls;
  return calls;
}

std::vector<PressingCall> pressing_calls_named(const std::string& name) {
  std::vector<PressingCall> out;
  for (const PressingCall& c : pressing_calls())
    if (c.name == name) out.push_back(c);
  return out;
}

PressingResults& pressing_results() {
  static PressingResults r;
  return r;
}

void reset_pressing_standins() {
  pressing_calls().clear();
  pressing_results() = PressingResults{};
  record_edit_selection(0, 0);
}

bool edit_click_double(obj_rec* o, int32_t x, int32_t y, int32_t* result) {
  if (!standin_recording()) return false;
  note_pressing_call("edit_field_click", o, {x, y, qe_get_ticks()});
  *result = pressing_results().edit_click;
  return true;
}
// The entry of graphic boxes; a test that records the dispatch sees the call alone.
int32_t VectorGraphicEventProc(obj_rec* o, int32_t x, int32_t y, int32_t ox, int32_t oy) {
  if (!standin_recording()) return gbox_event_proc(o, x, y, ox, oy);
  note_pressing_call("VectorGraphicEventProc", o, {x, y, ox, oy});
  return -1;
}

}  // namespace qe
