// The edit journal and its undo.
#include <algorithm>

#include "library/objects/objects.h"
#include "tools/QeWrite/editor.h"
#include "tools/QeWrite/colouring.h"

namespace qe::write {
namespace {

void journal_changed(Editor& e) {
  if (e.journal_changed) e.journal_changed(e, !e.journal.empty());
}

// The position `n` units past `from`, a line end counting as one.
Position advance(const Editor& e, Position from, int32_t n) {
  Position p = from;
  while (n > 0 && p.line < e.table.count) {
    const int32_t left = line_length(e.table, p.line) - p.column;
    if (n <= left) return {p.line, p.column + n};
    if (p.line + 1 >= e.table.count) return {p.line, line_length(e.table, p.line)};
    n -= left + 1;
    p = {p.line + 1, 0};
  }
  return p;
}

// Puts a deleted text back and selects it; returns its end.
Position reinsert_block(Editor& e, const JournalEntry& j) {
  const Position from{j.line, j.column};
  const bool one_line = j.text.find_first_of(u"\r\n") == Text::npos;
  insert_text(e, j.line, j.column, j.text);
  const int32_t breaks = static_cast<int32_t>(std::count(j.text.begin(), j.text.end(), u'\n'));
  const Position end{j.line + breaks,
                     breaks ? static_cast<int32_t>(j.text.size() - j.text.rfind(u'\n') - 1)
                            : j.column + static_cast<int32_t>(j.text.size())};
  if (one_line) {
    if (e.target.tree >= 0)
      qe_set_text_unformatedW(e.target.tree, e.target.object, line_at(e.table, j.line).data(), j.line);
  } else {
    object_insert(e, from.line, from.column, j.text);
  }
  return end;
}

void select(Editor& e, Position from, Position to) {
  object_change(e, 6, from.line, from.column, nullptr);
  object_change(e, 7, to.line, to.column, nullptr);
}

// Reverses one entry; true when it left a selection ending at `selected_end`.
bool reverse(Editor& e, const JournalEntry& j, Position& selected_end) {
  switch (j.kind) {
    case JournalKind::line_deleted: {
      if (j.line < 0 || j.line > e.table.count) return false;
      open_line(e.table, j.line);
      const Text line = j.text.substr(0, j.text.size() - 1);
      set_line(e.table, j.line, line);
      object_insert(e, j.line, 0, j.text);
      object_change(e, 7, 0, 0, nullptr);
      return false;
    }
    case JournalKind::word_deleted:
    case JournalKind::line_replaced:
      if (j.line < 0 || j.line >= e.table.count) return false;
      set_line(e.table, j.line, j.text);
      object_change(e, 3, j.line, 0, j.text.c_str());
      return false;
    case JournalKind::block_deleted:
    case JournalKind::block_moved_out:
      selected_end = reinsert_block(e, j);
      select(e, {j.line, j.column}, selected_end);
      return true;
    case JournalKind::text_inserted:
      if (j.value == 1) {
        delete_char(e, j.line, j.column);
      } else {
        const Position end = advance(e, {j.line, j.column}, j.value);
        select(e, {j.line, j.column}, end);
        delete_range(e, {j.line, j.column}, end, RangeUse::internal);
        object_change(e, 4, -1, -1, nullptr);
      }
      return false;
    case JournalKind::char_overwritten: {
      if (j.line < 0 || j.line >= e.table.count) return false;
      Text line(line_at(e.table, j.line));
      if (j.value == 0) {
        // The character was typed past the line end: it goes again.
        if (j.column < static_cast<int32_t>(line.size())) line.resize(j.column);
        set_line(e.table, j.line, line);
        object_change(e, 8, j.line, j.column, nullptr);
        return false;
      }
      if (j.column < static_cast<int32_t>(line.size())) line[j.column] = static_cast<char16_t>(j.value);
      set_line(e.table, j.line, line);
      object_set_insert_mode(e, false);
      object_key(e, j.value);
      object_set_insert_mode(e, true);
      return false;
    }
    case JournalKind::char_deleted:
      insert_text(e, j.line, j.column, Text(1, static_cast<char16_t>(j.value)));
      object_key(e, j.value);
      return false;
    case JournalKind::cluster_deleted:
      insert_text(e, j.line, j.column, j.text);
      for (char16_t c : j.text) object_key(e, c);
      return false;
    case JournalKind::lines_joined:
      insert_text(e, j.line, j.column, u"\r");
      object_change_8bit(e, 9, j.line, j.column, "\n");
      return false;
    case JournalKind::lines_unindented:
      for (int32_t i = 0; i < j.value && i < static_cast<int32_t>(j.text.size()); ++i) {
        const char16_t c = j.text[i];
        if (c != u'\t' && c != u' ') continue;
        const Text line = Text(1, c) + Text(line_at(e.table, j.line + i));
        set_line(e.table, j.line + i, line);
        object_change(e, 3, j.line + i, 0, line.c_str());
      }
      return false;
    case JournalKind::lines_indented:
      for (int32_t i = 0; i < j.value; ++i) delete_char(e, j.line + i, 0);
      return false;
  }
  return false;
}

}  // namespace

void record(Editor& e, JournalKind kind, int32_t line, int32_t column, int32_t value, Text text) {
  if (e.undo_running) return;
  if (static_cast<int>(e.journal.size()) >= kJournalSize - 1)
    e.journal.erase(e.journal.begin(), e.journal.begin() + kJournalDrop);
  e.journal.push_back({kind, line, column, value, std::move(text)});
  journal_changed(e);
}

int undo(Editor& e) {
  if (e.journal.empty()) return 0;
  const bool overwrite = e.insert_mode == 0;
  if (overwrite) {
    object_set_insert_mode(e, true);
    e.insert_mode = 1;
  }
  e.undo_running = true;
  const JournalEntry entry = std::move(e.journal.back());
  object_set_cursor(e, entry.line, entry.column);
  Position end{-1, -1};
  const bool selected = reverse(e, entry, end);
  recolour(e, entry.line, 1);
  if (selected) {
    object_set_cursor(e, end.line, end.column);
    e.cursor = end;
  } else {
    object_set_cursor(e, entry.line, entry.column);
    e.cursor = {entry.line, entry.column};
  }
  e.journal.pop_back();
  e.undo_running = false;
  journal_changed(e);
  // A block move is undone in one step: its insertion, then its removal.
  if (entry.kind == JournalKind::text_inserted && !e.journal.empty() &&
      e.journal.back().kind == JournalKind::block_moved_out)
    undo(e);
  if (overwrite) {
    object_set_insert_mode(e, false);
    e.insert_mode = 0;
  }
  return 1;
}

}  // namespace qe::write
