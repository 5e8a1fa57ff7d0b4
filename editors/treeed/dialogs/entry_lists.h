// The entries of P boxes, selection boxes, combo boxes and registers in the
// edit-text dialog: the working table, its list lines, the small entry
// dialogs and the writing into the edited object (at once, after every change).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "library/events/events.h"

namespace qe::treeed {

inline constexpr int kEntryDialogTree = 7, kEntryTextDialogTree = 30;
inline constexpr size_t kEntryRoom = 1000;
inline constexpr int32_t kRegisterPageValues = 0xFFF;

enum class EntryKind { kPlain, kCombo, kRegister };

struct EntryTable {
  std::vector<std::u16string> texts, lines;
  // Registers pack page value (bits 0-11), page kind (12-15) and hotkey (16-31).
  std::vector<int32_t> values;
  int current = 0;
  size_t room = kEntryRoom;  // the entries read plus kEntryRoom
  int count() const { return static_cast<int>(texts.size()); }
};

int32_t pack_register_page(int32_t value, int32_t kind, uint32_t hotkey);
inline int32_t page_value(int32_t packed) { return packed & kRegisterPageValues; }
inline int32_t page_kind(int32_t packed) { return (packed >> 12) & 0xF; }
inline uint32_t page_hotkey(int32_t packed) { return static_cast<uint32_t>(packed) >> 16; }

// A combo box lists the text, the others "index\ttext\tvalue" (registers
// their page value).
std::u16string entry_line(EntryKind kind, int index, const std::u16string& text, int32_t value);
void build_entry_lines(EntryKind kind, EntryTable& table);
// Takes the entry out of `from` and puts it in at `to`; false when either
// index is outside the table.
bool move_entry(EntryTable& table, int from, int to);
bool delete_entry(EntryTable& table, int at);
bool append_entry(EntryTable& table, const std::u16string& text, int32_t value);

// Reads the object's entries from the work resource (registers: hotkeys only
// with own hotkeys); false when it has none to read.
bool read_entries(int tree, int object, EntryKind kind, bool own_hotkeys, EntryTable* table);
// Writes texts, values and the current entry (limited to count - 1) into the
// object of the work resource.
int write_entries(int tree, int object, EntryKind kind, EntryTable& table);

// The entry dialog: tree 30 (text only) for combo boxes, else tree 7. The
// hotkey field takes input only with `hotkeys`. -3 when OK took the entry.
int treeed_entry_editor(std::u16string* text, int32_t* value, EntryKind kind, bool hotkeys);

// The list and its buttons in the edit-text dialog.
struct EntryList {
  int dialog_tree = -1;
  int tree = -1, object = -1;  // the edited object
  EntryKind kind = EntryKind::kPlain;
  bool hotkeys = false;  // own register hotkeys chosen (selector at 2)
  std::u16string caption;  // the list's caption line, none for combo boxes
  EntryTable table;
};
// Fills the list control from the table.
void show_entry_list(EntryList& list);
// Handles the list events (add, edit, delete, up, down, the list itself and
// the Delete key in it); false when the event is none of them.
bool entry_event(EntryList& list, int code, const Qe_event& ev);

}  // namespace qe::treeed
