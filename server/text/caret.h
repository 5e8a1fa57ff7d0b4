// The one text caret of the server: its record and the blink timer that the
// main loop ticks.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;
struct list_rec;

struct CaretRecord {
  QeRect rect{};  // relative to the drawing origin of the owner's window
  QeRect clip{};
  obj_rec* owner = nullptr;  // the type-13 record of the tree with the caret
  uint32_t last_tick = 0;    // ms of the last toggle
  bool active = false;
  bool shown = false;              // used while no shown flag is registered
  int32_t* shown_flag = nullptr;   // a list's caret_shown, or null
  int32_t caret_colour = 0, text_colour = 0, select_text_colour = 0;
  // The object drawn, found again by number: its tree moves in memory.
  int32_t tree = -1, object = -1, resource = -1;
  QeRect drawn_rect{};             // the rectangle and state of the last draw
  int32_t drawn_state = 0;
  // The character under a block caret: a copy of its line (checked heap),
  // where the line starts and the font it is drawn in.
  char16_t* line = nullptr;
  int32_t line_x = 0, line_y = 0, font_height = 0, font_type = 0;
};
CaretRecord& caret_record();

// Frees the line copy and clears the record.
void clear_caret_record();

// Whether the caret is drawn now: the registered flag, else the record's own.
bool caret_is_shown();

// The caret's modes; see cursor_blink.
inline constexpr int32_t kCaretSuspend = -2, kCaretResume = -3, kCaretStart = 1, kCaretTick = 2,
                         kCaretToggle = 3, kCaretStop = 0, kCaretStopTop = -1, kCaretForget = 4;

// -2/-3 suspend and resume, 1 starts at `rect` for `object` with `shown_flag`,
// 2 toggles when more than 500 ms passed, 3 toggles now, 0 stops, -1 stops
// only when the owner is the top window's tree, 4 forgets `shown_flag` and
// stops. 1 after a start, -1 when nothing could toggle or the owner is gone,
// else 0.
int32_t cursor_blink(obj_rec* object, int32_t mode, const QeRect* rect = nullptr, int32_t colour = 0,
                     int32_t* shown_flag = nullptr);
// The same with the clock given: the main loop and tests pass the tick.
int32_t cursor_blink_at(uint32_t now, obj_rec* object, int32_t mode, const QeRect* rect = nullptr,
                        int32_t colour = 0, int32_t* shown_flag = nullptr);
// A tree that moved in memory keeps its caret.
void caret_replace_owner(const obj_rec* old_tree, obj_rec* new_tree);
// A list record is going or moving: a caret whose shown flag lies inside
// the `count` records from `first` is stopped without reading the flag again.
void caret_forget_lists(const list_rec* first, int32_t count);
// The main loop's 50 ms duty: a tick while an owner exists.
void caret_blink_tick(uint32_t now);

}  // namespace qe
