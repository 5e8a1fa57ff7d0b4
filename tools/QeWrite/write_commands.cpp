// The editor's commands: the classic key table's, the form objects', the
// context menu, the character table and the help calls.
#include <algorithm>
#include <string>

#include "library/Sarvint9.h"
#include "library/objects/choices.h"
#include "library/objects/lists.h"
#include "library/transport/transport.h"
#include "server/text/scripts.h"
#include "platform/clock.h"
#include "tools/QeWrite/data_module.h"
#include "tools/QeWrite/editor_text.h"
#include "tools/QeWrite/encodings.h"
#include "tools/QeWrite/colouring.h"
#include "tools/QeWrite/search.h"
#include "tools/QeWrite/write_input.h"
#include "tools/QeWrite/write_program.h"

namespace qe::write {
namespace {

constexpr uint32_t kPasteAttr = 0x2000000;
constexpr int kNoWait = 3;  // no wait for the end nor for a registration
constexpr int kCharacterWaitMs = 2000;
constexpr int kNoBracket = 14;
constexpr int kSelectionGroup[] = {69, 70, 73, 74, 87, 88, 31, 32, 37, 39, 64};
constexpr int kClipboardGroup[] = {72, 33};
constexpr int kUndoGroup[] = {71, 40};
constexpr int kFocusBack[] = {22, 37, 39, 51, 69, 70, 71, 72, 73, 74, 80, 87, 88};

int window(const Program& p) { return p.o.objects.window; }
int text(const Program& p) { return p.o.objects.text; }

bool has_selection(const Program& p) { return p.info.selection > 0; }

void start_program_no_wait(const std::string& command) { qe_systemA(command.c_str(), kNoWait); }

void set_cursor(Program& p, Position at) {
  object_set_cursor(p.e, at.line, at.column);
  p.e.cursor = at;
}

void ensure_cursor(Program& p) {
  if (p.e.cursor.line < 0 || p.e.cursor.line >= p.e.table.count || p.e.cursor.column < 0) read_text_info(p);
}

void select(Program& p, Position from, Position to) {
  object_change(p.e, 6, from.line, from.column, nullptr);
  object_change(p.e, 7, to.line, to.column, nullptr);
  read_text_info(p);
}

// The pasted text without control sequences (0xFFFF and 3 more) and inline icons (0x0004 and 7 more).
Text plain_text(const Text& t) {
  Text out;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == 0xFFFF) i += 3;
    else if (t[i] == 0x0004) i += 7;
    else out += t[i];
  }
  return out;
}

Position end_of(Position at, const Text& inserted) {
  const size_t last = inserted.find_last_of(u'\n');
  if (last == Text::npos) return {at.line, at.column + int32_t(inserted.size())};
  return {at.line + int32_t(std::count(inserted.begin(), inserted.end(), u'\n')), int32_t(inserted.size() - last - 1)};
}

void paste(Program& p) {
  if (p.info.clipboard <= 0) return;
  const int mode = p.e.insert_mode;
  object_set_insert_mode(p.e, true);
  qe_set_attr(window(p), text(p), kPasteAttr, 1);
  object_change(p.e, 23, -1, -1, nullptr);
  read_text_info(p);
  Text buffer(size_t(std::max(p.info.selection, 0)) * 2 + 16, u'\0');
  qe_get_ltextW(window(p), text(p), 1, buffer.data(), nullptr, 0, nullptr, nullptr);
  Text pasted = plain_text(buffer.c_str());
  std::replace(pasted.begin(), pasted.end(), u'\r', u'\n');
  p.e.insert_mode = 1;
  insert_text(p.e, p.info.start.line, p.info.start.column, pasted);
  p.e.insert_mode = mode;
  object_set_insert_mode(p.e, mode != 0);
  p.modified = true;
  if (p.modern) {
    object_change(p.e, 7, 0, 0, nullptr);
    object_change(p.e, 6, 0, 0, nullptr);
  }
  set_cursor(p, end_of(p.info.start, pasted));
  qe_set_attr(window(p), text(p), kPasteAttr, 0);
  qe_obj_draw(window(p), text(p));
}

