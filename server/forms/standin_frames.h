// Stand-ins of what the frame, scrolling and resize-layout code calls and
// later work brings: pointing, pressing, typing, scroll bars, text and icon
// lists. Each keeps the name and contract of the function it stands for, as
// far as these callers use it.
#pragma once
#include <cstdint>

#include "server/core/poll_input.h"
#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;
struct window_rec;
struct area_rec;

// A scroll arrow held: true while the pointer lies on the arrow.
bool press_button(obj_rec* object, const QeRect& arrow, int32_t range, int32_t* value, int32_t direction);
// Called before the held arrow's pointer is read, for tests that move or
// release it meanwhile; null none.
extern void (*arrow_held)();
// One slider drag step: no drag until scroll bars are worked (0).
int32_t SliderCursorEventProc(obj_rec* object, const QeRect& track, int32_t range, int32_t* value, int32_t orientation);

// Draws a scroll arrow back in its normal look: counted, for tests.
void draw_scroll_arrow(obj_rec* object, const QeRect& arrow, int32_t direction);
int32_t& scroll_arrow_draws();

// The scroll bar of an object drawn anew through the scroll-bar drawing;
// counted, for tests.
void draw_object_scroll_bar(obj_rec* object, const area_rec* areas, int32_t mode);
int32_t& scroll_bar_draws();
// Called from the scroll-bar drawing, for tests that scroll from inside a scroll.
extern void (*scroll_bar_drawn)(obj_rec* object);

}  // namespace qe
