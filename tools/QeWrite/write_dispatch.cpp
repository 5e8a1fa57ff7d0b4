// The event pump and the dispatch of keys and events.
#include <algorithm>
#include <utility>

#include "library/Sarvint9.h"
#include "library/objects/choices.h"
#include "library/objects/lists.h"
#include "library/transport/transport.h"
#include "server/text/scripts.h"
#include "platform/clock.h"
#include "tools/QeWrite/write_input.h"
#include "tools/QeWrite/colouring.h"
#include "tools/QeWrite/write_program.h"

namespace qe::write {
namespace {

constexpr int kEventHighlight = -58;
constexpr int kFirstMessageSlot = -2999;
constexpr int32_t kLeftPress = 0x8000FE, kMiddlePress = 0x8000FD;
constexpr int32_t kCtrlC = 3, kCtrlV = 0x16, kCtrlR = 0x12;
constexpr int kPollMs = 10;
constexpr int32_t kPageLines = 20;

bool is_plain_char(int32_t k) { return k >= 0x20 && k <= 0xFFFE && k != kKeyDelete; }

void store(Program& p, int code) {
  Qe_event e{};
  qe_get_event_info(&e);
  const TextPlace place{p.o.objects.window, p.o.objects.text, p.e.cursor.line, p.e.cursor.column};
  code = pumped_event(code, e, place);
  p.queue.emplace_back(code, e);
}

bool valid_cursor(const Program& p) {
  return p.e.cursor.line >= 0 && p.e.cursor.line < p.e.table.count && p.e.cursor.column >= 0;
}

// The cursor as the object has it, read when unknown.
void ensure_cursor(Program& p) {
  if (!valid_cursor(p)) read_text_info(p);
}

// Typed characters already queued behind a waited-for one go in at once.
bool batch_characters(Program& p) {
  if (!p.waited || p.queue.empty() || !is_plain_char(p.event.button)) return false;
  Text typed(1, char16_t(p.event.button));
  while (!p.queue.empty() && p.queue.front().first == kEventKey && is_plain_char(p.queue.front().second.button)) {
    typed += char16_t(p.queue.front().second.button);
    p.queue.pop_front();
  }
  if (typed.size() < 2) return false;
  const Position at = p.e.cursor;
  object_set_cursor(p.e, at.line, at.column);
  if (insert_text(p.e, at.line, at.column, typed) < 0) return true;
  qe_set_textW(p.e.target.tree, p.e.target.object, line_at(p.e.table, at.line).data(), at.line);
  resend_coloured(p.e, at.line, 1);
  object_set_cursor(p.e, at.line, at.column + int32_t(typed.size()));
  p.e.cursor = {at.line, at.column + int32_t(typed.size())};
  p.modified = true;
  qe_flush();
  return true;
}

// Modern emulation: typing replaces a selection, moving drops it.
bool selection_reacts(Program& p, int code, int32_t key) {
  if (!p.modern || p.info.selection <= 0 || code == kEventHighlight) return false;
  const bool typing = (key >= 0x20 && key <= 0x7F) || key == kKeyTab || key == kKeyBackspace || key == kKeyReturn ||
                      key == kCtrlR || key == kCtrlV || key == kKeyShiftInsert;
  if (code == kEventKey && typing) {
    delete_range(p.e, p.info.start, p.info.end, RangeUse::user_selection);
    p.e.cursor = p.info.start;
    p.info.selection = 0;
    p.modified = true;
    return key == kKeyDelete || key == kKeyBackspace;
  }
  const bool press = code == 0 && (key == kLeftPress || key == kMiddlePress) &&
                     p.event.cursor_x1 == p.event.cursor_x2 && p.event.cursor_y1 == p.event.cursor_y2;
  if ((code == kEventKey && is_movement_key(key)) || press) {
    object_change(p.e, 7, 0, 0, nullptr);
    object_change(p.e, 6, 0, 0, nullptr);
    p.info.selection = 0;
  }
  return false;
}

void backspace(Program& p) {
  Position at = p.e.cursor;
  if (at.line == 0 && at.column == 0) {
    p.pending_key = kKeyBackspace;
    return;
  }
  if (at.column == 0) {
    at = {at.line - 1, line_length(p.e.table, at.line - 1)};
  } else {
    // Back to the start of the cluster before the cursor.
    const TextView line = line_at(p.e.table, at.line);
    int32_t start = 0;
    for (int32_t i = 0; i < at.column;) {
      start = i;
      i += std::max(1, cluster_length(line.data() + i, nullptr));
    }
    at.column = start;
  }
  // The object steps back now; the pending Delete then takes the cluster.
  object_key(p.e, kKeyLeft);
  delete_char(p.e, at.line, at.column);
  p.e.cursor = at;
  p.modified = true;
  p.pending_key = kKeyDelete;
}

void typing_key(Program& p, int32_t key) {
  const Position at = p.e.cursor;
  if (key == kKeyBackspace) return backspace(p);
  if (key == kKeyDelete) {
    delete_char(p.e, at.line, at.column);
    p.e.cursor = at;
  } else if (key == kKeyTab && p.tab_handling > 0) {
    insert_text(p.e, at.line, at.column, Text(size_t(std::min(p.tab_handling, kTabLimit)), u' '));
  } else {
    insert_text(p.e, at.line, at.column, Text(1, char16_t(key)));
  }
  p.modified = true;
  p.pending_key = key;
}

void return_key(Program& p) {
  const Position at = p.e.cursor;
  Text blanks;
  const TextView line = line_at(p.e.table, at.line);
  for (int32_t i = 0; p.indent_lines && i < at.column && (line[size_t(i)] == u' ' || line[size_t(i)] == u'\t'); ++i)
    blanks += line[size_t(i)];
  if (!blanks.empty()) insert_text(p.e, at.line, at.column, u"\n" + blanks);
  else line_break(p.e, at.line, at.column);
  p.e.cursor = {at.line + 1, int32_t(blanks.size())};
  p.modified = true;
  p.pending_key = kKeyReturn;
}

// Movement the mirror follows; the object moves its own cursor.
void movement_key(Program& p, int32_t key) {
  static const std::pair<int32_t, CursorKey> kMoves[] = {
      {kKeyLeft, CursorKey::left}, {kKeyRight, CursorKey::right}, {kKeyUp, CursorKey::up}, {kKeyDown, CursorKey::down},
      {kKeyHome, CursorKey::home}, {kKeyEnd, CursorKey::end}};
  const Position at = p.e.cursor;
  if (key == kKeyPageUp || key == kKeyPageDown) {
    const int32_t line = std::clamp(at.line + (key == kKeyPageUp ? -kPageLines : kPageLines), 0,
                                    std::max(p.e.table.count - 1, 0));
    p.e.cursor = {line, std::min(at.column, line_length(p.e.table, line))};
  } else {
    for (const auto& [k, move] : kMoves)
      if (k == key) track_cursor(p.e, move);
    if (!valid_cursor(p)) p.e.cursor = at;  // at the first or last line: it stays
  }
  p.pending_key = key;
}

// The second key of a pair: the next event, polled while none is there.
int second_key(Program& p) {
  for (;;) {
    const int code = pump_event(p, false);
    if (code == kEventKey) return p.event.button;
    if (code != -1) return -1;
    platform::sleep_ms(kPollMs);
  }
}

void command_key(Program& p, int32_t key) {
  switch (key) {
    case kKeyInsert:
      p.e.insert_mode = !p.e.insert_mode;
      object_set_insert_mode(p.e, p.e.insert_mode);
      if (p.objects.indicator >= 0) qe_set_state(p.o.objects.window, p.objects.indicator, 2, p.e.insert_mode);
      p.pending_key = 0;
      return;
    case kKeyReturn: return return_key(p);
    case kKeyF1: return help_on_word(p, true);
    case kKeyF3: return run_command(p, 38);
    case kKeyShiftInsert: return run_command(p, 15);
    case kKeyCtrlInsert: return run_command(p, 14);
    case kKeySave:
      if (save_text(p) && p.o.mode == Mode::file) p.modified = false;
      return;
    case kKeyCtrlDelete: return run_command(p, 18);
    case kKeyShiftDelete:
      if (p.info.selection <= 0) return;
      object_change(p.e, 22, -1, -1, nullptr);
      return run_command(p, 18);
    case kKeyCtrlUp: return run_command(p, 22);
    case kKeyCtrlDown: return run_command(p, 23);
    case kKeyCtrlLeft: return indent(p, false);
    case kKeyCtrlRight: return indent(p, true);
    default: break;
  }
  if (key >= 0x400002 && key <= 0x40000A) return;  // F2, F4 to F10
  bool two_key = false;
  int command = single_key_command(p.keys, key, two_key);
  if (two_key) command = pair_command(p.keys, key, second_key(p));
  if (command >= 0) run_command(p, command);
}

bool is_typing_key(int32_t key) {
  return key == kKeyTab || key == kKeyBackspace || key == kKeyDelete || (key >= 0x20 && key <= 0xFFFF && key != 0x7F);
}

// Where the block stands after the mirror took a typed key or a batch: text
// went in at `at` up to the cursor, or went out from the cursor on.
std::pair<Position, Position> moved_block(const Program& p, std::pair<Position, Position> block, Position at,
                                          int32_t old_count, int32_t old_length) {
  const Position cursor = p.e.cursor;
  if (!valid_cursor(p) || at.line < 0) return block;
  const int32_t length = at.line < p.e.table.count ? line_length(p.e.table, at.line) : 0;
  const auto removed = [&](Position to) {
    return std::pair{moved_by_removal(block.first, cursor, to), moved_by_removal(block.second, cursor, to)};
  };
  if (p.e.table.count > old_count || (p.e.table.count == old_count && length > old_length))
    return {moved_by_insertion(block.first, at, cursor, true), moved_by_insertion(block.second, at, cursor, false)};
  if (p.e.table.count < old_count) return removed({cursor.line + 1, 0});
  if (length < old_length) return removed({cursor.line, cursor.column + old_length - length});
  return block;
}

void edit_key(Program& p, int32_t key) {
  if (batch_characters(p)) return;
  if (selection_reacts(p, kEventKey, key)) return;
  if (is_movement_key(key)) return movement_key(p, key);
  if (is_typing_key(key)) return typing_key(p, key);
  command_key(p, key);
}

void key_event(Program& p, int32_t key) {
  if (key == 0) return;
  // Not the cursor the key's event carries: that is the object's as it stood
  // when the key was typed, before the keys and commands the editor has since
  // passed on to it. The object's cursor now is where a handed-back key goes.
  ensure_cursor(p);
  const bool keeps_block = !p.modern && p.info.selection > 0 && (is_movement_key(key) || is_typing_key(key) ||
                                                                  key == kKeyReturn);
  if (!keeps_block) return edit_key(p, key);
  const Position at = p.e.cursor;
  const int32_t count = p.e.table.count, length = valid_cursor(p) ? line_length(p.e.table, at.line) : 0;
  edit_key(p, key);
  p.block = moved_block(p, {p.info.start, p.info.end}, at, count, length);
}

void show_block(Program& p, std::pair<Position, Position> block) {
  object_change(p.e, 6, block.first.line, block.first.column, nullptr);
  object_change(p.e, 7, block.second.line, block.second.column, nullptr);
}

}  // namespace

int pump_event(Program& p, bool wait) {
  p.waited = false;
  if (p.queue.empty() && wait) {
    store(p, qe_event());
    p.waited = true;
  }
  for (int code; (code = qe_check_event()) != -1;) store(p, code);
  if (p.queue.empty()) return -1;
  const auto [code, e] = p.queue.front();
  p.queue.pop_front();
  p.event = e;
  return code;
}

void pass_pending_key(Program& p) {
  const int32_t key = p.pending_key;
  p.pending_key = -1;
  const auto block = std::exchange(p.block, std::nullopt);
  if (key <= 0 || p.e.target.tree < 0) {
    if (block) show_block(p, *block);
    return;
  }
  const TextView line = valid_cursor(p) ? line_at(p.e.table, p.e.cursor.line) : TextView{};
  const std::vector<int32_t> keys = pending_keys(key, p.tab_handling, p.indent_lines, line, std::max(p.e.cursor.column, 0));
  // A key on a range would take the range out in the object: it goes without one.
  if (block) {
    object_change(p.e, 7, 0, 0, nullptr);
    object_change(p.e, 6, 0, 0, nullptr);
  }
  qe_unget_keys(p.e.target.tree, p.e.target.object, keys.data(), int(keys.size()));
  if (block) show_block(p, *block);
  // The keys may have scrolled the text.
  margin_follows(p.e);
  // A page is the object's own height: its cursor is read back.
  if (is_movement_key(key)) {
    read_text_info(p);
    return;
  }
  // The object shows what the keys changed plain: the coloured form follows
  // (a Return split the line before the cursor's).
  if (valid_cursor(p)) resend_coloured(p.e, std::max(p.e.cursor.line - 1, 0), 2);
}

void dispatch_event(Program& p, int code) {
  int32_t key = p.event.button;
  if (code == kEventKey) {
    key = translate_key(key);
    p.event.button = key;
  }
  const bool on_text = p.event.tree == p.o.objects.window && p.event.object == p.o.objects.text;
  if ((code == 0 || code == kEventHighlight) && on_text) {
    read_text_info(p);
    if (code == 0 && key == kRightButton) return context_menu(p);
    if (code == 0 && p.event.doubleclick > 0) return help_on_word(p, false);
    selection_reacts(p, code, key);
    return;
  }
  if (code < kFirstMessageSlot || code == kEventValue) return task_message(p, code);
  if (code == kEventKey) return key_event(p, key);
  if (code == kEventClose || code == kEventEnd) {
    int event = code;
    if (may_leave(p, event)) p.running = false;
    return;
  }
  if (code > 0 || code == kEventRecent) object_event(p, code);
}

}  // namespace qe::write
