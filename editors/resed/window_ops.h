// Commands on a line of the window list: edit a window, one of its objects or
// a pool, create, rename and delete windows, close a window's editor.
#pragma once
#include <string>
#include <vector>

#include "library/objects/object_desc.h"

namespace qe::resed {

// Forms and messages of the designer's resource used here.
inline constexpr int kNewWindowTree = 7, kNewWindowName = 28, kNewWindowSwitch = 72, kNewDialogSwitch = 73,
                     kNewKind4Switch = 248, kNewPanelSwitch = 324;
inline constexpr int kRenameTree = 42, kRenameOld = 142, kRenameNew = 144;
inline constexpr int kNameRefusedDialog = 10, kConfirmDeleteDialog = 17, kNewNameTakenDialog = 29;
inline constexpr int kDeleteWindow = 30001;
// How long a deletion waits for the window's editor to leave.
inline constexpr int kEditorExitWaitMs = 2000, kEditorExitStepMs = 100;

// The object number of a dialog-button name ("QE_OK" -3 ...), else the index
// of the name in the edited resource's object names, else -1.
int button_number(const std::string& name);
// The name the list shows for a dialog button (-2 ... -6), null for others.
const char* button_name(int object);
// Compares 16-bit with 8-bit text unit by unit: 0 when equal, else the
// difference of the first differing units.
int wide_ansi_compare(const std::u16string& text16, const std::string& text8);
// Frees the texts and the array of a library name list: -1 without a list.
int name_list_free(char** list, int count);
// True for a name the resource files and the C header can carry: 1 to 255
// letters, digits and '_', not starting with a digit.
bool is_valid_name(const std::string& name);

// The edit command: a window, an object of an expanded window, a pool, or the
// new-window dialog for the section headers.
int window_edit(int line);
// The new-window dialog; `preselect` the type switch to turn on (-1: 72).
int window_new(int preselect);
int window_rename(int line);
// kDeleteWindow: deletes the window after asking; kEditorHandBack: only ends
// the window's editor.
int window_delete(int line, int mode);

// The parts of window_new: the kind a type switch makes (-1 when none); the
// window record of a new window of that kind.
int new_window_kind(int type_switch);
void new_window_record(Object& o, int kind, bool panel, long grid);
// Creates the window `name` of the dialog's choice in the edited resource and
// opens its editor: its tree, or -1 when the name is refused (dialog shown).
int window_create(int type_switch, const std::string& name);

// The dialogs step by step, as the commands run them.
struct NewWindowForm {
  int window = -1;
  int type_switch = -1;  // the switch on at OK
  std::string name;
  void open(int preselect);
  // One event: true when the dialog ends (OK or CANCEL).
  bool event(int code);
  // Closes the form; the result code (-3 OK).
  int close();
  int end = 0;
};

struct RenameForm {
  int window = -1, tree = -1;
  bool renamed = false;
  // False when the line is no window of the resource.
  bool open(int line);
  bool event(int code);
  void close();
};

}  // namespace qe::resed
