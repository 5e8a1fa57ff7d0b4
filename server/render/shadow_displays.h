// Shadow displays: off-screen 32-bit copies of a screen rectangle that take all drawing
// while they exist, in a stack of at most 10.
#pragma once
#include <cstdint>

#include "server/render/display_rec.h"

namespace qe {

struct draw_env;

struct shadow_display_entry {
  display_rec* display;
  display_rec* previous;  // current before the push
  void* bitmap;
  int32_t rect[4];  // x, y, w, h after clipping
  int32_t spare[5];
  int64_t* extra_rows;  // the row table enlarged for rows below 0, else null
  draw_env* saved_env;
};

inline constexpr int32_t kShadowStackSize = 10;
inline constexpr int32_t kShadowClear = 0x04000000;
inline constexpr int32_t kShadowTopDown = 0x08000000;
inline constexpr int32_t kShadowBeyondScreen = 0x10000000;

extern shadow_display_entry* shadow_display_stack;
extern int32_t shadow_display_count;

// `rect` {x, y, w, h} on the screen (null: the whole screen) is clipped to the screen in
// place; `copy_rect` is the part whose present pixels are copied in. Flags -1: no flags and
// no clipping. Null for an empty or off-screen rectangle, a full stack or no memory.
shadow_display_entry* CreateShadowDisplay(int32_t* rect, const int32_t* copy_rect, int32_t flags);
// Frees the entry's display, pops it and restores the drawing state saved at its push.
void DestroyShadowDisplay(shadow_display_entry* entry);

}  // namespace qe
