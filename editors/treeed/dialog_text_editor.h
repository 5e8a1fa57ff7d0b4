// The dialog-text editor: a resource's message dialog edited on a live
// preview built from the server's own box layout, with its buttons, its
// symbol and its text ("-typ=2").
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qe::treeed {

inline constexpr int kDialogTextUnits = 25000;  // the text buffer, terminator included
inline constexpr int kMostTextLines = 20;       // more are shown as one list

// What a message dialog holds: its text, its type (-1 none, else a symbol
// 0x80nn), three button slots (types 9, 14, 17, 18, 19 or -1) and the
// colour byte, which is handed on untouched.
struct DialogValues {
  std::u16string text;
  int32_t type = -1;
  int32_t buttons[3] = {-1, -1, -1};
  int32_t extra = -1;
};

// The preview window of the work resource and what the editor keeps of it.
struct DialogPreview {
  int tree = -1;       // created on first use, then reused
  int form = -1;       // handle of the drawn preview
  int icon = -1;       // the icon object, -1 without one
  bool changed = false;
  std::string name;    // the dialog's name, given to a new preview
  int number = -1;     // the tree number a new preview asks for
};
DialogPreview& dialog_preview();

// Closes the slots up (filled ones first, in their order) and puts known
// sets into their fixed order; the number of buttons.
int order_dialog_buttons(int32_t* b1, int32_t* b2, int32_t* b3);

// The text's lines, broken at LF, CR or CR LF; characters below 32 dropped.
std::vector<std::u16string> split_dialog_lines(std::u16string_view text);

// Which of the context menu's nine entries are enabled for the preview's
// object under the pointer (its type, -1 none) and the icon object: the
// separators 1, 3, 5, 7 and undo (6) never are.
std::array<bool, 9> dialog_menu_state(int object, int type, int icon);

// The symbol an icon object shows for a dialog type (-1: none).
int32_t dialog_symbol(int32_t type);

// Builds the preview (form -1: a new form is drawn) from the values; their
// buttons come back ordered and their type as a symbol. The form handle.
int build_dialog_preview(int form, DialogValues& values);

// Edits dialog `tree` of `resource` until the end: -5 saved, else -6.
int dialog_text_editor(int tree, int resource);

// The start: the dialog read (without one "TEXT" and no symbol or buttons)
// and its preview drawn in place of the work copy of the tree.
DialogValues start_dialog_text(int tree, int resource);
// What one step of the editor's loop did with an event.
enum class DialogStep { kGoOn, kEnd, kQuit };
// Handles one event of the loop (its code and record); kEnd asks the save
// question, kQuit ends at once without saving.
DialogStep dialog_text_event(DialogValues& values, int code, int* question);
// The end: the save question when changed; 0 goes on editing, else the result.
int end_dialog_text(DialogValues& values, int tree, int resource, int question);

}  // namespace qe::treeed
