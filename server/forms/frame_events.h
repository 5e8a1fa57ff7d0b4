// What a press or a key on a frame means: the frame event procedure of
// windows, text lists, graphic boxes and scrolled views, and the arrow drawn
// back after a held arrow was left.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;
struct area_rec;

// Event codes of frames.
enum FrameEvent : int32_t {
  kEventClose = -8, kEventMaximized = -9, kEventSize = -10,
  kEventWindowLeft = -11, kEventWindowRight = -12, kEventWindowUp = -13, kEventWindowDown = -14,
  kEventVSlider = -15, kEventHSlider = -16,
  kEventWindowInside = -17, kEventMenuLine = -18, kEventMinimized = -19, kEventMove = -21,
  kEventNormalized = -29,
  kEventVSliderDragged = 241, kEventHSliderDragged = 240,
};

// Keys the frame takes.
inline constexpr int32_t kKeyWheelUp = 0x800017, kKeyWheelDown = 0x800018;
inline constexpr int32_t kKeyUp = 0x80000b, kKeyDown = 0x800016, kKeyLeft = 0x800008, kKeyRight = 0x80000c;
inline constexpr int32_t kKeyPageUp = 0x800089, kKeyPageDown = 0x8000b3;
inline constexpr int32_t kKeyAltSpace = 0x10020, kKeyAltF7 = 0x410007, kKeyAltF8 = 0x410008;

// The window rectangle a move or resize produced; width -1: none.
extern QeRect new_window_rect;
// Nesting of window_frame_action.
extern int32_t frame_action_depth;
// Set when the last FrameEventProc ended on a double click.
extern bool frame_double_clicked;

// Runs the frame interaction of `object` for the pointer at (*x, *y) (window
// coordinates) or for `key` (0 none). The ranges and positions are those of
// its scroll bars; a slider drag leaves the new position in them. The event
// code (see FrameEvent), 241 or 240 after a slider drag, or -1.
int32_t FrameEventProc(area_rec* areas, obj_rec* object, int32_t v_range, int32_t* v_pos, int32_t h_range,
                       int32_t* h_pos, int32_t* x, int32_t* y, int32_t key, int32_t suppress);
// Draws the scroll arrow of code -11 to -14 back in its normal look.
void draw_frame_button(int32_t code, const area_rec* areas, obj_rec* object);

}  // namespace qe
