// The model side of list texts: character columns, room for lines, inserting
// text with line breaks, the selection and the changed-line list.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "library/core/heap.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/objects/list_tables.h"
#include "server/objects/lookup.h"
#include "server/objects/set_handlers.h"
#include "server/render/object_redraw.h"
#include "server/text/lists/list_draw.h"
#include "server/text/lists/list_model.h"
#include "server/text/lists/list_texts.h"
#include "server/win32/text_metrics.h"
#include "server/forms/standin_pressing.h"

namespace qe {
namespace {

constexpr char16_t kEscape = 0xFFFF;
constexpr int32_t kEscapeUnits = 4;
constexpr int32_t kCapacityStep = 1024;

bool no_char(char16_t c) { return c >= 10 && c <= 31; }

// The changed lines of the outermost change under way.
struct ChangedLines {
  obj_rec* object = nullptr;
  int32_t depth = 0;
  int32_t count = 0;
  bool overflow = false;
  std::array<int32_t, kChangedLines> lines{};
};
ChangedLines& changed() {
  static ChangedLines c;
  return c;
}

void mark_range(list_rec* l, int32_t from, int32_t to, bool on) {
  if (!l->marks) return;
  for (int32_t i = std::max(from, 0); i <= to && i < l->line_count; ++i) bitset_put(l->marks, i, on ? 1 : 0);
}

int32_t longest_chars(const obj_rec* o) {
  const list_rec* l = text_list_of(o);
  const int32_t x = std::max(text_width(u"x"), 1);
  int32_t widest = 0;
  for (int32_t i = 0; l && i < l->line_count; ++i)
    if (l->lines[i]) widest = std::max(widest, text_width(l->lines[i]));
  return widest / x;
}

void redraw_changed(ChangedLines& c) {
  obj_rec* o = c.object;
  list_rec* l = text_list_of(o);
  if (!l || (!c.overflow && c.count == 0)) return;
  l->max_line_chars = longest_chars(o);
  if (obj_hidden(o)) return;
  if (c.overflow) {
    ++ltext_full_redraws();
    (void)redraw_obj(o);
    return;
  }
  const int32_t rows = std::max(l->visible_rows, 1);
  for (int32_t k = 0; k < c.count; ++k) {
    const int32_t line = c.lines[size_t(k)];
    if (line < o->v_pos || line >= o->v_pos + rows) continue;
    const int32_t state = list_line_selected(o, line) ? kRowSelected : 0;
    (void)list_redraw_line(o, QeRect{}, line, rows, state | kRowForced);
  }
}

}  // namespace

int32_t& ltext_full_redraws() {
  static int32_t n = 0;
  return n;
}

LtextChangeScope::LtextChangeScope(obj_rec* object) {
  ChangedLines& c = changed();
  if (c.depth++ == 0) {
    c.object = object;
    c.count = 0;
    c.overflow = false;
  }
}

LtextChangeScope::~LtextChangeScope() {
  ChangedLines& c = changed();
  if (--c.depth > 0) return;
  redraw_changed(c);
  c.count = 0;
  c.overflow = false;
  c.object = nullptr;
}

void ltext_changed(obj_rec* object, int32_t line) {
  ChangedLines& c = changed();
  if (c.depth == 0 || object != c.object || c.overflow || line < 0) return;
  if (std::find(c.lines.begin(), c.lines.begin() + c.count, line) != c.lines.begin() + c.count) return;
  if (c.count == kChangedLines) {
    c.overflow = true;
    return;
  }
  c.lines[size_t(c.count++)] = line;
}

void ltext_changed_from(obj_rec* object, int32_t line) {
  const list_rec* l = text_list_of(object);
  // One more than the lines: a removed last line leaves its row to clear.
  for (int32_t i = std::max(line, 0); l && i <= l->line_count && !changed().overflow; ++i) ltext_changed(object, i);
}

namespace {

// Walks `text` until `column` characters or `units` units (-1: all) are
// passed; escapes and units that show no character count as none.
std::pair<int32_t, int32_t> walk_chars(const char16_t* text, int32_t column, int32_t units) {
  int32_t i = 0, chars = 0;
  while (text && text[i] && chars < column && (units < 0 || i < units)) {
    if (text[i] == kEscape) {
      int32_t k = 1;
      while (k < kEscapeUnits && text[i + k]) ++k;
      i += k;
      continue;
    }
    if (!no_char(text[i])) ++chars;
    ++i;
  }
  return {i, chars};
}

}  // namespace

int32_t text_char_offset(const char16_t* text, int32_t column) { return walk_chars(text, column, -1).first; }

int32_t text_char_count(const char16_t* text, int32_t units) {
  return walk_chars(text, INT32_MAX, units).second;
}

bool ltext_make_room(list_rec* l, int32_t index, int32_t n) {
  if (!l || n <= 0) return l != nullptr;
  const int32_t count = l->line_count;
  index = std::clamp(index, 0, count);
  const long have = l->lines ? _qe_block_room(l->lines) / long(sizeof(char16_t*)) : 0;
  if (count + n > have) {
    const int32_t capacity = (count + n + 1) / kCapacityStep * kCapacityStep + kCapacityStep;
    auto* lines = static_cast<char16_t**>(mem_alloc(long(capacity) * long(sizeof(char16_t*))));
    auto* marks = static_cast<uint8_t*>(mem_alloc(capacity / 8 + 1));
    if (!lines || !marks) {
      checked_free(lines);
      checked_free(marks);
      return false;
    }
    if (count) std::memcpy(lines, l->lines, size_t(count) * sizeof(char16_t*));
    if (l->marks) std::memcpy(marks, l->marks, size_t(count / 8 + 1));
    checked_free(l->lines);
    checked_free(l->marks);
    l->lines = lines;
    l->marks = marks;
    l->line_capacity = capacity;
    // The linked view's map fits the old lines only.
    checked_free(l->index_map);
    l->index_map = nullptr;
  } else if (!l->marks || _qe_block_room(l->marks) < long((count + n) / 8 + 1)) {
    auto* marks = static_cast<uint8_t*>(mem_alloc(long(have) / 8 + 1));
    if (!marks) return false;
    if (l->marks) std::memcpy(marks, l->marks, size_t(count / 8 + 1));
    checked_free(l->marks);
    l->marks = marks;
  }
  std::memmove(l->lines + index + n, l->lines + index, size_t(count - index) * sizeof(char16_t*));
  for (int32_t i = count - 1; i >= index; --i) bitset_put(l->marks, i + n, (l->marks[i / 8] >> (i % 8)) & 1);
  for (int32_t i = index; i < index + n; ++i) {
    l->lines[i] = nullptr;
    bitset_put(l->marks, i, 0);
  }
  l->line_count = count + n;
  // The table's cell rows are an extra; without them the lines still stand.
  if (!resize_list_tables(l, index, count)) error_word = kAllocErrorWord;
  return true;
}

void ltext_adjust_selection(list_rec* l, bool inserting, int32_t line, int32_t column, int32_t count,
                            const char16_t* text) {
  if (!l) return;
  int32_t breaks = 0, last = 0;
  for (const char16_t* p = text; inserting && p && *p; ++p) {
    if (*p == u'\r' && p[1] == u'\n') continue;
    if (*p == u'\r' || *p == u'\n') ++breaks, last = 0;
    else if (!no_char(*p)) ++last;
  }
  auto move = [&](int32_t& bl, int32_t& bc) {
    if (inserting) {
      if (bl > line) bl += breaks;
      else if (bl == line && bc >= column) bl += breaks, bc = breaks ? bc - column + last : bc + last;
    } else if (bl == line && bc > column) {
      bc = std::max(column, bc - count);
    }
  };
  if (l->sel_start_line == l->sel_end_line && l->sel_start_col == l->sel_end_col) return;
  move(l->sel_start_line, l->sel_start_col);
  move(l->sel_end_line, l->sel_end_col);
}

LtextRange ltext_range(const list_rec* l) {
  LtextRange r{l->sel_start_line, l->sel_start_col, l->sel_end_line, l->sel_end_col};
  if (r.l2 < r.l1 || (r.l2 == r.l1 && r.c2 < r.c1)) std::swap(r.l1, r.l2), std::swap(r.c1, r.c2);
  return r;
}

void ltext_select(obj_rec* o, int32_t l1, int32_t c1, int32_t l2, int32_t c2) {
  list_rec* l = text_list_of(o);
  if (!l) return;
  const LtextRange old = ltext_range(l);
  mark_range(l, old.l1, old.l2, false);
  if (l2 < l1 || (l2 == l1 && c2 < c1)) std::swap(l1, l2), std::swap(c1, c2);
  l->sel_start_line = l1, l->sel_start_col = c1, l->sel_end_line = l2, l->sel_end_col = c2;
  if (l1 != l2 || c1 != c2) mark_range(l, l1, l2, true);
}

int32_t ltext_insert(int32_t, int32_t line, obj_rec* o, int32_t column, const char16_t* text) {
  list_rec* l = text_list_of(o);
  if (!l || !text) return -1;
  if (l->line_count == 0 && !ltext_make_room(l, 0, 1)) return -1;
  line = std::clamp(line, 0, l->line_count - 1);
  std::vector<std::u16string> segments(1);
  int32_t inserted = 0;
  for (const char16_t* p = text; *p; ++p) {
    if (*p == u'\r' && p[1] == u'\n') continue;
    if (*p == u'\r' || *p == u'\n') segments.emplace_back();
    else segments.back() += *p;
    ++inserted;
  }
  const std::u16string old = l->lines[line] ? l->lines[line] : u"";
  const size_t at = size_t(text_char_offset(old.c_str(), column));
  size_t rest = at;
  if (!l->insert_mode && segments.size() == 1) {
    // Overwrite takes as many characters as come, an escape counting one.
    for (int32_t n = text_char_count(segments[0].c_str()); n > 0 && rest < old.size(); --n)
      rest += old[rest] == kEscape ? std::min<size_t>(kEscapeUnits, old.size() - rest) : 1;
  }
  const int32_t k = int32_t(segments.size()) - 1;
  const int32_t end_col = (k ? 0 : text_char_count(old.c_str(), int32_t(at))) + text_char_count(segments[size_t(k)].c_str());
  segments.front().insert(0, old, 0, at);
  segments.back() += old.substr(rest);
  std::vector<char16_t*> fresh;
  for (const std::u16string& s : segments) {
    char16_t* copy = mem_alloc_wchars(long(s.size()) + 1);
    if (!copy) break;
    std::memcpy(copy, s.data(), s.size() * 2);
    fresh.push_back(copy);
  }
  if (fresh.size() != segments.size() || !ltext_make_room(l, line + 1, k)) {
    for (char16_t* s : fresh) checked_free(s);
    return -1;
  }
  checked_free(l->lines[line]);
  for (int32_t i = 0; i <= k; ++i) l->lines[line + i] = fresh[size_t(i)];
  if (k) ltext_changed_from(o, line);
  else ltext_changed(o, line);
  ltext_adjust_selection(l, true, line, column < 0 ? 0 : text_char_count(old.c_str(), int32_t(at)), 0, text);
  l->current = line + k;
  l->cur_col = end_col;
  return inserted;
}

std::u16string ltext_selected_text(const obj_rec* o) {
  const list_rec* l = text_list_of(o);
  std::u16string out;
  if (!l || l->line_count == 0) return out;
  const LtextRange r = ltext_range(l);
  if (r.empty()) return out;
  const int32_t last = std::min(r.l2, l->line_count - 1);
  for (int32_t i = std::max(r.l1, 0); i <= last; ++i) {
    const char16_t* s = l->lines[i] ? l->lines[i] : u"";
    const int32_t from = i == r.l1 ? text_char_offset(s, r.c1) : 0;
    const int32_t to = i == r.l2 ? text_char_offset(s, r.c2) : int32_t(std::char_traits<char16_t>::length(s));
    if (i > r.l1) out += u'\n';
    if (to > from) out.append(s + from, size_t(to - from));
  }
  return out;
}

bool get_text_selection(const obj_rec* o, TextSelection* out) {
  TextSelection s;
  bool any = false;
  if (o && (o->typ == QE_ETEXT || o->typ == QE_COMBO_BOX)) {
    int32_t start = 0, end = 0;
    edit_selection(o, &start, &end);
    s.start_column = std::min(start, end), s.end_column = std::max(start, end);
    s.characters = s.end_column - s.start_column;
    s.lines = s.characters ? 1 : 0;
    any = s.characters > 0;
  } else if (const list_rec* l = text_list_of(o)) {
    s.cursor_column = l->cur_col;
    s.start_line = l->sel_start_line, s.start_column = l->sel_start_col;
    s.end_line = l->sel_end_line, s.end_column = l->sel_end_col;
    const std::u16string text = ltext_selected_text(o);
    s.characters = int32_t(text.size());
    any = !text.empty() || s.start_line != s.end_line;
    s.lines = any ? s.end_line - s.start_line + 1 : 0;
    // Without a selection its lines are reported as none.
    if (!any) s.start_line = s.end_line = -1;
  }
  if (out) *out = s;
  return any;
}

int32_t ltext_copy_selection(obj_rec* o, int32_t move) {
  list_rec* l = text_list_of(o);
  if (!l) return -1;
  const std::u16string text = ltext_selected_text(o);
  if (text.empty()) return 0;
  if (move == 1 && change_ltext(o, 4, -1, -1, nullptr) < 0) return -1;
  const int32_t line = l->current, column = l->cur_col;
  ltext_select(o, 0, 0, 0, 0);
  const int32_t saved = l->insert_mode;
  l->insert_mode = 1;
  const int32_t n = ltext_insert(0, line, o, column, text.c_str());
  l->insert_mode = saved;
  if (n < 0) return -1;
  ltext_select(o, line, column, l->current, l->cur_col);
  return n;
}

}  // namespace qe
