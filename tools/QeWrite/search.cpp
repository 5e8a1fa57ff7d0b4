#include "tools/QeWrite/search.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "library/events/events.h"
#include "library/objects/lists.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"
#include "library/text/text.h"
#include "tools/QeWrite/find.h"
#include "tools/QeWrite/write_input.h"
#include "tools/QeWrite/write_program.h"

namespace qe::write {
namespace {

constexpr int kGoToTree = 2, kGoToField = 12;
constexpr int kSearchTree = 6, kSearchField = 23, kSearchCase = 68, kSearchForward = 93, kSearchFromStart = 102;
constexpr int kReplaceTree = 7, kReplaceOld = 11, kReplaceNew = 27, kReplaceFromStart = 103, kReplaceCase = 104,
              kReplaceForward = 105, kReplaceWithoutAsking = 107;
constexpr int kConfirmTree = 8;
constexpr int kNotFound = 13;
constexpr int kSelected = 2;  // the state bit of a switch that is on

std::string utf8(TextView text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | c >> 6);
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | c >> 12);
      out += char(0x80 | (c >> 6 & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | c >> 18);
      out += char(0x80 | (c >> 12 & 0x3F));
      out += char(0x80 | (c >> 6 & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The dialogs live in the editor's own resource; the caller's is current again after.
struct OwnResource {
  int before;
  explicit OwnResource(const Program& p) : before(qe_rs_name()) {
    if (p.s.own_rsc >= 0) qe__rs_change(p.s.own_rsc);
  }
  ~OwnResource() {
    if (before >= 0) qe__rs_change(before);
  }
};

bool switched_on(int tree, int object) { return (qe_get_state(tree, object) & kSelected) != 0; }
void set_switch(int tree, int object, bool on) { qe_set_state(tree, object, kSelected, on ? 1 : 0); }

Text field_text(int tree, int object) {
  qe_wchar buffer[4096] = {};
  qe_get_textW(tree, object, buffer, 0);
  buffer[4095] = 0;
  return Text(TextView(buffer).substr(0, kSettingTextLimit));
}

}  // namespace

int next_dialog_event(Program& p, Qe_event& ev) {
  if (!p.queue.empty()) {
    const auto [code, queued] = p.queue.front();
    p.queue.pop_front();
    ev = queued;
    return code;
  }
  const int code = qe_event();
  qe_get_event_info(&ev);
  return code;
}

namespace {

// Waits for OK (-3) or Cancel (-2); the closing of the window cancels.
int await_exit(Program& p) {
  for (Qe_event ev{};;) {
    const int code = next_dialog_event(p, ev);
    if (code == kAnswerOk || code == kAnswerCancel) return code;
    if (code == -8) return kAnswerCancel;
  }
}

void select_range(Program& p, Position from, Position to) {
  object_change(p.e, 6, from.line, from.column, nullptr);
  object_change(p.e, 7, to.line, to.column, nullptr);
  object_set_cursor(p.e, to.line, to.column);
  p.e.cursor = to;
  // Typing over the selection needs to know of it.
  read_text_info(p, false);
}

Position search_start(Program& p) {
  read_text_info(p);
  return p.e.cursor.line < 0 ? Position{0, 0} : p.e.cursor;
}

void run_search(Program& p) {
  SearchState& s = p.search_state;
  const Text& text = s.settings.search;
  if (text.empty()) return;
  Position at = search_start(p);
  if (find_in_table(p.e.table, at, {}, text, false, s.direction, s.settings.case_sensitive != 0)) {
    select_range(p, {at.line, at.column - int32_t(text.size())}, at);
    return;
  }
  p.ask(kNotFound, dialogue_argument(text));
  if (s.direction < 0) s.direction = 1;
}

bool search_dialog(Program& p) {
  SearchState& s = p.search_state;
  const OwnResource own(p);
  qe_set_textW(kSearchTree, kSearchField, s.settings.search.c_str(), 0);
  set_switch(kSearchTree, kSearchCase, s.settings.case_sensitive != 0);
  set_switch(kSearchTree, kSearchForward, s.direction > 0);
  set_switch(kSearchTree, kSearchForward + 7, s.direction < 0);
  qe_form_draw(kSearchTree);
  const int answer = await_exit(p);
  if (answer == kAnswerOk) {
    s.settings.search = field_text(kSearchTree, kSearchField);
    s.settings.case_sensitive = switched_on(kSearchTree, kSearchCase) ? 1 : 0;
    s.direction = switched_on(kSearchTree, kSearchForward) ? 1 : -1;
    if (switched_on(kSearchTree, kSearchFromStart)) {
      object_set_cursor(p.e, 0, 0);
      s.direction = 1;
    }
  }
  qe_form_redraw(-1);
  if (answer == kAnswerOk) write_settings(p, kPartSearch);
  return answer == kAnswerOk;
}

enum class Answer { yes, no, stop };

Answer confirm_answer(const Qe_event& ev, int code) {
  if (code == kAnswerYes) return Answer::yes;
  if (code == kAnswerNo) return Answer::no;
  if (code == kAnswerCancel || code == -8) return Answer::stop;
  if (code == kEventKey) {
    switch (ev.button) {
      case 'j': case 'J': case 'y': case 'Y': return Answer::yes;
      case 'n': case 'N': return Answer::no;
      case 27: return Answer::stop;
      default: break;
    }
  }
  return Answer::no;
}

// Other events show the same hit again.
Answer ask_hit(Program& p, bool& window_open) {
  if (!window_open) {
    const OwnResource own(p);
    qe_form_draw(kConfirmTree);
    window_open = true;
  }
  for (Qe_event ev{};;) {
    const int code = next_dialog_event(p, ev);
    const bool known = code == kAnswerYes || code == kAnswerNo || code == kAnswerCancel || code == -8 ||
                       (code == kEventKey && std::string_view("jJyYnN\x1b").find(char(ev.button)) != std::string_view::npos);
    if (known) return confirm_answer(ev, code);
  }
}

void replace_hit(Program& p, Position start, size_t length) {
  Editor& e = p.e;
  const Text before(line_at(e.table, start.line));
  record(e, JournalKind::line_replaced, start.line, 0, 0, before);
  p.modified = true;
  Text now = before.substr(0, size_t(start.column));
  now += p.search_state.settings.replace_new;
  now += before.substr(size_t(start.column) + length);
  set_line(e.table, start.line, now);
  if (e.colours.on) {
    forget_coloured(e, start.line);
    recolour(e, start.line, 1);
  } else {
    object_change(e, 3, start.line, 0, now.c_str());
  }
}

void run_replace(Program& p, Position at) {
  SearchState& s = p.search_state;
  const Text old = s.settings.replace_old;
  const bool case_sensitive = s.settings.case_sensitive != 0;
  int replaced = 0;
  bool first = true, window_open = false;
  while (!old.empty()) {
    Position end = at;
    if (!find_in_table(p.e.table, end, {}, old, false, s.direction, case_sensitive)) {
      if (replaced == 0 || s.confirm_each) p.ask(kNotFound, dialogue_argument(old));
      p.e.cursor = {-1, -1};
      break;
    }
    const Position start{end.line, end.column - int32_t(old.size())};
    if (first) object_change(p.e, 7, 0, 0, nullptr);
    first = false;
    select_range(p, start, end);
    if (s.confirm_each) {
      const Answer a = ask_hit(p, window_open);
      if (a == Answer::stop) break;
      if (a == Answer::no) {
        at = {start.line, start.column + 1};
        continue;
      }
    }
    replace_hit(p, start, old.size());
    ++replaced;
    at = {start.line, start.column + int32_t(s.settings.replace_new.size())};
    object_set_cursor(p.e, at.line, at.column);
  }
  if (window_open) qe_form_redraw(-1);
  object_change(p.e, 7, 0, 0, nullptr);
}

bool replace_dialog(Program& p, Position& at) {
  SearchState& s = p.search_state;
  const OwnResource own(p);
  qe_set_textW(kReplaceTree, kReplaceOld, s.settings.replace_old.c_str(), 0);
  qe_set_textW(kReplaceTree, kReplaceNew, s.settings.replace_new.c_str(), 0);
  set_switch(kReplaceTree, kReplaceCase, s.settings.case_sensitive != 0);
  set_switch(kReplaceTree, kReplaceForward, s.direction > 0);
  set_switch(kReplaceTree, kReplaceForward + 1, s.direction < 0);
  set_switch(kReplaceTree, kReplaceWithoutAsking, !s.confirm_each);
  qe_form_draw(kReplaceTree);
  const int answer = await_exit(p);
  if (answer == kAnswerOk) {
    s.settings.replace_old = field_text(kReplaceTree, kReplaceOld);
    s.settings.replace_new = field_text(kReplaceTree, kReplaceNew);
    s.settings.case_sensitive = switched_on(kReplaceTree, kReplaceCase) ? 1 : 0;
    s.direction = switched_on(kReplaceTree, kReplaceForward) ? 1 : -1;
    s.confirm_each = !switched_on(kReplaceTree, kReplaceWithoutAsking);
    if (switched_on(kReplaceTree, kReplaceFromStart)) at = {0, 0};
  }
  qe_form_redraw(-1);
  if (answer == kAnswerOk) write_settings(p, kPartReplace);
  return answer == kAnswerOk;
}

}  // namespace

std::string dialogue_argument(TextView text) {
  std::string out;
  for (char c : utf8(text)) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

int find(Program& p, int32_t line, int32_t column, const qe_wchar* opening, const qe_wchar* text, bool nesting,
         int direction, bool case_sensitive) {
  Position at{line, column};
  const int found = find_in_table(p.e.table, at, opening ? TextView(opening) : TextView{},
                                  text ? TextView(text) : TextView{}, nesting, direction, case_sensitive);
  if (found) {
    p.e.cursor = at;
    object_set_cursor(p.e, at.line, at.column);
  }
  return found;
}

void search(Program& p, int mode) {
  SearchState& s = p.search_state;
  if (mode == 0 && s.replace_last) {
    read_text_info(p);
    return replace(p, 0, std::max(p.e.cursor.line, 0), std::max(p.e.cursor.column, 0));
  }
  if (mode == 2) s.direction = 1;
  if (mode == 3) s.direction = -1;
  if (mode == 1 && !search_dialog(p)) return;
  s.replace_last = false;
  run_search(p);
}

void replace(Program& p, int mode, int32_t line, int32_t column) {
  Position at{line, column};
  if (mode == 1 && !replace_dialog(p, at)) return;
  if (mode == 0) at = search_start(p);
  p.search_state.replace_last = true;
  run_replace(p, at);
}

void go_to_line(Program& p) {
  int answer = 0;
  char number[64] = {};
  {
    const OwnResource own(p);
    qe_set_textW(kGoToTree, kGoToField, u"", 0);
    qe_set_keyboard_focus(kGoToTree, kGoToField);
    qe_form_draw(kGoToTree);
    answer = await_exit(p);
    if (answer == kAnswerOk) qe_get_textA(kGoToTree, kGoToField, number, 0);
    qe_form_redraw(-1);
  }
  if (answer != kAnswerOk) return;
  number[sizeof number - 1] = 0;
  object_change(p.e, 7, 0, 0, nullptr);
  const long wanted = std::strtol(number, nullptr, 10);
  const int32_t line = int32_t(std::clamp<long>(wanted, 1, std::max<int32_t>(p.e.table.count, 1))) - 1;
  object_set_cursor(p.e, line, 0);
  p.e.cursor = {line, 0};
}

void start_search(Program& p, const std::string& text) {
  std::vector<qe_wchar> buffer(text.size() + 1, 0);
  utf8_to_wcs(text.c_str(), buffer.data());
  const Text wide = Text(buffer.data()).substr(0, kSettingTextLimit);
  p.search_state.settings.search = wide;
  // A line to go to wins over the search.
  if (wide.empty() || p.o.goto_line > 0) return;
  Position at{0, 0};
  if (find_in_table(p.e.table, at, {}, wide, false, 1, p.search_state.settings.case_sensitive != 0))
    select_range(p, {at.line, at.column - int32_t(wide.size())}, at);
}

}  // namespace qe::write
