// List texts: a text list used as a multi-line text, with a cursor and a
// (line, column) selection. Columns count characters: an inline escape
// (0xFFFF and three words) and control codes 10..31 count as none.
#pragma once
#include <cstdint>
#include <string>

#include "server/objects/object.h"

namespace qe {

inline constexpr int32_t kErrLtextLine = 0x0300d10b;
inline constexpr int32_t kErrNotAList = 0x0f0ad602;
// Lines the changed-line list keeps per outermost call; past them the whole list is redrawn.
inline constexpr int32_t kChangedLines = 1024;

// A list text changed by mode (the command's table); 1, or -1 with the error word set.
int32_t change_ltext(obj_rec* object, int32_t mode, int32_t line, int32_t column, const char16_t* text);

// Inserts a text that may hold LF or CR line breaks at (line, column) in the
// list's insert mode; the cursor goes behind it. The characters inserted (a
// break counts one), -1 without memory (the list unchanged).
int32_t ltext_insert(int32_t text_lines, int32_t line, obj_rec* object, int32_t column, const char16_t* text);
// Opens n empty line slots at index; false without memory (the list unchanged).
bool ltext_make_room(list_rec* list, int32_t index, int32_t n);
// Moves the selection's bounds over an insertion (text at (line, column)) or
// a deletion of `count` characters from (line, column).
void ltext_adjust_selection(list_rec* list, bool inserting, int32_t line, int32_t column, int32_t count,
                            const char16_t* text);
// Copies (move 0) or moves (move 1) the selected text to the cursor; the
// inserted range becomes the selection. -1 without memory.
int32_t ltext_copy_selection(obj_rec* object, int32_t move);
// The selected text of a list text, lines joined with LF.
std::u16string ltext_selected_text(const obj_rec* object);
// Makes (l1, c1)-(l2, c2) the selection and sets the lines' selection bits.
// A start after the end is swapped with it.
void ltext_select(obj_rec* object, int32_t l1, int32_t c1, int32_t l2, int32_t c2);
// The selection with its start before its end.
struct LtextRange {
  int32_t l1 = 0, c1 = 0, l2 = 0, c2 = 0;
  bool empty() const { return l1 == l2 && c1 == c2; }
};
LtextRange ltext_range(const list_rec* list);

// The unit offset of character `column` of a text (escapes standing there are not passed).
int32_t text_char_offset(const char16_t* text, int32_t column);
// Characters of a text (or of its first `units` units).
int32_t text_char_count(const char16_t* text, int32_t units = -1);

struct TextSelection {
  int32_t cursor_column = 0;
  int32_t start_line = 0, start_column = 0;
  int32_t end_line = 0, end_column = 0;
  int32_t lines = 0, characters = 0;  // lines spanned, characters (a line break counts one)
};
// The selection of an edit field (types 3 and 34: one line) or a list text;
// false when there is none (a list's lines then -1).
bool get_text_selection(const obj_rec* object, TextSelection* out);

// The changed-line list: lines entered during the outermost change are
// redrawn when it ends.
void ltext_changed(obj_rec* object, int32_t line);
void ltext_changed_from(obj_rec* object, int32_t line);
struct LtextChangeScope {
  explicit LtextChangeScope(obj_rec* object);
  ~LtextChangeScope();
  LtextChangeScope(const LtextChangeScope&) = delete;
  LtextChangeScope& operator=(const LtextChangeScope&) = delete;
};
// Whole-list redraws the changed-line list fell back to (tests read it).
int32_t& ltext_full_redraws();

}  // namespace qe
