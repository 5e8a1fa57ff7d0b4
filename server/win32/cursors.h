// Pointer shapes by number: the standard shapes 0..21 and user cursors made
// from icon images from 22 on, the cursor mode with its busy tasks, and the
// commands that select (84), define (137) and switch the look (106).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/display.h"

namespace qe {

inline constexpr int32_t kCursorSlots = 100;
inline constexpr int32_t kBuiltinCursors = 22;  // numbers 0..21; user cursors from here
inline constexpr int32_t kWaitCursor = 3;

// A cursor_rec. It holds pointers, so it lives in this process only.
struct CursorRecord {
  void* blocks[3] = {};  // owned, freed (checked) with the record
  int32_t owner = 0;     // task index; 0 free
  // The shape last built for the number: hot spot (y bottom-up) and size; 0 x 0 none.
  int32_t hot_x = 0, hot_y = 0, width = 0, height = 0;
};

// The cursor handles by number (0: empty); a standard shape is never stored.
std::array<intptr_t, kCursorSlots>& cursor_slots();
// The number set_cursor_form made current, -1 none.
int32_t& current_cursor();
// The records of the numbers in use (0..21 built in); size() is the count.
CursorRecord* cursor_record(int32_t n);
int32_t cursor_count();

// Opening: every slot empty, 22 built-in records, nothing set yet.
void open_cursor_table();
// Closing: every cursor destroyed (user cursors too), the records freed,
// nothing current.
void close_cursor_table();

// A cursor from a 766-byte icon image in the server's layout (null: a
// transparent one), stored in slot n unless n is -1. The hot spot is given
// bottom-up; (-1, -1) is the middle. Where the display's cursors are not
// 32 x 32 a standard shape comes back and nothing is stored. kNoCursor when
// nothing could be made.
platform::CursorId create_cursor(int32_t n, const uint8_t* image, int32_t hot_x, int32_t hot_y);
// Destroys slot n's cursor (nothing for -1 or an empty slot); the slot is
// cleared even when the display refuses.
void destroy_cursor(int32_t n);
// Shows shape n on every server window; -1 while a size or move loop runs.
int32_t set_cursor_shape(int32_t n);
// The picture of user cursor n (22 on) for the web display: its pixels as
// 0xAARRGGBB words, top row first, and its record; null when n has none.
const CursorRecord* cursor_picture(int32_t n, std::vector<uint32_t>& words);
// Command 84: 0, or -1 for a number outside the table or a free user number.
int32_t set_cursor_form(int32_t number);
// Command 137 for `task`: the cursor number, or -1.
int32_t alloc_cursor(int32_t task, int32_t n, const uint8_t* image, int32_t hot_x, int32_t hot_y);
// Command 106 for `task`.
int32_t set_cursor_mode(int32_t task, int32_t mode);
// The cursor mode word, and whether a task asked for the busy look.
int32_t cursor_mode();
bool cursor_task_busy(int32_t task);
// Frees every user cursor the task owns and forgets its busy mark.
void free_task_cursors(int32_t task);

}  // namespace qe
