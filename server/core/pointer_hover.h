// The object under a resting pointer: its mouse-over highlight, the pointer
// shape over windows and objects, and the tooltip with its help text.
#pragma once
#include <cstdint>
#include <string>

namespace qe {

struct obj_rec;
struct window_rec;

// Whether an object shows the mouse-over highlight (null: yes, meaning none).
bool obj_wants_hover(const obj_rec* object);
// The object that shows the highlight now; null none.
obj_rec* mouse_over_object();
// Moves the highlight to `object` (null: none) of `window`.
void track_mouse_over(window_rec* window, obj_rec* object);
// The same for the object's own window.
void track_mouse_over(obj_rec* object);
// Forgets the highlighted object without drawing it again.
void forget_mouse_over();
// Takes a forgotten highlight back, again without drawing.
void resume_mouse_over(window_rec* window, obj_rec* object);
// Redraws the object with (1) or without (0) the highlight, under the state
// flags that mark hover drawing.
void draw_mouse_over(obj_rec* object, int32_t on = 1);
// The pointer shape, highlight and tooltip for what lies under the pointer.
void process_hover();
// Hover processing off (drags, pop-ups, design states).
bool& hover_suppressed();

// The tooltip of the object under the pointer.
struct TooltipRecord {
  std::u16string text;   // the object's help text
  uint32_t rest_since = 0;  // when the pointer came to rest on the object
  uint32_t last_move = 0;
  int32_t x = 0, y = 0;
  int32_t window = 0;
  obj_rec* object = nullptr;
  int32_t resource = -1;    // the tooltip's own resource while it is shown
  bool shown = false;
  bool suppressed = false;
};
// The record; null while the pointer rests on nothing with a help text.
TooltipRecord* tooltip_record();
// Keeps the record for the object under the pointer: another object or
// another help text starts the rest time again and takes a shown tooltip
// down. `create` 0 only updates an existing record.
void tooltip_track(obj_rec* object, int32_t create);
// 1: shows the tooltip once the pointer rested 500 ms (and 1,000 ms after
// the last one went); 0: takes it down.
void show_tooltip(int32_t mode);
// When the last tooltip was taken down (ticks); 0 none.
uint32_t& tooltip_gone_at();
// What a shown tooltip holds: its lines.
const std::u16string& shown_tooltip_text();
// A shown tooltip of `object` takes `text` and is drawn again in place;
// false when no tooltip of the object is shown.
bool retext_tooltip(const obj_rec* object, const std::u16string& text);

}  // namespace qe
