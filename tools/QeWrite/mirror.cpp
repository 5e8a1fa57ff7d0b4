// Mirror operations: each changes the line table as the text object changes.
#include <algorithm>

#include "server/text/bidi.h"
#include "server/text/scripts.h"
#include "tools/QeWrite/editor.h"

namespace qe::write {
namespace {

bool valid_line(const Editor& e, int32_t line) { return line >= 0 && line < e.table.count; }

bool complex_char(char16_t c) {
  return (c >= 0x0590 && c <= 0x109F) || (c >= 0xE000 && c <= 0xF000) || (c >= 0xFB01 && c <= 0xFFFE);
}

// Reorders in place; texts with Devanagari or Bengali are left as they are.
void display_order_in_place(Text& text) {
  if (text.empty()) return;
  text.push_back(0);
  to_display_order(text.data(), nullptr, nullptr, kRefuseIndic);
  text.resize(text.size() - 1);
}

// Splits at "\r\n", "\r" and "\n", each one break.
std::vector<Text> split_lines(TextView text) {
  std::vector<Text> parts(1);
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      parts.emplace_back();
    } else {
      parts.back().push_back(c);
    }
  }
  return parts;
}

int32_t count_units_with_breaks(const std::vector<Text>& parts) {
  int64_t n = static_cast<int64_t>(parts.size()) - 1;
  for (const Text& p : parts) n += static_cast<int64_t>(p.size());
  return static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX));
}

}  // namespace

void editor_init(Editor& e) {
  table_init(e.table);
  e.journal.clear();
}

void editor_finish(Editor& e) {
  table_finish(e.table);
  e.journal.clear();
}

int insert_text(Editor& e, int32_t line, int32_t column, TextView text) {
  if (!e.complex_script && std::any_of(text.begin(), text.end(), complex_char)) {
    e.complex_script = true;
    object_line_distance(e);
  }
  if (!valid_line(e, line) || column < -1) return -1;
  if (text.empty()) return 0;
  Text old(line_at(e.table, line));
  if (column == -1 || column > static_cast<int32_t>(old.size())) column = static_cast<int32_t>(old.size());
  const bool insert = e.insert_mode || text[0] == u'\r' || text[0] == u'\n';
  std::vector<Text> parts = split_lines(text);
  if (parts.size() == 1) display_order_in_place(parts[0]);
  const auto breaks = static_cast<int32_t>(parts.size() - 1);
  if (!e.undo_running) {
    if (!insert && breaks == 0 && text.size() == 1)
      record(e, JournalKind::char_overwritten, line, column,
             column < static_cast<int32_t>(old.size()) ? old[column] : 0);
    else
      record(e, JournalKind::text_inserted, line, column, count_units_with_breaks(parts));
  }
  display_order_in_place(old);
  const Text rest = old.substr(column);
  Text first = old.substr(0, column) + parts[0];
  if (breaks == 0) {
    if (insert)
      first += rest;
    else if (rest.size() > parts[0].size())
      first += rest.substr(parts[0].size());
    display_order_in_place(first);
    set_line(e.table, line, first);
    e.cursor = {line, column + static_cast<int32_t>(parts[0].size())};
    return 0;
  }
  // Several lines: always inserted, whatever the mode.
  if (!table_reserve(e.table, breaks)) return -1;
  display_order_in_place(first);
  set_line(e.table, line, first);
  for (int32_t i = 1; i <= breaks; ++i) {
    open_line(e.table, line + i);
    Text segment = parts[i];
    if (i == breaks) segment += rest;
    display_order_in_place(segment);
    set_line(e.table, line + i, segment);
  }
  const bool single_break = text == u"\r" || text == u"\n" || text == u"\r\n";
  e.cursor = single_break && e.cursor.line >= 0 ? Position{line + 1, 0} : Position{-1, -1};
  return 0;
}

int line_break(Editor& e, int32_t line, int32_t column) {
  recount(e.table);
  const int mode = e.insert_mode;
  e.insert_mode = 1;
  const int r = insert_text(e, line, column, u"\r");
  e.insert_mode = mode;
  return r;
}

