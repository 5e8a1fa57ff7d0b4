// The designer's main loop: the wait that also serves the window editors'
// messages, the buttons that depend on the selected line, and the dispatch of
// the main window's commands.
#pragma once
#include <array>
#include <cstdint>

#include "library/events/events.h"

namespace qe::resed {

// Objects and dialogs of tree 0 the loop names.
inline constexpr int kWindowList = 57;
inline constexpr int kNoWindowDialog = 19;
inline constexpr int kSaveFirstDialog = 18, kFormatDiffersDialog = 22, kNoSuchWindowDialog = 24;
inline constexpr int kVariantsText = 25;

struct LoopState {
  int line = 0;                 // the remembered line of the window list
  bool selection_changed = false;
};
LoopState& loop_state();

// The next event for the main loop and every modal dialog of the designer.
int resed_next_event();
// Handling flag 1 of the buttons that need a selected window, for `line`.
int resed_update_buttons(int line);
// Runs until the shutdown is confirmed.
void resed_main_loop();
// One command of the main window; false when the designer ends.
bool resed_dispatch(int code, const Qe_event& event);

// A window-list event as qe_get_list_event gives it.
struct ListEvent {
  int32_t source = -1, dest_task = -1, dest_rsc = -1, dest_tree = -1;
  bool double_click = false;
  int32_t button = 0;
};
void window_list_event(const ListEvent& event);

// The window list's popup: which of its nine entries are enabled for `line`
// (-1: no line under the pointer), and the command an entry runs.
std::array<bool, 9> window_popup_states(int line);
void window_popup_command(int entry, int line);

// 1 when `line` is a window or dialog line.
bool is_window_line(int line);
// A window of another designer, ((its resource - 0x8000) << 16) + tree.
void window_copy_request(int code);
// Updates the language variants from this resource (object 24).
void language_variants();
// The pools of the edited resource in the pool dialog (objects 8, 179).
void pools_all();
// The same dialog opened on one page of the pool editor.
void pool_editor(int page);

}  // namespace qe::resed
