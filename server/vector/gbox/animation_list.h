// The animation list: named elements of graphic boxes with a travel time move
// to a new value or position over time instead of jumping.
#pragma once
#include <cstdint>

#include "server/objects/object.h"

namespace qe {

struct gbox_name_entry;

struct animation_entry {
  int32_t resource;
  int32_t window;  // number of the tree's window record
  int32_t object;
  int32_t kind;    // 32 started by a value, 39 by a position
  int32_t name_index;
  uint32_t duration;  // ms
  uint32_t start_tick;
  uint32_t last_update;
  int32_t start_pos;
  int32_t target_pos;
  // The value a kind-32 movement ends at, when its target was mapped from it.
  int32_t target_value;
  bool mapped;
};

// Moves the entry's value (kind 32) or position (kind 39) to `target` over its
// travel time; a moving element restarts from where it is.
void queue_animation(int32_t kind, obj_rec* object, gbox_name_entry* entry, int32_t target);
// Advances the due entries and redraws their boxes; the loops' animation hook.
void AnimateFromList();
// The position of `a` after `elapsed` ms.
int32_t animation_value(const animation_entry& a, uint32_t elapsed);
animation_entry* find_animation(int32_t resource, int32_t window, int32_t object, int32_t name_index);
// A window record: every entry of its window; a graphic box: the entry of `entry`.
void remove_window_animations(obj_rec* object, const gbox_name_entry* entry);
// The same for the window record of a window of the stack.
void remove_window_animations(int32_t window);

// The list as it stands (count through `count`); null when empty.
const animation_entry* animation_list(int32_t* count);
// 10 ms, or 50 ms while a browser shows the display.
uint32_t animation_period();

}  // namespace qe