int join_lines(Editor& e, int32_t line, int32_t column, bool send) {
  if (!valid_line(e, line) || column < 0) return -1;
  if (line + 1 >= e.table.count) return 0;
  const int32_t at = line_length(e.table, line);
  if (!e.undo_running) record(e, JournalKind::lines_joined, line, at, 0);
  Text joined(line_at(e.table, line));
  joined += line_at(e.table, line + 1);
  set_line(e.table, line, joined);
  remove_lines(e.table, line + 1, 1);
  if (send || e.undo_running) object_change(e, 8, line, column, nullptr);
  return 0;
}

int delete_char(Editor& e, int32_t line, int32_t column) {
  if (!valid_line(e, line) || column < 0) return -1;
  Text old(line_at(e.table, line));
  if (column >= static_cast<int32_t>(old.size())) return join_lines(e, line, column, false);
  int n = cluster_length(old.c_str() + column, nullptr);
  n = std::max(n, 1);
  const Text cluster = old.substr(column, n);
  if (!e.undo_running) {
    if (n == 1)
      record(e, JournalKind::char_deleted, line, column, cluster[0]);
    else
      record(e, JournalKind::cluster_deleted, line, column, 0, cluster);
  }
  old.erase(column, n);
  set_line(e.table, line, old);
  // The typed key takes the first unit out of the object; the others follow as keys.
  for (int i = e.undo_running ? 0 : 1; i < n; ++i) {
    if (e.undo_running)
      object_change(e, 8, line, column, nullptr);
    else
      object_key(e, 0x7f);
  }
  return 0;
}

int delete_word_right(Editor& e, int32_t line, int32_t column) {
  if (!valid_line(e, line) || column < 0) return -1;
  Text old(line_at(e.table, line));
  if (column >= static_cast<int32_t>(old.size())) return join_lines(e, line, column, true);
  if (!e.undo_running) record(e, JournalKind::word_deleted, line, column, 0, old);
  const size_t blank = old.find_first_of(u" \t", column);
  Text now = blank == Text::npos ? old.substr(0, column) : old.substr(0, column) + old.substr(blank + 1);
  set_line(e.table, line, now);
  object_change(e, 3, line, 0, now.c_str());
  return 0;
}

int delete_line(Editor& e, int32_t line) {
  if (!valid_line(e, line)) return -1;
  if (!e.undo_running) record(e, JournalKind::line_deleted, line, 0, 0, Text(line_at(e.table, line)) + u"\n");
  remove_lines(e.table, line, 1);
  object_change(e, 1, line, -1, nullptr);
  return 0;
}

int delete_range(Editor& e, Position from, Position to, RangeUse use) {
  if (!valid_line(e, from.line) || !valid_line(e, to.line) || from.column < 0 || to.column < 0) return -1;
  if (to.line < from.line || (to.line == from.line && to.column < from.column)) std::swap(from, to);
  from.column = std::min(from.column, line_length(e.table, from.line));
  to.column = std::min(to.column, line_length(e.table, to.line));
  if (!e.undo_running && use != RangeUse::internal)
    record(e, use == RangeUse::move_out ? JournalKind::block_moved_out : JournalKind::block_deleted, from.line,
           from.column, 0, range_text(e.table, from, to, u"\n"));
  Text joined(line_at(e.table, from.line).substr(0, from.column));
  joined += line_at(e.table, to.line).substr(to.column);
  set_line(e.table, from.line, joined);
  remove_lines(e.table, from.line + 1, to.line - from.line);
  if (use == RangeUse::user_selection) object_change(e, 4, -1, -1, nullptr);
  return 0;
}

