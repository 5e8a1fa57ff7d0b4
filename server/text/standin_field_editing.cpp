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

constexpr int32_t kBackspace = 8, kTab = 9, kShownTab = 12, kDelete = 127;
constexpr int32_t kPos1 = 0x800001, kPos2 = 0x800002, kLeft = 0x800008, kRight = 0x80000C;
constexpr int32_t kUp = 0x80000B, kDown = 0x800016, kPageUp = 0x800089, kPageDown = 0x8000B3;
constexpr uint32_t kHandleKeepValue = 0x20000;
constexpr uint32_t kAttrPassword = 0x400;
constexpr uint8_t kStatReplace = 0x80;
// The value half of the editor's 20,000-byte work block.
constexpr size_t kValueUnits = 4999;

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

void etext_hide_caret(obj_rec* field) {
  note_form_open_call("etext_hide_caret", {field ? field->name : -1});
  if (field) field->h_step = field->v_step = -1;
}

// Not built yet: no numeric fields.
bool etext_is_numeric(const obj_rec*) { return false; }

}  // namespace qe