void copy_to_clipboard(Program& p) {
  if (!has_selection(p)) return;
  const int mode = p.e.insert_mode;
  if (!mode) object_set_insert_mode(p.e, true);
  object_change(p.e, 22, -1, -1, nullptr);
  if (!mode) object_set_insert_mode(p.e, false);
}

void delete_selection(Program& p) {
  if (!has_selection(p)) return;
  delete_range(p.e, p.info.start, p.info.end, RangeUse::user_selection);
  p.e.cursor = p.info.start;
  p.info.selection = 0;
  p.modified = true;
}

void save_and_maybe_end(Program& p, bool end) {
  if (p.o.mode == Mode::file && (p.s.name.empty() || p.s.name == "unnamed")) {
    if (save_as(p.e, p.s, p.format, p.ask, SaveWhat::whole_text)) p.modified = false;
    return;
  }
  if (!save_text(p)) return;
  if (p.o.mode == Mode::file) p.modified = false;
  if (end) p.running = false;
}

void new_text(Program& p) {
  replace_text(p.e, {});
  set_object_lines(window(p), text(p), {});
  p.modified = false;
  // A new text has no file yet: a save asks for its name.
  if (p.o.mode == Mode::file) {
    p.s.name = "unnamed";
    show_file_name(p.s);
  }
}

void toggle_insert(Program& p) {
  p.e.insert_mode = !p.e.insert_mode;
  object_set_insert_mode(p.e, p.e.insert_mode);
  if (p.objects.indicator >= 0) qe_set_state(window(p), p.objects.indicator, 2, p.e.insert_mode);
}

void cut(Program& p) {
  if (!has_selection(p)) return;
  copy_to_clipboard(p);
  delete_selection(p);
}

bool leave_text(Program& p, int code) {
  int event = code;
  return may_leave(p, event);
}

}  // namespace

void read_text_info(Program& p, bool cursor) {
  int32_t v[11] = {-1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  if (qe_get_ltext_info(window(p), text(p), &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], nullptr,
                        &v[10]) < 0)
    return;
  if (cursor) p.e.cursor = {v[0], v[1]};
  p.info.start = {v[2], v[3]};
  p.info.end = {v[4], v[5]};
  if (p.info.end.line < p.info.start.line ||
      (p.info.end.line == p.info.start.line && p.info.end.column < p.info.start.column))
    std::swap(p.info.start, p.info.end);
  p.info.selection = v[8];
  p.info.clipboard = v[10];
}

void switch_groups(Program& p) {
  if (p.own_rsc < 0) return;
  const auto set = [&](ObjectGroup& g, bool on, const auto& objects) {
    if (!g.change(on)) return;
    for (int o : objects) qe_set_handling(window(p), o, 1, on ? 1 : 0);
  };
  set(p.selection_group, has_selection(p), kSelectionGroup);
  set(p.clipboard_group, p.info.clipboard > 0, kClipboardGroup);
  set(p.undo_group, !p.e.journal.empty(), kUndoGroup);
}

std::vector<Text> mirror_lines(const Program& p) {
  std::vector<Text> out;
  for (int32_t i = 0; i < p.e.table.count; ++i) out.emplace_back(line_at(p.e.table, i));
  return out;
}

bool save_text(Program& p) {
  std::vector<Text> lines = mirror_lines(p);
  if (p.o.mode != Mode::file) {
    char display[256] = {};
    qe_get_displayname(display, sizeof display);
    if (p.o.mode == Mode::plain_module) qe_set_displayname("");
    const bool ok = save_module(p.o.module, lines, p.format, p.ask);
    if (p.o.mode == Mode::plain_module) qe_set_displayname(display);
    return ok;
  }
  switch (save_file(session_path(p.s), lines, p.format, p.ask)) {
    case SaveOutcome::saved: return true;
    case SaveOutcome::needs_new_name: return save_as(p.e, p.s, p.format, p.ask, SaveWhat::whole_text);
    case SaveOutcome::not_saved: return false;
  }
  return false;
}

bool may_leave(Program& p, int& event) {
  const LeaveAnswer a = ask_before_leaving(
      event, p.o.mode, session_path(p.s), p.modified,
      [&](int dialog, std::string_view argument) { return p.ask(dialog, argument); }, [&] { return save_text(p); });
  event = a.event;
  return a.leave == Leave::go_on;
}

