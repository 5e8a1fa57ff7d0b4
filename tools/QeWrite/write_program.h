// The running editor: its state, start-up, main loop and end, and the
// dispatch of events into editing commands.
#ifndef QE_TOOLS_QEWRITE_WRITE_PROGRAM_H
#define QE_TOOLS_QEWRITE_WRITE_PROGRAM_H

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "library/events/events.h"
#include "tools/QeWrite/editor.h"
#include "tools/QeWrite/file_dialogs.h"
#include "tools/QeWrite/leave_question.h"
#include "tools/QeWrite/search.h"
#include "tools/QeWrite/write_keys.h"
#include "tools/QeWrite/write_options.h"

namespace qe::write {

inline constexpr char kVersion[] = "Version 7.4.06 Rev 45";
inline constexpr char kDate[] = "03. 11. 2021";

// Objects of the main window the program switches or reads; -1 when absent.
struct FormObjects {
  int save = -1, indicator = -1, paste = -1, recent = -1, encoding = -1;
  int insert = -1, line = -1, column = -1;
};

// What the object told of its cursor, selection and clipboard at the last read.
struct TextInfo {
  Position start{0, 0}, end{0, 0};
  int32_t selection = 0;  // length; 0: nothing selected
  int32_t clipboard = 0;  // length; 0: empty
};

struct Program {
  WriteOptions o;
  Editor e;
  FileSession s;
  TextFormat format;
  Asker ask;
  FormObjects objects;
  TextInfo info;
  int own_rsc = -1;     // the editor's resource; -1 when embedded
  int rsc = -1;         // the resource the text object lives in
  bool drawn = false;   // the own main window is on the screen
  bool modified = false;
  bool modern = true;   // emulation
  int tab_handling = 0;
  bool indent_lines = false;
  // The key the text object gets at the top of the next pass (the mirror has
  // it already); -1 none, 0 nothing to send.
  int32_t pending_key = -1;
  // Classic emulation: the block the object shows again once the pending key
  // is applied (the object drops its range on every key).
  std::optional<std::pair<Position, Position>> block;
  bool running = true;
  KeyTable keys = classic_key_table();
  long table_offset = 0;
  std::vector<Text> context_texts;
  ObjectGroup selection_group, clipboard_group, undo_group;
  // The event pump's queue and the event being handled.
  std::deque<std::pair<int, Qe_event>> queue;
  Qe_event event{};
  bool waited = false;
  SearchState search_state;
};

// Start-up from the command line; false when the editor ends at once (the
// end sequence has run then).
bool start_program(Program& p, int argc, char** argv);
// The main loop until CLOSE or END passed the save question.
void run_program(Program& p);
// Recent files, END to the caller, the connection closed.
void end_program(Program& p);

// One event of the pump: its code, -1 when none came; p.event holds its record.
int pump_event(Program& p, bool wait = true);
// Handles one event.
void dispatch_event(Program& p, int code);
// Runs a command of the classic key table.
void run_command(Program& p, int command);
// Hands the pending key to the text object, which applies it as typed.
void pass_pending_key(Program& p);

// Reads the object's selection and clipboard, and its cursor unless told not to.
void read_text_info(Program& p, bool cursor = true);
// Switches the three object groups by the text's state.
void switch_groups(Program& p);
// The save question before leaving; false when the event is dropped or the editor stays.
[[nodiscard]] bool may_leave(Program& p, int& event);
// Saves the whole text (file or module); true when saved.
bool save_text(Program& p);
// The lines of the mirror.
[[nodiscard]] std::vector<Text> mirror_lines(const Program& p);
// Shows the encoding's display name in its object.
void show_encoding_name(Program& p);
// The context menu's texts, rebuilt after a language change.
void build_context_texts(Program& p);

inline constexpr int kEventRecent = -74;

// The context menu at the pointer and what its rows do.
void context_menu(Program& p);
// Double click (select) and F1 (select and open the manual) at the cursor.
void help_on_word(Program& p, bool f1);
// Messages of other tasks: a line to show, a key to type, a focus or CLOSE.
void task_message(Program& p, int code);
// An object of the main window, or the chosen recently used file.
void object_event(Program& p, int code);
// Indents (or unindents) the selected lines.
void indent(Program& p, bool in);
// The character table: the chosen character as a key event, or -1.
int character_table(Program& p);

}  // namespace qe::write

#endif
