// The layout editor: a click on a key asks the character viewer for its new
// character; the menu opens and saves layout files.
#include <cstdio>
#include <cstring>

#include "library/desktop/file_selector.h"
#include "library/objects/caption_text.h"
#include "library/objects/dialogs.h"
#include "library/objects/popups.h"
#include "platform/clock.h"
#include "tools/QeKeyboard/keyboard_app.h"
#include "tools/QeKeyboard/layout_editor.h"
#include "tools/QeKeyboard/layout_file.h"

namespace qe {
namespace {

constexpr int kViewerWaitMs = 2000;

int edited_level() {
  ModifierState m;
  m.shift = qe_get_switch(0, 55) > 0 || qe_get_switch(0, 58) > 0;
  m.caps = qe_get_switch(0, 53) > 0;
  m.altgr = qe_get_switch(0, 88) > 0;
  m.ctrl = qe_get_switch(0, 59) > 0 || qe_get_switch(0, 90) > 0;
  return current_key_table(m, app().sender.kana_mode());
}

void store(int object, int value) {
  KeyboardApp& a = app();
  const int entry = set_key_char(a.layout, edited_level(), object, value);
  if (entry < 0) return;
  const std::u16string caption = key_caption(static_cast<char16_t>(entry), 0);
  set_plain_text(0, object, caption);
  qe_set_color(0, object, is_dead_marked(static_cast<char16_t>(entry)) ? a.dead_color : a.char_color);
  a.modified = true;
}

// The viewer answers with event -57 carrying the character; it may come a
// little after the viewer's end.
char16_t viewer_choice() {
  const uint64_t until = platform::ticks_us() + uint64_t{kViewerWaitMs} * 1000;
  while (platform::ticks_us() < until) {
    if (qe_check_event() == QE_TASK_MESSAGE) {
      Qe_event e{};
      qe_get_event_info(&e);
      if (const char16_t c = viewer_answer(e.object)) return c;
    }
    platform::sleep_ms(10);
  }
  return 0;
}

std::string start_name() { return app().layout_path.empty() ? app().config_dir : app().layout_path; }

bool choose_file(int flags, std::string& name) {
  char result[2100] = {};
  std::snprintf(result, sizeof result, "%s", start_name().c_str());
  if (qe_fselA(nullptr, start_name().c_str(), "*.kbd", 1, result, flags) == 0 || !result[0]) return false;
  name = result;
  return true;
}

void saved_as(const std::string& name) {
  KeyboardApp& a = app();
  a.layout_path = name;
  a.modified = false;
  qe::set_caption_text(0, -1, name);
  update_key_captions();
}

// The save question is message 3 of the keyboard's resource.
int save_question() {
  const std::string& name = app().layout_path;
  return qe_dialogA(-1, 3, name.empty() ? "" : name.c_str());
}

}  // namespace

void edit_key(int object) {
  KeyboardApp& a = app();
  a.viewer_offset = viewer_start_offset(a.viewer_offset);
  char command[96];
  std::snprintf(command, sizeof command, "QeShowFont -select=%ld -offset=%ld", static_cast<long>(qe_getpid()),
                a.viewer_offset);
  qe_systemA(command, 2);
  const char16_t c = viewer_choice();
  if (!c) return;
  store(object, c);
  a.viewer_offset = viewer_offset_after(c);
}

void edit_key_menu(int object, const Qe_event& e) {
  const int choice = qe_popupW(5, e.cursor_x1, e.cursor_y1, 0, u"Select key", nullptr, u"Toggle dead char property",
                               nullptr, u"Delete key");
  if (choice == static_cast<int>(KeyMenuChoice::Select)) edit_key(object);
  else if (choice == static_cast<int>(KeyMenuChoice::ToggleDead)) store(object, kToggleDead);
  else if (choice == static_cast<int>(KeyMenuChoice::Delete)) store(object, 0);
}

bool may_discard_changes() {
  KeyboardApp& a = app();
  if (!a.modified) return true;
  const int answer = save_question();
  if (answer == QE_CANCEL_BOX) return false;
  if (answer == QE_YES_BOX) return save_layout(true);
  return true;
}

bool open_layout() {
  KeyboardApp& a = app();
  if (!may_discard_changes()) return false;
  std::string name;
  if (!choose_file(QE_FSEL_CAPTION_OPEN | 0x20, name)) return false;
  if (load_layout(name) != 0) return false;
  qe::set_caption_text(0, -1, name);
  a.modified = false;
  a.viewer_offset = 0;
  return true;
}

bool save_layout(bool ask_name) {
  KeyboardApp& a = app();
  std::string name = a.layout_path;
  if (ask_name || name.find(".kbd") == std::string::npos) {
    if (!choose_file(QE_FSEL_CAPTION_SAVE | 0x20, name)) return false;
  }
  if (write_keyboard_layout(name.c_str(), a.layout) != 0) return false;
  saved_as(name);
  return true;
}

}  // namespace qe
