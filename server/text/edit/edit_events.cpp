// Edit fields under the pointer and the keys: the press that places the
// cursor, one key handed to the field, the change event its client gets, and
// the walk through a window's fields with TAB.
#include <algorithm>
#include <vector>

#include "library/core/signals.h"
#include "server/core/event_queue.h"
#include "server/core/pointer_input.h"
#include "server/core/pointer_pump.h"
#include "server/core/tasks.h"
#include "server/core/focus_rules.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/forms/gestures.h"
#include "server/forms/press_wait.h"
#include "server/forms/standin_form_open.h"
#include "server/forms/standin_pressing.h"
#include "server/objects/object.h"
#include "server/objects/lookup.h"
#include "server/objects/object_fonts.h"
#include "server/objects/resources.h"
#include "server/render/object_colors.h"
#include "server/render/object_redraw.h"
#include "server/text/edit/edit_fields.h"
#include "server/text/edit/edit_state.h"
#include "server/text/edit/edit_step.h"
#include "server/web/web_display.h"

namespace qe {
namespace {

constexpr int32_t kTab = 9, kEsc = 27, kBacktab = 29;
constexpr int32_t kEventKey = -26;
constexpr int32_t kShift = 0x40000, kShiftedKey = 0x200000;
constexpr uint32_t kHandleEditable = 0x1, kHandleReports = 0x8, kHandleReportsChanges = 0x800;
constexpr uint32_t kHandleKeepValue = 0x20000;
constexpr uint32_t kAttrReadOnly = 0x100;
constexpr uint8_t kStatReplace = 0x80;
constexpr int32_t kFlagInsertMode = 31, kFlagNavigating = 65, kFlagUnmovedPressReports = 127;
constexpr int32_t kChangeDisplayEvent = 12;
constexpr int32_t kCursorReport = 0x8000, kInsertReport = 0x4000;
constexpr int32_t kPressStepMs = 50;
constexpr uint32_t kGestureWaitMs = 200;

// The field's window area, font and resource for the scope of a step.
class FieldScope {
 public:
  explicit FieldScope(obj_rec* f) : window_(field_window(f)) {
    if (!window_) return;
    env_ = alloc_env();
    drawing_state().target_window_index = int32_t(window_ - window_stack().data());
    make_resource_current(window_->resource);
    (void)object_color(f);
    (void)select_window_area(f, 0);
    (void)select_obj_font(f, -1, -1);
  }
  ~FieldScope() {
    if (env_) free_env(env_);
  }
  FieldScope(const FieldScope&) = delete;
  FieldScope& operator=(const FieldScope&) = delete;
  bool ok() const { return window_ != nullptr; }

