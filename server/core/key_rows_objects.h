// The rows of the key table that act on a window's active object: the lines
// of lists and combo boxes, register pages, the keys handed to the event
// procedures of sliders, spin controls, scrolled views, icon lists and text
// lists, Return on a text list or through a default button drawn pressed,
// and the change key.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;
struct window_rec;

// What the object rows did with a key.
enum class RowResult {
  NotTaken,  // the later rows decide
  Taken,     // read and acted on
  LastRow,   // still waiting: only the table's last row may take it
};

// The rows between the function keys and the edit fields. `mode` is the
// window stack's mode (2: an injected key). *code: the event posted, -1 none.
RowResult object_key_rows(window_rec& w, int32_t key, int32_t mode, int32_t* code);
// The rows between Return and the last row: the change key, and the keys an
// active text list or a scrolled register catches. *code as above.
bool late_object_key_rows(window_rec& w, int32_t key, int32_t* code);
// Return or Ctrl+J, already read, on an active text list that reports
// Return: its event for its current line; the code posted.
int32_t text_list_return(window_rec& w, obj_rec* list, int32_t key);
// Return for an active object that takes every key: the tree's first default
// button that reports Return is drawn pressed for one main wait and its event
// posted. False when the tree has none (the key is still waiting then).
bool press_default_button(window_rec& w, int32_t* code);
// The page of a register whose hotkey is `ch` (ASCII letters in either
// case); -1 none.
int32_t register_page_of_hotkey(const obj_rec* reg, int32_t ch);
// The screen point at the object's centre, where keys handed to an event
// procedure are pressed.
void object_centre(obj_rec* obj, int32_t* x, int32_t* y);

}  // namespace qe
