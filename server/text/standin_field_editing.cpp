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

constexpr int32_t kBackspace = 8, kTab = 9, kShownTab = 12, kEsc = 27, kInsert = 28, kBacktab = 29, kDelete = 127;
constexpr int32_t kPos1 = 0x800001, kPos2 = 0x800002, kLeft = 0x800008, kRight = 0x80000C;
constexpr int32_t kUp = 0x80000B, kDown = 0x800016, kPageUp = 0x800089, kPageDown = 0x8000B3;
constexpr int32_t kEventKey = -26;
constexpr uint32_t kHandleEditable = 0x1, kHandleReports = 0x8, kHandleReportsChanges = 0x800;
constexpr uint32_t kHandleKeepValue = 0x20000, kHandleFieldArrows = 0x100000, kHandleTypesTab = 0x400000;
constexpr uint32_t kAttrReadOnly = 0x100, kAttrPassword = 0x400;
constexpr uint8_t kStatReplace = 0x80;
constexpr int32_t kFlagInsertMode = 31, kFlagUnmovedPressReports = 127;
constexpr int32_t kChangeDisplayEvent = 12;
constexpr int32_t kCursorReport = 0x8000, kInsertReport = 0x4000;
// The value half of the editor's 20,000-byte work block.
constexpr size_t kValueUnits = 4999;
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

bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool is_upper(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool is_lower(char16_t c) { return c >= u'a' && c <= u'z'; }
bool one_of(char16_t c, const char16_t* set) {
  for (; *set; ++set)
    if (*set == c) return true;
  return false;
}
bool right_to_left(char16_t c) {
  return (c >= 0x0590 && c <= 0x07BF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// A class '0'..'8' of the resource: its table's entry for c, 0 when refused.
int32_t class_table_char(char16_t c, char16_t cls) {
  if (c < 1 || c > 255 || !rsc().char_classes) return 0;
  const int32_t table = find_char_class(cls);
  return table < 0 ? 0 : rsc().char_classes[size_t(table) * 256 + c];
}

size_t blanks(const char16_t* templ) {
  if (!templ) return kValueUnits;
  size_t n = 0;
  for (; *templ; ++templ) n += *templ == u'_';
  return std::min(n, kValueUnits);
}

char16_t class_at(const char16_t* classes, int32_t position) {
  if (!classes || position < 0 || size_t(position) >= wlen(classes)) return u'x';
  return classes[position];
}

bool is_decimal(const char16_t* templ, const char16_t* classes) {
  if (!templ || !classes || !*classes) return false;
  for (const char16_t* c = classes; *c; ++c)
    if (*c != u'd') return false;
  for (const char16_t* t = templ; *t; ++t)
    if (*t == u'.' || *t == u',') return true;
  return false;
}

// Codes a field hands back untouched.
bool handed_back(int32_t key) {
  if (key == -1 || (key >= 0 && key <= 7) || (key >= 10 && key <= 31)) return true;
  return key == kUp || key == kDown || key == kPageUp || key == kPageDown;
}

int32_t step_right(const std::u16string& value, int32_t pos) {
  if (size_t(pos) >= value.size()) return int32_t(value.size());
  return std::min(int32_t(value.size()), pos + std::max(1, cluster_length(value.c_str() + pos, nullptr)));
}
int32_t step_left(const std::u16string& value, int32_t pos) {
  return pos <= 0 ? 0 : cluster_start(value.c_str(), pos - 1);
}

// Typed character c at the cursor: checked against its class, then put over
// the character there (overwrite) or before it (insert).
int32_t type_char(const char16_t* templ, std::u16string& value, etext_key_rec& k) {
  obj_rec* f = k.field;
  if (k.key < 0 || k.key > 0xFFFF) return 0;  // modifier bits: no class takes them
  char16_t c = char16_t(k.key);
  if (!template_char_allowed(&c, class_at(k.classes, f->v_length))) return 0;
  const size_t at = size_t(f->v_pos);
  if (k.insert || at >= value.size()) {
    if (value.size() >= blanks(templ)) return 0;  // the template has no room left
    value.insert(at, 1, c);
  } else {
    value.replace(at, size_t(step_right(value, f->v_pos) - f->v_pos), 1, c);
  }
  if (!right_to_left(c)) ++f->v_pos;
  return 0;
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

int32_t template_char_allowed(char16_t* c, char16_t cls) {
  char16_t& ch = *c;
  switch (cls) {
    case u'9':
      if (ch == u',') ch = u'.';
      return is_digit(ch) || one_of(ch, u"-./&*+|~");
    case u'N':
      if (is_lower(ch)) ch = char16_t(ch - u'a' + u'A');
      return is_digit(ch) || is_upper(ch) || ch == u'_';
    case u'A': return is_upper(ch) || ch == u'_';
    case u'a': return is_lower(ch) || ch == u'_';
    case u'd': return is_digit(ch);
    case u'f': return is_upper(ch) || is_lower(ch) || is_digit(ch) || one_of(ch, u"$*./:>?_-\\~");
    case u'n':
      if (is_upper(ch)) ch = char16_t(ch - u'A' + u'a');
      return is_lower(ch) || is_digit(ch) || one_of(ch, u"+-_");
    case u'X': case u'x': case u'T': case u't': return 1;
    case u'v': return is_digit(ch) || one_of(ch, u"ANXadfnx");
    default:
      if (cls >= u'0' && cls <= u'8') {
        const int32_t to = class_table_char(ch, cls);
        if (!to) return 0;
        ch = char16_t(to);
        return 1;
      }
      return 0;
  }
}

std::u16string etext_merge_template(const char16_t* value, const char16_t* templ, uint32_t attr) {
  const std::u16string v = value ? value : u"";
  if (!templ) return v;
  std::u16string out;
  size_t next = 0;
  for (; *templ; ++templ) {
    if (*templ != u'_') {
      out.push_back(*templ);
      continue;
    }
    if (next >= v.size()) break;
    out.push_back((attr & kAttrPassword) ? u'*' : v[next]);
    ++next;
  }
  return out;
}

int32_t etext_display_pos(const obj_rec* field, int32_t n, int32_t direction) {
  const char16_t* templ = field ? etext_template(field) : nullptr;
  if (!templ) return n;
  int32_t blanks_seen = 0, t = 0;
  for (; templ[t]; ++t) {
    if (direction == 0 && t == n) return blanks_seen;
    if (templ[t] != u'_') continue;
    if (direction == 1 && blanks_seen == n) return t;
    ++blanks_seen;
  }
  return direction == 1 ? t : blanks_seen;
}

void etext_template_pos(obj_rec* field) {
  if (field) field->v_length = etext_display_pos(field, field->v_pos, 1);
}

int32_t etext_apply_key(const char16_t* templ, std::u16string& value, etext_key_rec& k) {
  obj_rec* f = k.field;
  if (!f) return k.key;
  f->v_pos = std::clamp<int32_t>(f->v_pos, 0, int32_t(value.size()));
  const int32_t key = k.key;
  if (handed_back(key) || (key == kLeft && f->v_pos == 0)) return key;
  if (key == kRight && !(f->handle & kHandleKeepValue)) f->stat &= uint8_t(~kStatReplace);
  if (key == kRight && size_t(f->v_pos) >= value.size()) return key;
  if ((f->stat & kStatReplace) && !(f->handle & kHandleKeepValue)) {
    f->stat &= uint8_t(~kStatReplace);
    const bool moves = key == kPos1 || key == kPos2 || key == kLeft || key == kRight;
    if (!moves && !is_decimal(templ, k.classes)) {
      value.clear();
      f->v_pos = 0;
      edit_field_record().sel_start = edit_field_record().sel_end = -1;
    }
  }
  switch (key) {
    case kLeft: f->v_pos = step_left(value, f->v_pos); break;
    case kRight: f->v_pos = step_right(value, f->v_pos); break;
    case kPos1: f->v_pos = 0, f->h_pos = 0; break;
    case kPos2: f->v_pos = int32_t(value.size()); break;
    case kBackspace:
    case kDelete: {
      if (key == kBackspace) {
        if (f->v_pos == 0) break;  // nothing before the cursor to take
        f->v_pos = step_left(value, f->v_pos);
      }
      const int32_t end = step_right(value, f->v_pos);
      value.erase(size_t(f->v_pos), size_t(end - f->v_pos));
      break;
    }
    default: {
      etext_key_rec typed = k;
      if (key == kTab) typed.key = kShownTab;
      (void)type_char(templ, value, typed);
      break;
    }
  }
  etext_template_pos(f);
  return 0;
}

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

void etext_hide_caret(obj_rec* field) {
  note_form_open_call("etext_hide_caret", {field ? field->name : -1});
  if (field) field->h_step = field->v_step = -1;
}

// Not built yet: no numeric fields, no traversal.
bool etext_is_numeric(const obj_rec*) { return false; }
int32_t etext_navigate(obj_rec*) { return -1; }

}  // namespace qe
