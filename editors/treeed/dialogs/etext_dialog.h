// Edit texts, P boxes, selection boxes, combo boxes and registers: one form
// whose controls follow the kind; the entries, edit-text strings, handling,
// colours, a register's page style, work area and hotkeys, two links and the
// action list.
#pragma once
#include <cstdint>

namespace qe::treeed {

inline constexpr int kEtextDialogTree = 8;
inline constexpr int kValidityClassTree = 23;

// The dialog kind of an object: its type, or for registers the page style
// (603 with attr 0x800, else 329 with 0x4, else 602 with 0x40, else 312).
int etext_dialog_kind(int type, uint32_t attr);
// 754: 1 when an edit text or combo box has attr 0x800 or 0x1000, else 2; 0
// for the other kinds.
int background_mode(int kind, uint32_t attr);

// 1 when the dialog ended with OK.
int treeed_etext_dialog(int tree, int object);

}  // namespace qe::treeed
