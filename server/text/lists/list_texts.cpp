// Command 102: a list text changed by a client or the text list's own typing:
// the cursor, lines replaced or removed, characters deleted, text inserted,
// the selection set, copied, moved, indented, and the clipboard.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "server/core/handlers.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/core/window_stack.h"
#include "server/forms/view_scroll.h"
#include "server/objects/client_args.h"
#include "server/objects/list_tables.h"
#include "server/objects/lookup.h"
#include "server/objects/object_fonts.h"
#include "server/objects/set_handlers.h"
#include "server/objects/task_registration.h"
#include "server/text/caret.h"
#include "server/text/edit/clipboard.h"
#include "server/text/lists/list_draw.h"
#include "server/text/lists/list_model.h"
#include "server/text/lists/list_texts.h"

namespace qe {
namespace {

constexpr char16_t kEscape = 0xFFFF;
constexpr int32_t kEndLine = -9999;

size_t units(const char16_t* s) { return s ? std::char_traits<char16_t>::length(s) : 0; }
std::u16string line_of(const list_rec* l, int32_t i) {
  return i >= 0 && i < l->line_count && l->lines[i] ? std::u16string(l->lines[i]) : std::u16string();
}

bool set_line(obj_rec* o, list_rec* l, int32_t i, const std::u16string& s) {
  char16_t* copy = mem_alloc_wchars(long(s.size()) + 1);
  if (!copy) return false;
  std::memcpy(copy, s.data(), s.size() * 2);
  checked_free(l->lines[i]);
  l->lines[i] = copy;
  ltext_changed(o, i);
  return true;
}

void remove_line(obj_rec* o, list_rec* l, int32_t i) {
  const int32_t old = l->line_count;
  checked_free(l->lines[i]);
  std::memmove(l->lines + i, l->lines + i + 1, size_t(old - i - 1) * sizeof(char16_t*));
  for (int32_t k = i; k + 1 < old && l->marks; ++k) bitset_put(l->marks, k, (l->marks[(k + 1) / 8] >> ((k + 1) % 8)) & 1);
  if (l->marks) bitset_put(l->marks, old - 1, 0);
  l->line_count = old - 1;
  if (!resize_list_tables(l, i, old)) error_word = kAllocErrorWord;
  for (int32_t* bound : {&l->sel_start_line, &l->sel_end_line})
    if (*bound > i) --*bound;
  ltext_changed_from(o, i);
}

// Line i gets line i + 1 appended; that one goes. Nothing after the last line.
bool join_next(obj_rec* o, list_rec* l, int32_t i) {
  if (i + 1 >= l->line_count) return true;
  if (!set_line(o, l, i, line_of(l, i) + line_of(l, i + 1))) return false;
  remove_line(o, l, i + 1);
  return true;
}

void show_cursor_line(obj_rec* o, list_rec* l) {
  const int32_t rows = std::max(l->visible_rows, 1), line = l->current;
  if (line >= o->v_pos && line < o->v_pos + rows) return;
  int32_t top = line < rows - 2 ? 0 : line >= l->line_count - 2 ? l->line_count - rows / 2 : line - 2;
  top = std::clamp(top, 0, std::max(l->line_count - 1, 0));
  if (!obj_hidden(o) && find_window_of_obj(o)) (void)ScrollWindow(0, nullptr, o, top, o->h_pos);
  else o->v_pos = top;
}

bool delete_selection(obj_rec* o, list_rec* l) {
  const LtextRange r = ltext_range(l);
  if (r.empty() || l->line_count == 0) return true;
  const int32_t sl = std::clamp(r.l1, 0, l->line_count - 1);
  const int32_t el = std::clamp(r.l2, sl, l->line_count - 1);
  const std::u16string first = line_of(l, sl), last = line_of(l, el);
  const std::u16string kept = first.substr(0, size_t(text_char_offset(first.c_str(), r.c1))) +
                              last.substr(size_t(text_char_offset(last.c_str(), r.c2)));
  if (!set_line(o, l, sl, kept)) return false;
  for (int32_t i = el; i > sl; --i) remove_line(o, l, i);
  l->current = sl;
  l->cur_col = r.c1;
  ltext_select(o, 0, 0, 0, 0);
  return true;
}

// Mode 8: the character at the column goes; at the line's end the next line joins.
bool delete_char(obj_rec* o, list_rec* l, int32_t line, int32_t column) {
  const std::u16string s = line_of(l, line);
  size_t at = size_t(text_char_offset(s.c_str(), column));
  const bool lone_escape = s.size() == 4 && s[0] == kEscape && column == 0;
  while (at < s.size() && s[at] == kEscape) at += 4;
  if (at >= s.size() || lone_escape) return join_next(o, l, line);
  std::u16string t = s;
  t.erase(at, 1);
  if (!set_line(o, l, line, t)) return false;
  ltext_adjust_selection(l, false, line, column, 1, nullptr);
  return true;
}

// Mode 10: the rest of the line from unit `column` on.
bool cut_line(obj_rec* o, list_rec* l, int32_t line, int32_t column) {
  const std::u16string s = line_of(l, line);
  if (size_t(std::max(column, 0)) >= s.size()) return join_next(o, l, line);
  return set_line(o, l, line, s.substr(0, size_t(std::max(column, 0))));
}

bool is_blank(char16_t c) { return c == 0x09 || c == 0x20 || c == 0xA0 || c == 0x3000 || c == 0x303F; }

// Modes 32 and 33 on the selected lines; the end line only when the selection goes past its start.
bool indent(obj_rec* o, list_rec* l, bool in) {
  const LtextRange r = ltext_range(l);
  if (r.empty()) return true;
  const int32_t last = std::min(r.c2 > 0 ? r.l2 : r.l2 - 1, l->line_count - 1);
  for (int32_t i = std::max(r.l1, 0); i <= last; ++i) {
    std::u16string s = line_of(l, i);
    if (in) {
      s.insert(s.begin(), u'\t');
    } else {
      const size_t at = !s.empty() && s[0] == kEscape ? std::min<size_t>(4, s.size()) : 0;
      if (at >= s.size() || !is_blank(s[at])) continue;
      s.erase(at, 1);
    }
    if (!set_line(o, l, i, s)) return false;
  }
  return true;
}

std::u16string without_last_break(const char16_t* text) {
  std::u16string s = text ? text : u"";
  if (!s.empty() && s.back() == u'\n') s.pop_back();
  if (!s.empty() && s.back() == u'\r') s.pop_back();
  return s;
}

int32_t insert_text(obj_rec* o, list_rec* l, int32_t line, int32_t column, const std::u16string& text, bool select) {
  std::u16string t = text;
  int32_t at = line, from = column;
  // After the last line: a new line at the end.
  if (line >= l->line_count && l->line_count > 0) {
    t.insert(t.begin(), u'\n');
    at = l->line_count - 1;
    from = text_char_count(l->lines[at]);
    column = 0;
  }
  const int32_t n = ltext_insert(0, at, o, from, t.c_str());
  if (n < 0) return -1;
  if (select) ltext_select(o, std::max(line, 0), column, l->current, l->cur_col);
  return 1;
}

int32_t apply(obj_rec* o, list_rec* l, int32_t mode, int32_t line, int32_t column, const char16_t* text) {
  const int32_t last = std::max(l->line_count - 1, 0);
  bool ok = true;
  switch (mode) {
    case 0:
      if (line == -2 && column == -2) {
        if (list_focused(o)) (void)cursor_blink(o, kCaretStop);
        return 1;
      }
      l->current = std::clamp(line, 0, last);
      l->cur_col = std::max(column, 0);
      show_cursor_line(o, l);
      return 1;
    case 1:
      remove_line(o, l, line);
      l->current = std::min(line, std::max(l->line_count - 1, 0));
      l->cur_col = 0;
      return 1;
    case 3: ok = set_line(o, l, line, text ? text : u""); break;
    case 4: ok = delete_selection(o, l); break;
    case 5: {
      const std::u16string t = without_last_break(text);
      if (insert_text(o, l, line, column, t, true) < 0) return -1;
      show_cursor_line(o, l);
      return 1;
    }
    case 6: case 7: {
      const int32_t a = std::min(l->sel_start_line, l->sel_end_line), b = std::max(l->sel_start_line, l->sel_end_line);
      // A bound moved past the other one (or set without a selection) takes it along.
      const LtextRange r = ltext_range(l);
      const std::pair<int32_t, int32_t> at{line, column}, start{r.l1, r.c1}, end{r.l2, r.c2};
      if (mode == 6 && (r.empty() || at > end)) ltext_select(o, line, column, line, column);
      else if (mode == 6) ltext_select(o, line, column, r.l2, r.c2);
      else if (at < start) ltext_select(o, line, column, line, column);
      else ltext_select(o, r.l1, r.c1, line, column);
      for (int32_t i = std::min(a, line); i <= std::max(b, line); ++i) ltext_changed(o, i);
      return 1;
    }
    case 8: ok = delete_char(o, l, line, column); break;
    case 9: return insert_text(o, l, line, column, text ? text : u"", false);
    case 10: ok = cut_line(o, l, line, column); break;
    case 14: l->insert_mode = text && std::u16string_view(text) == u"1" ? 1 : 0; return 1;
    case 16: {
      std::u16string t = without_last_break(text);
      const bool empty = l->line_count == 0;
      line = std::clamp(line, 0, last);
      if (!empty) t.insert(t.begin(), u'\n');
      const int32_t saved = l->insert_mode;
      l->insert_mode = 1;
      const int32_t r = insert_text(o, l, line, int32_t(units(l->lines && !empty ? l->lines[line] : nullptr)) + 1, t, false);
      l->insert_mode = saved;
      if (r < 0) return -1;
      show_cursor_line(o, l);
      return 1;
    }
    case 32: case 33: ok = indent(o, l, mode == 33); break;
    default: return 1;
  }
  return ok ? 1 : -1;
}

// Modes 19..23, taken by text lists before the rest.
int32_t selection_mode(obj_rec* o, int32_t mode) {
  switch (mode) {
    case 19: case 20: return ltext_copy_selection(o, mode - 19) < 0 ? -1 : 1;
    case 22: return clipboard_copy(o, nullptr) < 0 ? -1 : 1;
    case 23: return clipboard_paste(o, nullptr) < 0 ? -1 : 1;
    default: return 1;
  }
}

}  // namespace

int32_t change_ltext(obj_rec* o, int32_t mode, int32_t line, int32_t column, const char16_t* text) {
  list_rec* l = text_list_of(o);
  if (!l) return error_word = kErrNotAList, -1;
  const bool checked = mode == 1 || mode == 3 || (mode >= 5 && mode <= 10);
  if (line == kEndLine) line = l->line_count;
  if (checked) {
    // A line that exists, or the end for insertions; nothing stands there to edit.
    const bool edits = mode == 1 || mode == 3 || mode == 8 || mode == 10;
    if ((line == -1 && column != -1) || line < -1 || line > l->line_count || (edits && line == l->line_count))
      return error_word = kErrLtextLine, -1;
  }
  if (line == -1) line = l->current;
  if (column == -1) column = l->cur_col;
  LtextChangeScope scope(o);
  if (mode >= 19 && mode <= 23) return selection_mode(o, mode);
  (void)select_obj_font(o, -1, -1);
  const std::u16string copy = text ? text : u"";
  const int32_t r = apply(o, l, mode, line, column, text ? copy.c_str() : nullptr);
  if (r < 0 && error_word == -1) error_word = kAllocErrorWord;
  return r;
}

namespace handlers {

// (tree, object, mode, line, column, text; modes 5 and 16: bulk text with its size and lines)
int32_t change_ltext(Call& c) {
  obj_rec* o = find_obj_writable(c.arg[0], c.arg[1]);
  if (!o) return -1;
  const int32_t mode = c.arg[2];
  std::u16string text;
  bool given = false;
  if (mode == 5 || mode == 16) {
    given = c.arg[6] <= 0 || receive_chunked_phase(true, [&](const uint8_t* chunk, int32_t items, size_t room) {
      if (items < 0 || size_t(items) * 2 > room || text.size() + size_t(items) > size_t(c.arg[6]) * 2 + 2) return false;
      const size_t at = text.size();
      text.resize(at + size_t(items));
      std::memcpy(text.data() + at, chunk, size_t(items) * 2);
      return true;
    });
    if (!given) return -1;
  } else if (c.arg[5] != 0 && c.arg[5] != -1) {
    if (!client_wide(c, c.arg[5], &text)) return fail_request(kWrongAddress, __LINE__);
    given = true;
  }
  return qe::change_ltext(o, mode, c.arg[3], c.arg[4], given ? text.c_str() : nullptr);
}

}  // namespace handlers
}  // namespace qe
