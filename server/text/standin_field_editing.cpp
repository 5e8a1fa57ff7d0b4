// Stand-ins until typing into fields comes whole: plain edit fields.
#include "server/text/edit_fields.h"

#include <algorithm>

#include "library/core/signals.h"
#include "server/core/event_queue.h"
#include "server/core/pointer_input.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/forms/press_wait.h"
#include "server/forms/standin_focus.h"
#include "server/forms/standin_form_open.h"
#include "server/forms/standin_pressing.h"
#include "server/objects/object.h"
#include "server/objects/object_fonts.h"
#include "server/objects/resources.h"
#include "server/objects/text_queries.h"
#include "server/objects/trees.h"
#include "server/render/object_colors.h"
#include "server/render/object_redraw.h"
#include "server/render/standin_edit_fields.h"
#include "server/text/scripts.h"
#include "server/text/list_model.h"
#include "server/text/text_output.h"
#include "server/web/standin_web.h"

namespace qe {
namespace {

constexpr int32_t kTab = 9, kEsc = 27, kInsert = 28, kBacktab = 29;
constexpr int32_t kUp = 0x80000B, kDown = 0x800016, kPageUp = 0x800089, kPageDown = 0x8000B3;
constexpr int32_t kEventKey = -26;
constexpr uint32_t kHandleEditable = 0x1, kHandleReports = 0x8, kHandleReportsChanges = 0x800;
constexpr uint32_t kHandleKeepValue = 0x20000, kHandleFieldArrows = 0x100000, kHandleTypesTab = 0x400000;
constexpr uint32_t kAttrReadOnly = 0x100;
constexpr uint8_t kStatReplace = 0x80;
constexpr int32_t kFlagInsertMode = 31, kFlagUnmovedPressReports = 127;
constexpr int32_t kChangeDisplayEvent = 12;
constexpr int32_t kCursorReport = 0x8000, kInsertReport = 0x4000;
constexpr int32_t kPressStepMs = 50;

// The key etext_end_with_key hands to the step, and a press being followed.
struct PendingInput {
  int32_t key = 0;
  bool pressed = false;
  int32_t press_x = 0;  // screen x
};
PendingInput& pending() {
  static PendingInput p;
  return p;
}

window_rec* field_window(const obj_rec* field) { return field ? find_window_of_obj(field) : nullptr; }

bool editable_field(const obj_rec* f) {
  if (!f || f->typ != QE_ETEXT) return false;  // combo boxes and spin controls come later
  const RscGlobals& g = rsc();
  return obj_etext_index(f) >= 0 && g.etext_values && g.etext_templates;
}

std::u16string value_of(const obj_rec* f) {
  const char16_t* v = etext_value(f);
  return v ? std::u16string(v) : std::u16string();
}

// The new value replaces the stored one; false (the old one kept) when no
// copy could be made.
bool store_value(const obj_rec* f, const std::u16string& value) {
  const int32_t i = obj_etext_index(f);
  char16_t* copy = i < 0 ? nullptr : mem_wcsdup(value.c_str());
  if (!copy) return false;
  checked_free(rsc().etext_values[i]);
  rsc().etext_values[i] = copy;
  return true;
}

// The value position under screen x: the nearer edge of the character there.
int32_t cursor_under(const obj_rec* f, int32_t screen_x) {
  const std::u16string display =
      etext_merge_template(etext_value(f) ? etext_value(f) : u"", etext_template(f), f->attr);
  const int32_t first = std::clamp<int32_t>(f->h_pos, 0, int32_t(display.size()));
  const int32_t x = screen_x - drawing_state().origin_x - edit_field_text_place(f).x;
  int32_t d = first;
  for (; size_t(d) < display.size(); ++d) {
    const int32_t left = measure_text(display.c_str() + first, d - first, 0);
    const int32_t right = measure_text(display.c_str() + first, d - first + 1, 0);
    if (x < (left + right) / 2) break;
  }
  return etext_display_pos(f, d, 0);
}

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

// The key a resumed step applies: the keys that end the editing first.
int32_t apply_pending(obj_rec* f, std::u16string& value) {
  int32_t key = pending().key;
  switch (key) {
    case kTab:
      if (!(f->handle & kHandleTypesTab)) return 1;
      break;
    case kBacktab: return 2;
    case 10: case 13: return key;
    case kInsert:
      if (test_state_flag(kFlagInsertMode)) clear_state_flag(kFlagInsertMode);
      else set_state_flag(kFlagInsertMode);
      return 0;
    case kPageUp: case kPageDown: return 0;
    default: break;
  }
  etext_key_rec k{etext_class_mask(f), key, test_state_flag(kFlagInsertMode) ? 1 : 0, f};
  key = etext_apply_key(etext_template(f), value, k);
  if (key == kUp && (f->handle & kHandleFieldArrows)) return 3;
  if (key == kDown && (f->handle & kHandleFieldArrows)) return 4;
  return 0;
}

}  // namespace

int32_t etext_process_input(obj_rec* field, int32_t resume) {
  if (!editable_field(field)) return 0;
  if ((field->attr & kAttrReadOnly) || !(field->handle & kHandleEditable)) return 0;
  std::u16string value = value_of(field);
  const std::u16string before = value;
  if (resume == 0 || ((field->stat & kStatReplace) && !(field->handle & kHandleKeepValue)))
    field->v_pos = pending().pressed ? cursor_under(field, pending().press_x) : int32_t(value.size());
  field->v_pos = std::clamp<int32_t>(field->v_pos, 0, int32_t(value.size()));
  etext_template_pos(field);
  const int32_t result = resume == 1 ? apply_pending(field, value) : 0;
  if (value != before && !store_value(field, value))
    field->v_pos = std::min<int32_t>(field->v_pos, int32_t(before.size()));  // the old value stays
  return result;
}

int32_t etext_commit(obj_rec* field, int32_t resume) {
  note_form_open_call("etext_commit", {field ? field->name : -1, resume});
  if (!editable_field(field)) return 0;
  const FieldScope scope(field);
  if (!scope.ok()) return 0;
  const std::u16string value = value_of(field);
  const int32_t cursor = field->v_pos, insert = test_state_flag(kFlagInsertMode);
  const int32_t result = etext_process_input(field, resume);
  const bool changed = value_of(field) != value || field->v_pos != cursor;
  if (changed) (void)httpd_msg(reinterpret_cast<intptr_t>(field), kChangeDisplayEvent, 0);
  if (changed || insert != test_state_flag(kFlagInsertMode)) _obj_draw(field);
  return result;
}

int32_t etext_end_with_key(obj_rec* field, int32_t key) {
  if (!editable_field(field)) return 0;
  key &= ~0x200000;
  const std::u16string value = value_of(field);
  const int32_t cursor = field->v_pos;
  pending().key = key;
  const int32_t result = etext_commit(field, 1);
  pending().key = 0;
  window_rec* w = field_window(field);
  if (result != 0 || !w || !w->tree) return result;
  const int32_t tree = w->tree->name;
  if (key == kEsc) {
    (void)post_task_event(w->task, tree, kEventKey, key, -1, -1, -1, field->name, -1, -1, -1);
    return 0;
  }
  const bool changed = value_of(field) != value || field->v_pos != cursor;
  if (!changed || !(field->handle & kHandleReportsChanges) || key == 13) return 0;
  const int32_t c = kCursorReport + field->v_pos + (test_state_flag(kFlagInsertMode) ? kInsertReport : 0);
  // The library reads the cursor of a field's event from source_pos.
  (void)post_task_event(w->task, tree, field->name, key, -1, -1, -1, field->name, -1, c, c);
  return 0;
}

int32_t EditEventProc(obj_rec* field, int32_t x, int32_t y, int32_t key) {
  note_pressing_call("EditEventProc", field, {x, y, key});
  if (!editable_field(field)) return -1;
  field->stat &= uint8_t(~kStatReplace);
  edit_field_record().sel_start = edit_field_record().sel_end = -1;
  const int32_t cursor = field->v_pos;
  if (pointer_button_word() & 1) {
    pending().pressed = true;
    pending().press_x = x;
    (void)etext_commit(field, 0);
    const uint32_t start = qe_get_ticks();
    int32_t px = x, py = y;
    obj_rec* again = field;
    while (qe_get_ticks() - start < press_wait_cap_ms && wait_while_pressed(kPressStepMs, &px, &py, &again, nullptr)) {
      if (!again) break;
      field = again;
      if (px == pending().press_x) continue;
      pending().press_x = px;
      (void)etext_commit(field, 0);
    }
    pending().pressed = false;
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

// Not built yet: no traversal, no soft keyboard, no drop-down list, no
// replayed texts.
bool etext_keys_follow() { return false; }
int32_t etext_navigate(obj_rec*) { return -1; }
bool soft_keyboard_wanted() { return false; }
void start_soft_keyboard(obj_rec*) {}
int32_t SelectList(obj_rec*, obj_rec*, int32_t, int32_t, const int32_t*) { return -1; }

}  // namespace qe
