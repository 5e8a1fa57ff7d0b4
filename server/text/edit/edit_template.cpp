// Edit-field values under templates: classes, merge, cursor, keys.
#include "server/text/edit/edit_fields.h"

#include <algorithm>
#include <cmath>

#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/core/window_stack.h"
#include "server/forms/standin_focus.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/objects/text_queries.h"
#include "server/objects/trees.h"
#include "server/render/fields/edit_field_draw.h"
#include "server/text/bidi.h"
#include "server/text/lists/list_model.h"
#include "server/text/scripts.h"
#include "server/vector/value_format.h"
#include "server/win32/keyboard.h"

namespace qe {
namespace {

constexpr int32_t kBackspace = 8, kTab = 9, kShownTab = 12, kDelete = 127;
constexpr int32_t kPos1 = 0x800001, kPos2 = 0x800002, kLeft = 0x800008, kRight = 0x80000C;
constexpr int32_t kUp = 0x80000B, kDown = 0x800016, kPageUp = 0x800089, kPageDown = 0x8000B3;
constexpr uint32_t kAttrRightAligned = 0x1, kAttrInvisible = 0x100, kAttrPassword = 0x400;
constexpr uint32_t kHandleKeepValue = 0x20000;
constexpr uint8_t kStatReplace = 0x80;
// The value half of the editor's 20,000-byte work block.
constexpr size_t kValueUnits = 4999;

bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool is_upper(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool is_lower(char16_t c) { return c >= u'a' && c <= u'z'; }
bool is_letter(char16_t c) { return is_upper(c) || is_lower(c); }
bool one_of(char16_t c, const char16_t* set) {
  for (; *set; ++set)
    if (*set == c) return true;
  return false;
}
bool right_to_left(char16_t c) {
  return (c >= 0x0590 && c <= 0x07BF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// A class '0'..'8' of the resource: its table's entry for c, 0 when refused.
char16_t class_table_char(char16_t c, char16_t cls) {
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

// Where the merged value starts in the template.
int32_t start_in(const char16_t* templ, const char16_t* value, uint32_t flags) {
  if (!templ || !(flags & kAttrRightAligned)) return 0;
  const std::u16string shown = etext_merge_template(value, templ, flags);
  return std::max(0, int32_t(wlen(templ)) - int32_t(shown.size()));
}
int32_t merge_start(const obj_rec* f) { return start_in(etext_template(f), etext_value(f), etext_merge_flags(f)); }

bool handed_back(int32_t key) {
  if (key == -1 || (key >= 0 && key <= 7) || (key >= 10 && key <= 31)) return true;
  return key == kUp || key == kDown || key == kPageUp || key == kPageDown;
}

int32_t step_right(const std::u16string& value, int32_t pos) {
  if (size_t(pos) >= value.size()) return int32_t(value.size());
  return std::min(int32_t(value.size()), pos + std::max(1, cluster_length(value.c_str() + pos, nullptr)));
}
int32_t step_left(const std::u16string& value, int32_t pos) {
  return pos <= 0 ? 0 : std::clamp(cluster_start(value.c_str(), pos - 1), 0, pos - 1);
}

// Edits go to the display-order form; the same conversion turns it back.
void flip_order(std::u16string& value) {
  if (value.empty()) return;
  (void)to_display_order(value.data(), nullptr, nullptr, 0);
}

// The first '_' of the template, 0 without one.
int32_t first_blank(const char16_t* templ) {
  for (int32_t t = 0; templ && templ[t]; ++t)
    if (templ[t] == u'_') return t;
  return 0;
}

void remove_at_cursor(std::u16string& value, obj_rec* f, bool decimal) {
  if (size_t(f->v_pos) >= value.size()) return;
  if (decimal && f->v_pos == 0 && value[0] == u'0') return;
  flip_order(value);
  value.erase(size_t(f->v_pos), size_t(step_right(value, f->v_pos) - f->v_pos));
  flip_order(value);
  if ((f->attr & kAttrRightAligned) && f->h_pos > 0) --f->h_pos;
}

// A typed character, if its class admits it, over or before the cursor.
void type_char(const char16_t* templ, std::u16string& value, const etext_key_rec& k, bool decimal) {
  obj_rec* f = k.field;
  if (k.key < 0 || k.key > 0xFFFF) return;  // modifier bits: no class takes them
  char16_t c = char16_t(k.key == kTab ? kShownTab : k.key);
  const uint32_t flags = f->attr | (decimal ? kAttrRightAligned : 0);
  // At the end of the value the last position's class holds.
  const int32_t last = std::max(0, int32_t(wlen(k.classes)) - 1);
  const int32_t position = std::min(start_in(templ, value.c_str(), flags) + f->v_length, last);
  if (!template_char_allowed(&c, class_at(k.classes, position))) return;
  const size_t at = size_t(f->v_pos);
  // A decimal field takes one digit more than it shows: the normalisation
  // drops the first.
  const size_t room = blanks(templ) + (decimal ? 1 : 0);
  flip_order(value);
  if (decimal && k.insert && at == 0 && !value.empty() && (value[0] == u'0' || c == u'0')) {
    value[0] = c;
  } else if (k.insert || at >= value.size()) {
    if (value.size() >= room) {
      flip_order(value);
      return;
    }
    value.insert(at, 1, c);
  } else {
    value.replace(at, size_t(step_right(value, f->v_pos) - f->v_pos), 1, c);
  }
  flip_order(value);
  if (!right_to_left(c)) f->v_pos = std::min(f->v_pos + 1, int32_t(value.size()));
}

// Spin controls: the typed number picks the entry, (x - offset) / factor
// rounded, within the entry count.
void spin_follow_value(obj_rec* f, const std::u16string& value) {
  auto* s = static_cast<spin_rec*>(f->ext_rec);
  if (!s) return;
  const ValueFormat fmt = parse_value_format(s->format);
  const std::string digits(value.begin(), value.end());
  const double x = std::strtod(digits.c_str(), nullptr);
  double index = fmt.factor == 0 ? 0 : (x - fmt.offset) / fmt.factor + 0.5;
  if (!(index >= 0)) index = 0;
  s->value[1] = int32_t(std::min<double>(index, std::max(0, s->value[0] - 1)));
}

}  // namespace

bool etext_store_value(obj_rec* f, const std::u16string& value) {
  char16_t** slot = nullptr;
  if (f->typ == QE_SPIN_CONTROL) {
    auto* s = static_cast<spin_rec*>(f->ext_rec);
    if (s) slot = &s->text;
  } else if (const int32_t i = obj_etext_index(f); i >= 0 && rsc().etext_values) {
    slot = &rsc().etext_values[i];
  }
  if (!slot) return true;  // a value kept by the caller alone
  char16_t* copy = mem_alloc_wchars(long(value.size()) + 1);
  if (copy) std::copy(value.begin(), value.end(), copy);
  if (!copy) {
    error_word = kAllocErrorWord;
    return false;
  }
  checked_free(*slot);
  *slot = copy;
  return true;
}

namespace {

void show_value(obj_rec* f) {
  if (!find_window_of_obj(f) || (f->attr & kAttrInvisible)) return;
  etext_hide_caret(f);
  (void)draw_edit_field(f);
  etext_redraw(f);
}

}  // namespace

bool etext_is_decimal(const char16_t* templ, const char16_t* classes) {
  if (!templ || !classes || !*classes) return false;
  for (const char16_t* c = classes; *c; ++c)
    if (*c != u'd') return false;
  for (const char16_t* t = templ; *t; ++t)
    if (*t == u'.' || *t == u',') return true;
  return false;
}

uint32_t etext_merge_flags(const obj_rec* f) {
  if (!f) return 0;
  return f->attr | (etext_is_decimal(etext_template(f), etext_class_mask(f)) ? kAttrRightAligned : 0);
}

bool etext_is_numeric(const obj_rec* f) {
  if (!f) return false;
  if (f->typ == QE_SPIN_CONTROL) return true;
  if (f->typ != QE_ETEXT && f->typ != QE_COMBO_BOX) return false;
  const char16_t* classes = etext_class_mask(f);
  if (!classes || !*classes) return false;
  for (; *classes; ++classes) {
    const char16_t cls = *classes;
    if (cls == u'9' || cls == u'd') continue;
    if (cls < u'0' || cls > u'8' || !rsc().char_classes) return false;
    const int32_t table = find_char_class(cls);
    if (table < 0) return false;
    const char16_t* entries = rsc().char_classes + size_t(table) * 256;
    for (int32_t c = 1; c < 256; ++c)
      if (entries[c] && (entries[c] < 42 || entries[c] > 57)) return false;
  }
  return true;
}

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
    case u'f': return is_letter(ch) || is_digit(ch) || one_of(ch, u"$*./:>?_-\\~");
    case u'n':
      if (is_upper(ch)) ch = char16_t(ch - u'A' + u'a');
      return is_lower(ch) || is_digit(ch) || one_of(ch, u"+-_");
    case u'X': case u'x': case u'T': case u't': return 1;
    case u'v': return is_digit(ch) || one_of(ch, u"ANXadfnx");
    default: {
      if (cls < u'0' || cls > u'8') return 0;
      const char16_t to = class_table_char(ch, cls);
      if (!to) return 0;
      ch = to;
      return 1;
    }
  }
}

std::u16string etext_merge_template(const char16_t* value, const char16_t* templ, uint32_t attr) {
  std::u16string v = value ? value : u"";
  if (!templ) return v;
  std::u16string t = templ;
  const bool right = attr & kAttrRightAligned;
  if (right) {
    std::reverse(v.begin(), v.end());
    std::reverse(t.begin(), t.end());
  }
  std::u16string out;
  size_t next = 0;
  for (char16_t tc : t) {
    if (tc != u'_') {
      out.push_back(tc);
      continue;
    }
    if (next >= v.size()) break;
    out.push_back((attr & kAttrPassword) ? u'*' : v[next]);
    ++next;
  }
  if (right) std::reverse(out.begin(), out.end());
  return out;
}

int32_t etext_display_pos(const obj_rec* field, int32_t n, int32_t direction) {
  const char16_t* templ = field ? etext_template(field) : nullptr;
  if (!templ) return n;
  const int32_t start = merge_start(field);
  const int32_t length = int32_t(wlen(templ));
  int32_t seen = 0, t = start;
  for (; t < length; ++t) {
    if (direction == 0 && t - start == n) return seen;
    if (templ[t] != u'_') continue;
    if (direction == 1 && seen == n) return t - start;
    ++seen;
  }
  return direction == 1 ? t - start : seen;
}

void etext_template_pos(obj_rec* field) {
  if (field) field->v_length = etext_display_pos(field, field->v_pos, 1);
}

int32_t etext_step_cursor(obj_rec* field, int32_t n) {
  if (!field) return 0;
  const bool switch_ime = n >= 0;
  const int32_t step = n < 0 ? ~n : n;
  const char16_t* v = etext_value(field);
  const std::u16string value = v ? v : u"";
  const int32_t end = int32_t(std::min(value.size(), blanks(etext_template(field))));
  int32_t& pos = field->v_pos;
  pos = std::clamp<int32_t>(pos, 0, end);
  switch (step) {
    case 0: pos = step_left(value, pos); break;
    case 1: pos = std::min(step_right(value, pos), end); break;
    case 1000: pos = 0, field->h_pos = 0; break;
    case 1001: pos = end; break;
    default: break;
  }
  etext_template_pos(field);
  if (switch_ime && !etext_keys_follow())
    if (window_rec* w = find_window_of_obj(field))
      enable_window_ime(w->window, field_wants_ime(w->active_input) ? 1 : 0);
  return pos;
}

int32_t etext_apply_key(const char16_t* templ, std::u16string& value, etext_key_rec& k) {
  obj_rec* f = k.field;
  if (!f) return k.key;
  const std::u16string before = value;
  if (value.size() > kValueUnits) value.resize(kValueUnits);
  f->v_pos = std::clamp<int32_t>(f->v_pos, 0, int32_t(value.size()));
  const int32_t key = k.key;
  const bool keep = f->handle & kHandleKeepValue;
  const bool decimal = etext_is_decimal(templ, k.classes);
  if (handed_back(key) || (key == kLeft && f->v_pos == 0)) return key;
  if (key == kRight && !keep) f->stat &= uint8_t(~kStatReplace);
  if (key == kRight && size_t(f->v_pos) >= value.size()) return key;
  const int32_t cursor_before = f->v_pos;
  if ((f->stat & kStatReplace) && !keep) {
    f->stat &= uint8_t(~kStatReplace);
    const bool moves = key == kPos1 || key == kPos2 || key == kLeft || key == kRight;
    if (!moves && !decimal) {
      value.clear();
      f->v_pos = 0;
      f->v_length = first_blank(templ);
      edit_field_record().sel_start = edit_field_record().sel_end = -1;
    }
  }
  etext_redraw(f);
  switch (key) {
    case kLeft: f->v_pos = step_left(value, f->v_pos); break;
    case kRight: f->v_pos = step_right(value, f->v_pos); break;
    case kPos1: f->v_pos = 0, f->h_pos = 0; break;
    case kPos2: f->v_pos = int32_t(std::min(value.size(), blanks(templ))); break;
    case kBackspace:
      // At the start there is nothing before the cursor to take.
      if (f->v_pos == 0) break;
      f->v_pos = step_left(value, f->v_pos);
      remove_at_cursor(value, f, decimal);
      break;
    case kDelete: remove_at_cursor(value, f, decimal); break;
    default: type_char(templ, value, k, decimal); break;
  }
  if (decimal) etext_normalize_decimal(templ, value, &f->v_pos);
  etext_template_pos(f);
  if (value == before) {
    if (f->v_pos != cursor_before) etext_redraw(f);
    return 0;
  }
  if (!etext_store_value(f, value)) {
    value = before;
    f->v_pos = std::min<int32_t>(cursor_before, int32_t(value.size()));
    etext_template_pos(f);
    return 0;
  }
  if (f->typ == QE_SPIN_CONTROL) spin_follow_value(f, value);
  show_value(f);
  return 0;
}

bool etext_normalize_decimal(const char16_t* templ, std::u16string& value, int32_t* cursor) {
  if (!templ) return false;
  const int32_t length = int32_t(wlen(templ));
  std::u16string out;
  size_t from_end = 0;
  int32_t t = length - 1;
  bool separators = false;
  for (; t >= 0; --t) {
    const char16_t tc = templ[t];
    if (tc == u'.' || tc == u',') {
      out.push_back(tc);
      separators = true;
    } else if (tc == u'_') {
      out.push_back(from_end < value.size() ? value[value.size() - 1 - from_end] : u'0');
      ++from_end;
    } else {
      break;
    }
  }
  std::reverse(out.begin(), out.end());
  if (t < 0 && separators) {
    size_t zeros = 0;
    while (zeros + 1 < out.size() && out[zeros] == u'0' && out[zeros + 1] != u'.' && out[zeros + 1] != u',') ++zeros;
    out.erase(0, zeros);
  }
  std::erase_if(out, [](char16_t c) { return c == u'.' || c == u','; });
  if (out == value) return false;
  if (cursor) *cursor = std::clamp<int32_t>(*cursor + int32_t(out.size()) - int32_t(value.size()), 0, int32_t(out.size()));
  value = out;
  return true;
}

bool field_wants_ime(const obj_rec* f) {
  if (!f) return false;
  if (f->typ == QE_L_BOX) {
    const list_rec* l = text_list_of(f);
    return f->event_mode == 3 && l && l->edit_tree;
  }
  if ((f->typ != QE_ETEXT && f->typ != QE_COMBO_BOX) || (f->attr & kAttrPassword)) return false;
  const char16_t cls = class_at(etext_class_mask(f), f->v_length + merge_start(f));
  return cls == u'X' || cls == u'x';
}

}  // namespace qe
