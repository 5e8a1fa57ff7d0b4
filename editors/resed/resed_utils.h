// Small helpers the designer's modules share: copies and comparisons for
// sorting, the status line of long operations, and two passes over the HMI
// model.
#pragma once
#include <cstdint>
#include <string>

#include "library/hmi/hmi.h"
#include "library/qe_types.h"

namespace qe::resed {

// An entry of the window list: kinds 0-2 windows, 3-8 dialogs.
struct WindowEntry {
  int32_t kind = 0;
  std::string name;  // whole: names of 64 bytes and more are listed too
  int32_t tree = -1;
  int32_t object_count = 0;  // objects between the window's records
  bool editor_open = false;  // a window editor has the window
  bool expanded = false;     // its object lines are shown
};
// An entry of the language list: id, code (zero-filled, at most 7
// characters) and readable name.
struct LanguageEntry {
  int32_t id = -1;
  char code[8] = {};
  std::u16string readable;
};

// A heap copy (qe_alloc_wcs) of a 16-bit text; null for null.
qe_wchar* wide_dup(const qe_wchar* text);
// Windows before dialogs, then by name.
int window_entry_compare(const WindowEntry& a, const WindowEntry& b);
int ansi_text_compare(const char* a, const char* b);
// Two list texts compared behind their leading inline icon of 8 units.
int icon_text_compare(const qe_wchar* a, const qe_wchar* b);
int language_compare(const LanguageEntry& a, const LanguageEntry& b);
// Two records compared by the 16-bit text at byte offset 24.
int named_record_compare(const void* a, const void* b);
// 0 when equal ignoring case, else 1.
int ansi_equal_nocase(const char* a, const char* b);
// Text `number` of the pool of the designer's own form, 8-bit.
std::string designer_text(int number);
// Appends to the status line (object 247 of tree 31).
void status_append(const char* text);
// Resolves the "-embed=window,object" calls of actions into their window and
// object numbers in the edited resource.
void hmi_embed_resolve(program_action* actions, int32_t count);
// Refreshes the GUI properties of every data node of every object of the model.
void hmi_retrieve_gui_properties();

}  // namespace qe::resed
