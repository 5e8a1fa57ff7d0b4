// Searching, replacing, going to a line and the editor's settings, on the
// running editor: the dialogs, the settings file and what they change.
#ifndef QE_TOOLS_QEWRITE_SEARCH_H
#define QE_TOOLS_QEWRITE_SEARCH_H

#include <cstdint>
#include <string>

#include "library/events/events.h"
#include "library/qe_types.h"
#include "tools/QeWrite/line_table.h"
#include "tools/QeWrite/settings_file.h"

namespace qe::write {

struct Program;

struct SearchState {
  EditorSettings settings;
  int direction = 1;          // 1 forward, -1 backward
  bool confirm_each = true;   // replace asks at every hit
  bool replace_last = false;  // the repeat command repeats the replace
};

// The partner of an opening text (a bracket, "/*") from (line, column): 1
// with the cursor behind it, 0 when there is none.
int find(Program& p, int32_t line, int32_t column, const qe_wchar* opening, const qe_wchar* text, bool nesting,
         int direction, bool case_sensitive);
// Mode 1 asks in the search dialog first, 0 repeats what ran last, 2 and 3
// search next and previous.
void search(Program& p, int mode);
// Mode 1 asks in the replace dialog first, 0 repeats from the cursor.
void replace(Program& p, int mode, int32_t line, int32_t column);
void go_to_line(Program& p);
// The settings file; false when there is none.
bool read_settings(Program& p);
// Puts the settings into the editor's modes and colours.
void apply_settings(Program& p);
void write_settings(Program& p, int part = kPartAll);
void settings_dialog(Program& p);
// The "-f=" text as the stored search expression, searched from the start.
void start_search(Program& p, const std::string& text);

// The next event for a dialog: those the pump already took in come first, in their order.
int next_dialog_event(Program& p, Qe_event& event);

// Text for a dialogue that formats its argument: every "%" doubled.
[[nodiscard]] std::string dialogue_argument(TextView text);

}  // namespace qe::write

#endif