Position move_target(Position from, Position to, Position cursor) {
  const Position c = cursor;
  const bool inside = (from.line == to.line && c.line == to.line && from.column < c.column && c.column < to.column) ||
                      (from.line < c.line && c.line < to.line) ||
                      (c.line == to.line && c.column <= to.column && (from.line < to.line || c.column > from.column));
  if (inside) return from;
  // Before the block's last line, or before the block on a one-line block.
  if (c.line < to.line || (c.line == to.line && c.column <= from.column)) return c;
  if (c.line == to.line) return {from.line, from.column + (c.column - to.column)};
  return {c.line - (to.line - from.line), c.column};
}

int block_transfer(Editor& e, Position from, Position to, Position cursor, BlockOp op) {
  if (!valid_line(e, from.line) || !valid_line(e, to.line) || !valid_line(e, cursor.line)) return -1;
  if (from.column < 0 || to.column < 0 || cursor.column < 0) return -1;
  const Text block = range_text(e.table, from, to, u"\n");
  Position at = cursor;
  if (op == BlockOp::move) {
    if (delete_range(e, from, to, RangeUse::move_out) < 0) return -1;
    at = move_target(from, to, cursor);
  }
  const int mode = e.insert_mode;
  if (!mode) object_set_insert_mode(e, true);
  e.insert_mode = 1;
  const int r = insert_text(e, at.line, at.column, block);
  // The object's own block move inserts at its cursor after the removal, not at
  // the adjusted position; the same removal and insertion go to it explicitly.
  if (op == BlockOp::move) {
    object_change(e, 6, from.line, from.column, nullptr);
    object_change(e, 7, to.line, to.column, nullptr);
    object_change(e, 4, -1, -1, nullptr);
  }
  object_insert(e, at.line, at.column, block);
  e.insert_mode = mode;
  if (!mode) object_set_insert_mode(e, false);
  return r;
}

int unindent_lines(Editor& e, int32_t first, int32_t n) {
  if (!valid_line(e, first) || n < 0 || first + n > e.table.count) return -1;
  Text saved;
  for (int32_t i = first; i < first + n; ++i) {
    Text line(line_at(e.table, i));
    saved.push_back(line.empty() ? u'\0' : line[0]);
    if (!line.empty() && (line[0] == u'\t' || line[0] == u' ')) set_line(e.table, i, TextView(line).substr(1));
  }
  if (!e.undo_running) record(e, JournalKind::lines_unindented, first, 0, n, saved);
  object_change(e, 32, -1, -1, nullptr);
  return 0;
}

int indent_lines(Editor& e, int32_t first, int32_t n) {
  if (!valid_line(e, first) || n < 0 || first + n > e.table.count) return -1;
  for (int32_t i = first; i < first + n; ++i) set_line(e.table, i, u"\t" + Text(line_at(e.table, i)));
  if (!e.undo_running) record(e, JournalKind::lines_indented, first, 0, n);
  object_change(e, 33, -1, -1, nullptr);
  return 0;
}

void track_cursor(Editor& e, CursorKey key) {
  Position& c = e.cursor;
  if (c.line < 0 || c.line >= e.table.count) {
    c = {-1, -1};
    return;
  }
  const int32_t length = line_length(e.table, c.line);
  switch (key) {
    case CursorKey::right:
      if (c.column < length) ++c.column;
      else if (c.line + 1 < e.table.count) c = {c.line + 1, 0};
      break;
    case CursorKey::left:
      if (c.column > 0) --c.column;
      else if (c.line > 0) c = {c.line - 1, line_length(e.table, c.line - 1)};
      break;
    case CursorKey::home: c.column = 0; break;
    case CursorKey::end: c.column = length; break;
    case CursorKey::up:
    case CursorKey::down: {
      const int32_t to = c.line + (key == CursorKey::up ? -1 : 1);
      if (to < 0 || to >= e.table.count) {
        c = {-1, -1};
        break;
      }
      const int column = display_column(line_at(e.table, c.line), c.column);
      c = {to, index_at_display_column(line_at(e.table, to), column)};
      break;
    }
    case CursorKey::page_up:
    case CursorKey::page_down: c = {-1, -1}; break;
  }
}

}  // namespace qe::write
