// Keeping the pointer inside a rectangle while a button is held: the request
// of command 74 (clip_cursor), the confinement state it leaves for pointer
// polling, and moving the pointer (which lifts any confinement).
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"

namespace qe {

// clip_cursor modes.
inline constexpr int32_t kClipWhilePressed = 0x3;   // either bit confines while a button is held
inline constexpr int32_t kClipOption = 0x100;       // state flag 160
inline constexpr int32_t kClipSource = 0xF0;        // 0x00 the given rectangle, 0x10..0x30 the object's
inline constexpr uint32_t kClipNotRemembered = 0x80000000u;

// Command 74: 0, or -1 for a missing or invisible object. The rectangle is
// in server coordinates for source 0x00.
int32_t clip_cursor(int32_t mode, int32_t tree, int32_t object, int32_t x = 0, int32_t y = 0, int32_t w = 0,
                    int32_t h = 0);
// Sets the confinement to `r` (server coordinates) with mode bits 0x1, 0x2
// and 0x100; null or no bits switch it off. In input mode 0 the bits count
// as none.
void set_pointer_flags(const QeRect* r, int32_t flags);
// Lifts the confinement and puts the pointer at (x, y), server coordinates.
void set_cursor_pos(int32_t x, int32_t y);

}  // namespace qe