void show_encoding_name(Program& p) {
  if (p.objects.encoding < 0) return;
  const int at = current_encoding(p.format);
  const int index = list_index(p.s.encodings, at);
  const Text name = index >= 0 ? p.s.encodings.texts[size_t(index)].substr(p.s.encodings.texts[size_t(index)].find(u' ') + 1)
                               : Text(default_encodings()[size_t(at)].display);
  qe_set_text_unformatedW(window(p), p.objects.encoding, name.c_str(), -1);
}

void build_context_texts(Program& p) {
  struct Row {
    int object, icon;
  };
  static const Row kRows[] = {{31, 32789}, {32, 32790}, {33, 32791}, {61, 32796}, {39, -1},
                              {37, -1},    {64, -1},    {81, 32797}};
  p.context_texts.clear();
  for (const Row& r : kRows) {
    Text t(1, u'\x01');
    if (r.icon >= 0) {
      qe_wchar icon[16] = {};
      if (qe_make_text_iconW(icon, -1, -1, r.icon) > 0) t += icon;
    }
    qe_wchar name[512] = {};
    // A caller's form has none of these objects: asking for one would stop at the error dialog.
    if (p.own_rsc >= 0 && qe_get_textW(window(p), r.object, name, -1) >= 0) t += name;
    p.context_texts.push_back(t);
  }
}

void context_menu(Program& p) {
  if (p.context_texts.size() < 8) build_context_texts(p);
  const auto row = [&](size_t i, bool on) {
    const Text& t = p.context_texts[i];
    return on ? t.substr(1) : t;
  };
  const bool sel = has_selection(p);
  const Text rows[] = {row(0, sel), row(1, sel), row(2, p.info.clipboard > 0), row(3, sel), row(4, sel),
                       row(5, sel), row(6, sel), u"Zeichentabelle", row(7, true)};
  const qe_wchar* texts[14] = {rows[0].c_str(), rows[1].c_str(), rows[2].c_str(), nullptr, rows[3].c_str(), nullptr,
                               rows[4].c_str(), rows[5].c_str(), nullptr, rows[6].c_str(), nullptr, rows[7].c_str(),
                               nullptr, rows[8].c_str()};
  const int chosen = _qe_popup(14, p.event.mouse_x, p.event.mouse_y, 0, reinterpret_cast<const void* const*>(texts));
  static const int kObjects[14] = {31, 32, 33, -1, 61, -1, 39, 37, -1, 64, -1, -1, -1, 81};
  if (chosen == 11) {
    if (character_table(p) == kEventKey) dispatch_event(p, kEventKey);
  } else if (chosen == 13) {
    help_on_word(p, true);
  } else if (chosen >= 0 && chosen < 14 && kObjects[chosen] >= 0) {
    object_event(p, kObjects[chosen]);
  }
}

int character_table(Program& p) {
  const std::string command =
      "QeShowFont -select=" + std::to_string(qe_getpid()) + " -offset=" + std::to_string(p.table_offset);
  qe_systemA(command.c_str(), 0);
  // The table tells its choice as a value event once it has ended.
  const uint32_t start = platform::ticks_ms();
  for (;;) {
    const int code = qe_check_event();
    if (code == kEventValue) break;
    if (code != -1) {
      Qe_event other{};
      qe_get_event_info(&other);
      p.queue.emplace_back(code, other);
      continue;
    }
    if (platform::ticks_ms() - start > uint32_t(kCharacterWaitMs)) return -1;
    platform::sleep_ms(10);
  }
  Qe_event e{};
  qe_get_event_info(&e);
  if (e.object < 0 || e.object > 0xFFFF) return -1;
  p.table_offset = table_offset(e.object);
  p.event = e;
  p.event.button = e.object;
  p.event.tree = window(p);
  p.event.object = text(p);
  p.event.cursor_x1 = p.e.cursor.column;
  p.event.cursor_y1 = p.e.cursor.line;
  return kEventKey;
}

