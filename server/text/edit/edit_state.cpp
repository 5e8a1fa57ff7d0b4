#include "server/text/edit/edit_state.h"
#include "server/text/edit/edit_fields.h"

#include <algorithm>
#include <utility>

#include "server/objects/object.h"

namespace qe {
namespace {

struct Replay {
  std::u16string keys;
  size_t next = 0;
  bool locked = false;
};
Replay& replay() {
  static Replay r;
  return r;
}

struct KeptState {
  const obj_rec* field = nullptr;
  int32_t v_length = 0, v_pos = 0, v_step = 0, h_length = 0, h_pos = 0, h_step = 0;
  int32_t sel_start = -1, sel_end = -1;
};
KeptState& kept() {
  static KeptState k;
  return k;
}

}  // namespace

EditFieldRecord& edit_field_record() {
  static EditFieldRecord r;
  return r;
}

void edit_selection(const obj_rec* field, int32_t* start, int32_t* end) {
  const EditFieldRecord& r = edit_field_record();
  int32_t s = r.sel_start, e = r.sel_end;
  // Another field than the one being edited has no selection.
  if (field && r.object && r.object != field) s = e = -1;
  if (start) *start = std::min(s, e);
  if (end) *end = std::max(s, e);
}

void record_edit_selection(int32_t start, int32_t end) {
  edit_field_record().sel_start = start;
  edit_field_record().sel_end = end;
}

bool edit_has_selection() {
  const EditFieldRecord& r = edit_field_record();
  return r.sel_start >= 0 && r.sel_end >= 0 && r.sel_start != r.sel_end;
}

void edit_clear_selection() { record_edit_selection(-1, -1); }

void queue_replay_keys(std::u16string_view rest) {
  Replay& r = replay();
  r.keys.erase(0, r.next);
  r.next = 0;
  r.keys.append(rest);
}

int32_t take_replay_key() {
  Replay& r = replay();
  if (r.next >= r.keys.size()) {
    r.keys.clear();
    r.next = 0;
    return -1;
  }
  return r.keys[r.next++];
}

bool edit_field_drawing_locked() { return replay().locked; }
bool etext_keys_follow() { return replay().locked; }
void set_edit_field_drawing_lock(bool on) { replay().locked = on; }

EditInput& edit_input() {
  static EditInput in;
  return in;
}

void keep_edit_state(const obj_rec* f) {
  if (!f) return;
  const EditFieldRecord& r = edit_field_record();
  kept() = {f, f->v_length, f->v_pos, f->v_step, f->h_length, f->h_pos, f->h_step, r.sel_start, r.sel_end};
}

bool resume_kept_edit_state(obj_rec* f) {
  const KeptState k = std::exchange(kept(), KeptState{});
  if (!f || k.field != f) return false;
  f->v_length = k.v_length, f->v_pos = k.v_pos, f->v_step = k.v_step;
  f->h_length = k.h_length, f->h_pos = k.h_pos, f->h_step = k.h_step;
  record_edit_selection(k.sel_start, k.sel_end);
  return true;
}

}  // namespace qe