 private:
  RscScope resource_;
  window_rec* window_;
  draw_env* env_ = nullptr;
};

// What a change report compares.
struct Snapshot {
  std::u16string value;
  int32_t cursor = 0, sel_start = -1, sel_end = -1;
  explicit Snapshot(const obj_rec* f)
      : value(field_value(f)), cursor(f->v_pos),
        sel_start(edit_field_record().sel_start), sel_end(edit_field_record().sel_end) {}
  bool value_or_cursor_differ(const obj_rec* f) const { return field_value(f) != value || f->v_pos != cursor; }
  bool differs(const obj_rec* f) const {
    const EditFieldRecord& r = edit_field_record();
    return value_or_cursor_differ(f) || r.sel_start != sel_start || r.sel_end != sel_end;
  }
};

bool is_pointer_or_cursor_key(int32_t key) { return (key & 0x800000) != 0; }

// The key handed to the step, for its scope.
int32_t step_with_key(obj_rec* f, int32_t key) {
  edit_input().key = key;
  const int32_t result = etext_commit(f, 1);
  edit_input().key = 0;
  return result;
}

// Keys of a text that came at once after its first: each its own step, the
// field drawn once after the last.
int32_t replay_queued(obj_rec* f) {
  int32_t result = 0, key = take_replay_key();
  if (key == -1) return 0;
  set_edit_field_drawing_lock(true);
  for (; key != -1 && result == 0; key = take_replay_key()) result = step_with_key(f, key);
  set_edit_field_drawing_lock(false);
  while (take_replay_key() != -1) {
  }
  _obj_draw(f);
  return result;
}

bool editable_in_window(const obj_rec* o) {
  const bool type = o->typ == QE_ETEXT || o->typ == QE_COMBO_BOX || o->typ == QE_SPIN_CONTROL;
  return type && (o->handle & kHandleEditable) && !(o->attr & kAttrReadOnly);
}

// The next (or previous) editable field of the window, wrapping; null none.
obj_rec* neighbour_field(obj_rec* f, bool forward) {
  window_rec* w = field_window(f);
  if (!w || !w->tree) return nullptr;
  std::vector<obj_rec*> fields;
  for (obj_rec *o = w->tree, *end = tree_end(w->tree); o && o <= end; ++o)
    if (editable_in_window(o)) fields.push_back(o);
  const auto at = std::find(fields.begin(), fields.end(), f);
  if (fields.empty() || at == fields.end()) return nullptr;
  const size_t i = size_t(at - fields.begin()), n = fields.size();
  return fields[forward ? (i + 1) % n : (i + n - 1) % n];
}

// A second press on the same field within the double-click time.
bool double_click_on(const obj_rec* f, int32_t gesture) {
  static const obj_rec* last = nullptr;
  static uint32_t last_tick = 0;
  const uint32_t now = qe_get_ticks();
  const bool twice = gesture == kGestureDoubleClick ||
                     (last == f && now - last_tick <= uint32_t(gesture_state().double_click_ms));
  last = twice ? nullptr : f;
  last_tick = now;
  return twice;
}

}  // namespace

int32_t etext_commit(obj_rec* field, int32_t resume) {
  note_form_open_call("etext_commit", {field ? field->name : -1, resume});
  if (!editable_field(field)) return 0;
  const FieldScope scope(field);
  if (!scope.ok()) return 0;
  const Snapshot before(field);
  const int32_t insert = test_state_flag(kFlagInsertMode);
  const int32_t result = etext_process_input(field, resume);
  const bool changed = before.differs(field);
  const bool look = changed || insert != test_state_flag(kFlagInsertMode);
  if (look && !edit_field_drawing_locked()) _obj_draw(field);
  // After the drawing: the browsers get the field's picture as it now looks.
  if (changed) (void)httpd_msg(reinterpret_cast<intptr_t>(field), kChangeDisplayEvent, 0);
  return result;
}

int32_t etext_end_with_key(obj_rec* field, int32_t key) {
  if (!editable_field(field)) return 0;
  key &= ~kShiftedKey;
  window_rec* w = field_window(field);
  const bool shift_move = key == kShift || ((key & kShift) && is_pointer_or_cursor_key(key));
  if (shift_move && field->ext_rec && w && w->tree) {
    (void)post_task_event(-1, w->tree->name, kEventKey, key, -1, -1, -1, field->name, -1, -1, -1);
    return 0;
  }
  const Snapshot before(field);
  int32_t result = step_with_key(field, key);
  if (result == 0) result = replay_queued(field);
  w = field_window(field);
  if (result != 0 || !w || !w->tree) return result;
  const int32_t tree = w->tree->name;
  if (key == kEsc) {
    (void)post_task_event(-1, tree, kEventKey, key, -1, -1, -1, field->name, -1, -1, -1);
    return 0;
  }
  const bool reports = field->typ == QE_SPIN_CONTROL || (field->handle & kHandleReportsChanges);
  if (!before.value_or_cursor_differ(field) || !reports || key == 13) return 0;
  int32_t c = kCursorReport + field->v_pos + (test_state_flag(kFlagInsertMode) ? kInsertReport : 0);
  if (field->typ == QE_SPIN_CONTROL) c = read_obj_text_point(field);
  // The library reads the cursor of a field's event from source_pos.
  (void)post_task_event(-1, tree, field->name, key, -1, -1, -1, field->name, -1, c, c);
  return 0;
}

int32_t EditEventProc(obj_rec* field, int32_t x, int32_t y, int32_t key) {
  note_pressing_call("EditEventProc", field, {x, y, key});
  if (!editable_field(field)) return -1;
  int32_t gesture = 0, px = x, py = y;
  if (pointer_mode() == kPointerTouch) {
    gesture = classify_gesture();
    for (const uint32_t start = qe_get_ticks(); gesture == 0 && qe_get_ticks() - start < kGestureWaitMs;) {
      if (!pump_pointer_events(&px, &py, kPointerTouch)) break;
      gesture = classify_gesture();
    }
  }
  if (soft_keyboard_wanted() && gesture != kGestureHorizontal) {
    if (pointer_mode() == kPointerTouch) {
      field->stat |= kStatReplace;
      field->handle &= ~kHandleKeepValue;
    }
    obj_rec* again = field;
    while (again && wait_while_pressed(kPressStepMs, &px, &py, &again, nullptr)) {
    }
    return gesture == kGestureTouchRight && again ? etext_navigate(again) : -1;
  }
  tell_keyboard_focus(field);
  field->stat &= uint8_t(~kStatReplace);
  edit_clear_selection();
  const int32_t cursor = field->v_pos;
  EditInput& in = edit_input();
  if (pointer_button_word() & 1) {
    in.pressed = true;
    in.press_x = x;
    in.double_click = double_click_on(field, gesture);
    (void)etext_commit(field, 0);
    in.double_click = false;
    const uint32_t start = qe_get_ticks();
    obj_rec* again = field;
    while (qe_get_ticks() - start < press_wait_cap_ms && wait_while_pressed(kPressStepMs, &px, &py, &again, nullptr)) {
      if (!again) break;
      field = again;
      if (const int32_t k = peek_input_code(); k != -1) {
        (void)etext_end_with_key(field, k);
        (void)read_input_record();
      }
      if (px == in.press_x) continue;
      in.press_x = px;
      (void)etext_commit(field, 0);
    }
    in.pressed = false;
    if (!again) return -1;
  }
  if (!field_window(field)) return -1;
  const uint32_t reporting = kHandleEditable | kHandleReports | kHandleReportsChanges;
  if (field->event_mode != 1 && (field->handle & reporting) != reporting) return -1;
  // With the mouse a press counts even where the cursor stays.
  const bool counts =
      field->v_pos != cursor || (pointer_mode() == kPointerMouse && !test_state_flag(kFlagUnmovedPressReports));
  return counts ? field->name : -1;
}

int32_t etext_navigate(obj_rec* field) {
  if (!editable_field(field)) return -1;
  if (soft_keyboard_wanted()) {
    start_soft_keyboard(field);
    return -1;
  }
  if (pointer_mode() == kPointerTouch) tell_keyboard_focus(field);
  if (test_state_flag(kFlagNavigating)) return -1;
  set_state_flag(kFlagNavigating);
  struct Guard {
    ~Guard() { clear_state_flag(kFlagNavigating); }
  } guard;
  int32_t px = pointer_position().x, py = pointer_position().y;
  obj_rec* again = field;
  while (again && wait_while_pressed(kPressStepMs, &px, &py, &again, nullptr)) {
  }
  if (!again) return -1;
  obj_rec* f = field;
  int32_t result = etext_commit(f, 0);
  // The keys already queued walk the window's fields.
  for (int32_t k = peek_input_code(); result == 0 && k != -1; k = peek_input_code()) {
    (void)read_input_record();
    result = etext_end_with_key(f, k);
    if (result == 0) continue;
    obj_rec* next = result == 1 || result == 2 ? neighbour_field(f, result == 1) : nullptr;
    if (!next) break;
    f = next;
    result = etext_commit(f, 0);
  }
  etext_hide_caret(f);
  _obj_draw(f);
  return field->name;
}

}  // namespace qe
