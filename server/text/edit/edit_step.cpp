// One editing step of the focused field: the keys of the selection and the
// clipboard, the combo box's arrows, and the key handed to the template rules.
#include "server/text/edit/edit_step.h"

#include <algorithm>
#include <memory>

#include "library/core/fifo.h"
#include "server/core/core_tables.h"
#include "server/core/event_queue.h"
#include "server/core/focus_rules.h"
#include "server/core/pointer_input.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/forms/standin_pressing.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/objects/text_setters.h"
#include "server/objects/trees.h"
#include "server/render/object_changes_redraw.h"
#include "server/render/object_geometry.h"
#include "server/render/fields/edit_field_geometry.h"
#include "server/text/edit/clipboard.h"
#include "server/text/edit/edit_fields.h"
#include "server/text/edit/edit_state.h"
#include "server/text/lists/list_model.h"
#include "server/text/scripts.h"
#include "server/text/text_output.h"

namespace qe {
namespace {

constexpr int32_t kBackspace = 8, kTab = 9, kInsert = 28, kBacktab = 29, kDelete = 127;
constexpr int32_t kCtrlC = 3, kCtrlV = 22, kCtrlX = 24;
constexpr int32_t kCtrlInsert = 0x2001C, kShiftInsert = 0x4001C, kShiftDelete = 0x4007F;
constexpr int32_t kPos1 = 0x800001, kPos2 = 0x800002, kLeft = 0x800008, kRight = 0x80000C;
constexpr int32_t kUp = 0x80000B, kDown = 0x800016, kPageUp = 0x800089, kPageDown = 0x8000B3;
constexpr int32_t kShift = 0x40000;
constexpr int32_t kEventFocusChanged = -46;
constexpr uint32_t kHandleEditable = 0x1, kHandleNoSelection = 0x20, kHandleKeepValue = 0x20000;
constexpr uint32_t kHandleFieldArrows = 0x100000, kHandleTypesTab = 0x400000, kHandleNoPaste = 0x4000000;
constexpr uint32_t kAttrReadOnly = 0x100, kAttrPassword = 0x400;
constexpr uint8_t kStatReplace = 0x80;
constexpr int32_t kFlagInsertMode = 31;
// The value half of the editor's 20,000-byte work block.
constexpr size_t kValueUnits = 4999;

bool is_word_gap(char16_t c) { return c == 0x9 || c == 0x20 || c == 0xA0 || c == 0x3000 || c == 0x303F; }

int32_t step_right(const std::u16string& value, int32_t pos) {
  if (size_t(pos) >= value.size()) return int32_t(value.size());
  return std::min(int32_t(value.size()), pos + std::max(1, cluster_length(value.c_str() + pos, nullptr)));
}
int32_t step_left(const std::u16string& value, int32_t pos) {
  return pos <= 0 ? 0 : cluster_start(value.c_str(), pos - 1);
}

// The new value replaces the stored one; false (the old one kept) when no
// copy could be made.
bool store_value(const obj_rec* f, const std::u16string& value) {
  const int32_t i = obj_etext_index(f);
  if (i < 0 || !rsc().etext_values) return false;
  char16_t* copy = mem_wcsdup(value.c_str());
  if (!copy) return false;
  checked_free(rsc().etext_values[i]);
  rsc().etext_values[i] = copy;
  return true;
}

// The value position under screen x: the nearer edge of the character there.
int32_t cursor_under(const obj_rec* f, const std::u16string& value, int32_t screen_x) {
  const std::u16string display = etext_merge_template(value.c_str(), etext_template(f), f->attr);
  const int32_t first = std::clamp<int32_t>(f->h_pos, 0, int32_t(display.size()));
  const int32_t x = screen_x - drawing_state().origin_x - edit_field_place(f).x;
  int32_t d = first;
  for (; size_t(d) < display.size(); ++d) {
    const int32_t left = measure_text(display.c_str() + first, d - first, 0);
    const int32_t right = measure_text(display.c_str() + first, d - first + 1, 0);
    if (x < (left + right) / 2) break;
  }
  return etext_display_pos(f, d, 0);
}

void delete_selection(obj_rec* f, std::u16string& value) {
  int32_t s = 0, e = 0;
  edit_selection(f, &s, &e);
  edit_clear_selection();
  s = std::clamp<int32_t>(s, 0, int32_t(value.size()));
  e = std::clamp<int32_t>(e, s, int32_t(value.size()));
  value.erase(size_t(s), size_t(e - s));
  f->v_pos = s;
}

// Combo boxes step through their entries with the arrows and page keys.
bool step_combo(obj_rec* f, int32_t key) {
  const RscGlobals& g = rsc();
  if (f->structur < 0 || f->structur >= g.state_desc_count || !g.state_descs) return false;
  const int32_t count = g.state_descs[f->structur].count;
  if (count < 1) return false;
  const int32_t by = key == kUp ? -1 : key == kDown ? 1 : key == kPageUp ? -10 : 10;
  const std::u16string value = field_value(f);
  int32_t at = -1;
  for (int32_t i = 0; i < count && at < 0; ++i) {
    char16_t** t = get_entry_text(f, i);
    if (t && *t && value == *t) at = i;
  }
  const int32_t to = std::clamp(at + by, 0, count - 1);
  char16_t** t = get_entry_text(f, to);
  if (to == at || !t || !*t) return true;
  (void)set_text(f, *t);
  return true;
}

// Pasted characters arrive as key records in front of the paste key; each is
// applied here as typed, so the template admits only what it would take
// from the keyboard.
void paste(obj_rec* f, std::u16string& value) {
  void* fifo = core_tables().input_fifo;
  const long before = fifo ? qe_fifo_info(fifo) : 0;
  const int32_t n = clipboard_paste(f, nullptr);
  const long added = fifo ? (qe_fifo_info(fifo) - before) / kInputRecordSize : 0;
  const int32_t insert = test_state_flag(kFlagInsertMode) ? 1 : 0;
  for (long i = 0; i < std::min<long>(n, added); ++i) {
    etext_key_rec k{etext_class_mask(f), read_input_record(), insert, f};
    (void)etext_apply_key(etext_template(f), value, k);
  }
}

// Ctrl+C, Ctrl+INSERT, Ctrl+X and the three keys that take the selection
// away; true when the key was one of them.
bool clipboard_key(obj_rec* f, std::u16string& value, int32_t key) {
  if (key != kCtrlC && key != kCtrlInsert && key != kCtrlX && key != kShiftDelete && key != kShiftInsert &&
      key != kCtrlV)
    return false;
  const bool copies = key == kCtrlC || key == kCtrlInsert || key == kCtrlX || key == kShiftDelete;
  // A password never leaves its field.
  if (copies && edit_has_selection() && !(f->attr & kAttrPassword)) (void)clipboard_copy(f, nullptr);
  const bool removes = key == kShiftDelete || key == kShiftInsert || key == kCtrlV;
  if (removes && edit_has_selection()) delete_selection(f, value);
  if ((key == kShiftInsert || key == kCtrlV) && f->event_mode == 0 && !(f->handle & kHandleNoPaste)) paste(f, value);
  return true;
}

// Shift with POS1, POS2, LEFT or RIGHT: the selection runs from where it was
// anchored to the moved cursor. -1 when the key is none of them.
int32_t selection_key(obj_rec* f, const std::u16string& value, int32_t key) {
  if (!(key & kShift) || !(key & 0x800000)) return -1;
  const int32_t move = key & ~kShift;
  if (move != kPos1 && move != kPos2 && move != kLeft && move != kRight) return -1;
  if (f->handle & kHandleNoSelection) return key;  // the field ends with the key
  const int32_t anchor = edit_has_selection() ? edit_field_record().sel_start : f->v_pos;
  f->v_pos = move == kPos1 ? 0 : move == kPos2 ? int32_t(value.size())
           : move == kLeft ? step_left(value, f->v_pos) : step_right(value, f->v_pos);
  record_edit_selection(anchor, f->v_pos);
  etext_template_pos(f);
  return 0;
}

// The key etext_end_with_key handed over.
int32_t apply_code(obj_rec* f, std::u16string& value, int32_t key) {
  if (key == kBackspace && edit_has_selection()) key = kDelete;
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
  if (clipboard_key(f, value, key)) return 0;
  if (const int32_t r = selection_key(f, value, key); r >= 0) return r;
  if (edit_has_selection()) {
    const bool typed = key == kTab || (key >= 0x20 && key <= 0xFFFF && key != kDelete);
    if (key == kDelete || typed) {
      delete_selection(f, value);
      f->stat &= uint8_t(~kStatReplace);  // the selection was what the key replaces
      if (key == kDelete) return 0;       // the selection was what it deletes
    } else {
      edit_clear_selection();  // a plain move drops it
    }
  }
  etext_key_rec k{etext_class_mask(f), key, test_state_flag(kFlagInsertMode) ? 1 : 0, f};
  key = etext_apply_key(etext_template(f), value, k);
  const bool arrows = f->handle & kHandleFieldArrows;
  if (key == kUp && arrows) return 3;
  if (key == kDown && arrows) return 4;
  if ((key == kLeft || key == kRight) && arrows) return key == kLeft ? kFocusLeft : kFocusRight;
  return 0;
}

// Where the step starts: the cursor at the end or under the press, the whole
// value selected for a replacing first key, a kept state put back.
void place_cursor(obj_rec* f, const std::u16string& value, int32_t resume) {
  const bool replacing = (f->stat & kStatReplace) && !(f->handle & kHandleKeepValue);
  if (resume == 0 || replacing) {
    const EditInput& in = edit_input();
    f->v_pos = in.pressed ? cursor_under(f, value, in.press_x) : int32_t(value.size());
  }
  f->v_pos = std::clamp<int32_t>(f->v_pos, 0, int32_t(value.size()));
  etext_template_pos(f);
  if ((f->stat & kStatReplace) && !(f->handle & (kHandleNoSelection | kHandleKeepValue)) && !value.empty())
    record_edit_selection(0, int32_t(value.size()));
  (void)resume_kept_edit_state(f);
  if (resume == 0 && edit_input().double_click) {
    int32_t s = 0, e = 0;
    word_around(value, f->v_pos, &s, &e);
    record_edit_selection(s, e);
    f->v_pos = e;
    etext_template_pos(f);
  }
}

// Combo boxes and spin controls are edited in place: their edit look lasts
// for the step.
class InPlace {
 public:
  explicit InPlace(obj_rec* f) : f_(f), was_(clone_edit_object(f)) {}
  ~InPlace() {
    if (!was_) return;
    f_->attr = was_->attr;
    f_->design = was_->design;
  }
  InPlace(const InPlace&) = delete;
  InPlace& operator=(const InPlace&) = delete;

