// Moving a slider or a scroll bar: arrow buttons held, keys and the wheel,
// and the knob dragged with the pointer.
#pragma once
#include <cstdint>
#include <vector>

#include "library/resources/design_file.h"
#include "server/objects/lookup.h"
#include "server/render/state_colors.h"

namespace qe {

struct obj_rec;

// Directions of an arrow step.
enum : int32_t { kStepLeft = 0, kStepRight = 1, kStepUp = 2, kStepDown = 3 };

// One press or key on a slider (x, y the pointer on the screen): the object
// number when the value moved after the last store, else -1.
int32_t SliderEventProc(obj_rec* o, int32_t x, int32_t y, int32_t key);
// One drag step of the thumb in `track`: 1 changed, 0 not or released, -1 for
// a range below 1.
int32_t SliderCursorEventProc(obj_rec* o, const QeRect& track, int32_t range, int32_t* value, scroll_design* sd,
                              int32_t orientation);
// press_button's flags: kPressClearsPending clears the pending press
// position; kPressFrameArrow works a window frame's arrow, whose owner
// scrolls by the result itself.
inline constexpr int32_t kPressClearsPending = 1, kPressFrameArrow = 2;
// One arrow step shown pressed; true when the value changed. A frame arrow
// leaves the value alone and is true while the pointer stays on it.
bool press_button(obj_rec* o, const QeRect& arrow, int32_t range, int32_t* value, frame_style* arrow_frame,
                  scroll_design* sd, int32_t direction, int32_t flag);
// Called before a frame arrow's pointer is read, for tests that move or
// release it meanwhile; null none.
extern void (*arrow_held)();

// A scroll arrow drawn back in its normal look (direction as above).
void draw_scroll_arrow(obj_rec* o, const QeRect& arrow, int32_t direction);
// The directions of the arrows drawn back while a test records.
std::vector<int32_t>& scroll_arrow_calls();

// The repeat delays of a held arrow, and the pause between drag steps (ms).
inline constexpr int32_t kArrowFirstRepeatMs = 400, kArrowRepeatMs = 100, kDragStepMs = 64;

}  // namespace qe