void help_on_word(Program& p, bool f1) {
  ensure_cursor(p);
  const Position at = p.e.cursor;
  if (at.line < 0 || at.line >= p.e.table.count || at.column > line_length(p.e.table, at.line)) {
    if (f1) start_program_no_wait("QeManual Sarvint9");
    return;
  }
  const Text line(line_at(p.e.table, at.line));
  const size_t c = size_t(at.column);
  const char16_t here = c < line.size() ? line[c] : 0;
  if (here == u'{' || here == u'[' || here == u'(' || line.compare(c, 2, u"/*") == 0) {
    static const char16_t* const kPartner[] = {u"}", u"]", u")", u"*/"};
    const int k = here == u'{' ? 0 : here == u'[' ? 1 : here == u'(' ? 2 : 3;
    const Text opening = k == 3 ? Text(u"/*") : Text(1, here);
    if (!find(p, at.line, at.column, opening.c_str(), kPartner[k], k < 3, 1, true)) {
      p.ask(kNoBracket, {});
    } else {
      read_text_info(p);
      select(p, at, p.e.cursor);
    }
    if (f1) start_program_no_wait("QeManual Sarvint9");
    return;
  }
  if (at.column == 0) {
    select(p, {at.line, 0}, {at.line + 1, 0});
    if (f1) start_program_no_wait("QeManual Sarvint9");
    return;
  }
  const auto [first, end] = word_around(line, at.column);
  select(p, {at.line, first}, {at.line, end});
  if (f1) start_program_no_wait("QeManual Sarvint9 -s=" + help_word(line, first, end));
}

void task_message(Program& p, int code) {
  int32_t line = 0;
  std::string start;
  if (code == kEventValue) {
    const uint32_t value = uint32_t(p.event.object);
    if ((value >> 24) == 1) qe_set_keyboard_focus(window(p), text(p));
    if ((value >> 24) != 2) return;
    line = int32_t(value & 0xFFFFFF);
  } else {
    qe_raise_task(qe_getpid());
    char bytes[kMessageText] = {};
    int32_t writer = -1;
    if (qe_read_message(code, &line, 0, 4, &writer) < 0 || qe_read_message(code, bytes, 4, int32_t(sizeof bytes), nullptr) < 0)
      line = 0;
    start = message_text(bytes, sizeof bytes);
    qe_send_task_event(writer > 0 ? writer : p.event.from, code);
  }
  if (line < 1) return;
  const Text wanted(start.begin(), start.end());
  if (const auto hit = nearest_line(mirror_lines(p), line - 1, wanted)) set_cursor(p, {*hit, 0});
}

void indent(Program& p, bool in) {
  read_text_info(p);
  if (!has_selection(p)) return;
  const int32_t first = p.info.start.line;
  const int32_t last = p.info.end.column == 0 ? p.info.end.line - 1 : p.info.end.line;
  if (last < first) return;
  if (in) indent_lines(p.e, first, last - first + 1);
  else unindent_lines(p.e, first, last - first + 1);
  p.e.cursor = {-1, -1};
  p.modified = true;
}

void run_command(Program& p, int command) {
  ensure_cursor(p);
  const Position at = p.e.cursor;
  switch (command) {
    case 0: case 37: return go_to_line(p);
    case 1: case 2:
      object_change(p.e, command == 1 ? 6 : 7, at.line, at.column, nullptr);
      return read_text_info(p);
    case 3: return set_cursor(p, {0, 0});
    case 4:
      object_set_cursor(p.e, 1000000, 0);
      p.e.cursor = {-1, -1};
      return;
    case 5: delete_line(p.e, at.line); p.modified = true; return;
    case 6: delete_word_right(p.e, at.line, at.column); p.modified = true; return;
    case 7: case 35: return search(p, 1);
    case 8: replace(p, 1, at.line, at.column); p.modified = true; return;
    case 9: case 26: return save_and_maybe_end(p, true);
    case 10: return save_and_maybe_end(p, false);
    case 11:
      if (leave_text(p, kEventClose)) p.running = false;
      return;
    case 12:
      if (has_selection(p)) {
        const Text block = range_text(p.e.table, p.info.start, p.info.end, u"\n");
        std::vector<Text> lines;
        for (size_t from = 0;;) {
          const size_t nl = block.find(u'\n', from);
          lines.push_back(block.substr(from, nl == Text::npos ? Text::npos : nl - from));
          if (nl == Text::npos) break;
          from = nl + 1;
        }
        save_as(p.e, p.s, p.format, p.ask, SaveWhat::block, lines);
      } else if (save_text(p) && p.o.mode == Mode::file) {
        p.modified = false;
      }
      return;
    case 13:
      if (open_text(p.e, p.s, p.format, p.ask, OpenMode::insert, at)) p.modified = true;
      return;
    case 14: return copy_to_clipboard(p);
    case 15: return paste(p);
    case 16: case 17:
      if (!has_selection(p)) return;
      block_transfer(p.e, p.info.start, p.info.end, at, command == 16 ? BlockOp::move : BlockOp::copy);
      p.e.cursor = {-1, -1};
      p.modified = true;
      return;
    case 18: return delete_selection(p);
    case 19: case 38: return search(p, 0);
    case 20: return set_cursor(p, {at.line, 0});
    case 21: return set_cursor(p, {at.line, line_length(p.e.table, at.line)});
    case 22: if (has_selection(p)) set_cursor(p, p.info.start); return;
    case 23: if (has_selection(p)) set_cursor(p, p.info.end); return;
    case 24: case 25: if (undo(p.e)) p.modified = true; return;
    case 27: case 28: return search(p, command == 27 ? 2 : 3);
    default: return;
  }
}