 private:
  obj_rec* f_;
  std::unique_ptr<obj_rec> was_;
};

}  // namespace

bool editable_field(const obj_rec* f) {
  if (!f) return false;
  if (f->typ == QE_SPIN_CONTROL) return obj_etext_index(f) >= 0 && rsc().etext_values;
  if (f->typ != QE_ETEXT && f->typ != QE_COMBO_BOX) return false;
  const RscGlobals& g = rsc();
  return obj_etext_index(f) >= 0 && g.etext_values && g.etext_templates;
}

std::u16string field_value(const obj_rec* f) {
  const char16_t* v = etext_value(f);
  std::u16string s = v ? std::u16string(v) : std::u16string();
  if (s.size() > kValueUnits) s.resize(kValueUnits);
  return s;
}

window_rec* field_window(const obj_rec* f) { return f ? find_window_of_obj(f) : nullptr; }

void tell_keyboard_focus(const obj_rec* f) {
  const std::vector<window_rec>& stack = window_stack();
  if (stack.empty() || !is_soft_keyboard_window_task(stack.back().task)) return;
  window_rec* w = field_window(f);
  const int32_t tree = w && w->tree ? w->tree->name : -1;
  (void)post_task_event(stack.back().task, tree, kEventFocusChanged, etext_is_numeric(f) ? 1 : 0, -1, -1, -1,
                        f->name, 0, 0, 0);
}

void word_around(const std::u16string& value, int32_t cursor, int32_t* start, int32_t* end) {
  const int32_t n = int32_t(value.size());
  if (cursor >= n) {
    *start = 0, *end = n;
    return;
  }
  int32_t s = std::max(cursor, 0), e = s;
  while (s > 0 && !is_word_gap(value[size_t(s - 1)])) --s;
  while (e < n && !is_word_gap(value[size_t(e)])) ++e;
  if (e < n) ++e;
  *start = s, *end = e;
}

int32_t etext_process_input(obj_rec* field, int32_t resume) {
  if (!editable_field(field)) return 0;
  if ((field->attr & kAttrReadOnly) || !(field->handle & kHandleEditable)) return 0;
  const int32_t key = edit_input().key;
  const bool combo_key = key == kUp || key == kDown || key == kPageUp || key == kPageDown;
  if (field->typ == QE_COMBO_BOX && resume == 1 && combo_key && step_combo(field, key)) return 0;
  const InPlace in_place(field);
  edit_field_record().object = field;
  std::u16string value = field_value(field);
  const std::u16string before = value;
  place_cursor(field, value, resume);
  const int32_t result = resume == 1 ? apply_code(field, value, key) : 0;
  // Typed keys store their value themselves; what else changed it is stored here.
  if (value != before && field_value(field) != value && !store_value(field, value))
    field->v_pos = std::min<int32_t>(field->v_pos, int32_t(before.size()));  // the old value stays
  return result;
}

}  // namespace qe
