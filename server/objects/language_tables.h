// The server's own texts per language: dialogue buttons, the window and edit
// menus, the remote login screens. One 1,608-unit table per loaded language,
// read from the language's "language.cfg" and completed with English.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qe {

inline constexpr size_t kLanguageTableUnits = 1608;
// Slot offsets in units; a slot ends where the next begins.
enum LanguageText : uint16_t {
  kTextName = 0,
  kTextYes = 16,
  kTextNo = 48,
  kTextOk = 80,
  kTextCancel = 112,
  kTextContinue = 144,
  kTextRestore = 176,
  kTextMinimise = 208,
  kTextMaximise = 240,
  kTextMove = 272,
  kTextSize = 304,
  kTextClose = 336,
  kTextSwitch = 368,
  kTextStart = 400,
  kTextCut = 432,
  kTextCopy = 464,
  kTextPaste = 496,
  kTextDelete = 528,
  kTextSelectAll = 560,
  kTextUndo = 592,
  kTextRedo = 624,
  kTextUsername = 656,
  kTextPassword = 688,
  kTextRunFullScreen = 720,
  kTextAttachLocalDisplay = 784,
  kTextCommandLine = 848,
  kTextPleaseSelect = 880,
  kTextStartTask = 912,
  kTextLogin = 944,
  kTextTryAgain = 976,
  kTextToManyUsers = 1008,
  kTextActionNotPermitted = 1108,
  kTextWrongUser = 1208,
  kTextWrongPassword = 1308,
  kTextSessionDenied = 1408,
  kTextSessionClosed = 1508,
};

// Units of the slot at `slot`, its terminator included; 0 for no slot.
size_t language_slot_width(uint16_t slot);
// Writes `text` into a slot of `table`, cut at the slot's width - 1.
void put_language_text(char16_t* table, uint16_t slot, std::u16string_view text);

// Index of the table of language `name` (its directory name), loaded first
// when it is not in memory yet.
int load_language_table(const char* name);
// The table at `index`, the first for an index outside; English defaults
// while none is loaded.
char16_t* language_table(int index);
int language_table_count();
// The table of the current language and its index.
char16_t* current_language_table();
int current_language_index();
// The table of the server's own language.
char16_t* server_language_table();
// The current table's text of a key ("CUT", "COPY", ...); "" for no key.
const char16_t* language_text(const char* key);

// Makes `language` current for the current resource (command 153).
void change_language(int32_t language);
// Notes that a client replaced system texts: later language changes keep the table.
void note_system_texts_replaced();
// Forgets every table (shutdown and tests).
void reset_language_tables();

}  // namespace qe