void object_event(Program& p, int code) {
  switch (code) {
    case 22: case 64: run_command(p, 12); break;
    case 30: run_command(p, 11); break;
    case 31: case 69: cut(p); break;
    case 32: case 70: run_command(p, 14); break;
    case 33: case 72: run_command(p, 15); break;
    case 35: run_command(p, 13); p.modified = true; break;
    case 37: case 74: indent(p, true); break;
    case 39: case 73: indent(p, false); break;
    case 40: case 71: run_command(p, 24); break;
    case 41: run_command(p, 0); break;
    case 43: run_command(p, 3); break;
    case 44: run_command(p, 4); break;
    case 46: case 87: run_command(p, 22); break;
    case 47: case 88: run_command(p, 23); break;
    case 49: run_command(p, 20); break;
    case 50: run_command(p, 21); break;
    case 53: toggle_insert(p); break;
    case 55: run_command(p, 7); break;
    case 56: run_command(p, 8); break;
    case 58: case 59: {
      ensure_cursor(p);
      const Position at = p.e.cursor;
      if (!find(p, at.line, at.column, code == 58 ? u"(" : u"/*", code == 58 ? u")" : u"*/", code == 58, 1, true))
        p.ask(kNoBracket, {});
      break;
    }
    case 61: run_command(p, 18); break;
    case 62: run_command(p, 5); break;
    case 63: run_command(p, 6); break;
    case 81: start_program_no_wait("QeManual Sarvint9"); break;
    case 5: start_program_no_wait("QeManual QeWrite"); break;
    case 3: case 51:
      if (leave_text(p, code)) {
        if (open_text(p.e, p.s, p.format, p.ask, OpenMode::replace)) p.modified = false;
        show_encoding_name(p);
      }
      break;
    case kEventRecent:
      // Another text replaces this one: its changes are asked for first.
      if (leave_text(p, code)) {
        if (open_text(p.e, p.s, p.format, p.ask, OpenMode::recent)) p.modified = false;
        show_encoding_name(p);
      }
      break;
    case 6: run_command(p, 10); break;
    case 7:
      if (save_as(p.e, p.s, p.format, p.ask, SaveWhat::whole_text) && p.o.mode == Mode::file) p.modified = false;
      break;
    case 13: {
      const Text version(kVersion, kVersion + sizeof kVersion - 1);
      qe_version_dialog("Editor", version.c_str(), kDate, qe_rs_name(), -7, 0);
      break;
    }
    case 80:
      if (leave_text(p, code)) new_text(p);
      break;
    case 83: settings_dialog(p); break;
    default: return;
  }
  if (std::find(std::begin(kFocusBack), std::end(kFocusBack), code) != std::end(kFocusBack))
    qe_set_keyboard_focus(window(p), text(p));
}

void run_program(Program& p) {
  while (p.running) {
    const int code = pump_event(p);
    if (code == QE_KILL_TASK) break;
    if (code != -1) dispatch_event(p, code);
    // The keys go to the object before its state is read again.
    pass_pending_key(p);
    // The mirror's cursor stands for the object's.
    read_text_info(p, false);
    switch_groups(p);
  }
}

}  // namespace qe::write
