// Small frame operations that the themed frame drawing reads: the inset and
// mask of frame buttons, the task's frame style, the window event mode and the
// frame part shown pressed.
#pragma once
#include <cstdint>

#include "library/resources/design_file.h"

namespace qe {

struct obj_rec;

// Frame parts (`elements` of a window) and pressed parts.
inline constexpr int32_t kPartClose = 0x2;
inline constexpr int32_t kPartMaximise = 0x4;
inline constexpr int32_t kPartMinimise = 0x2000;
inline constexpr int32_t kPartUp = 64, kPartDown = 128, kPartLeft = 512, kPartRight = 1024;

// The object whose frame part is shown pressed (null none) and which part.
extern obj_rec* pressed_frame_object;
extern int32_t pressed_frame_part;
// The frame interaction mode of the window being handled.
extern int32_t window_event_mode;
// While set, window_event_mode stays 0 (a core override).
extern bool window_event_mode_override;

// The inset of frame symbols and the mask of frame buttons the symbol drawing shows.
int32_t current_frame_symbol_inset();
int32_t current_frame_button_mask();
// Puts back an inset frame_symbol_inset returned.
void set_frame_symbol_inset(int32_t inset);

// Sets the inset of frame symbols for a frame style; the previous inset.
int32_t frame_symbol_inset(int32_t style);
// Sets the mask of frame buttons from the tree's frame parts and maximised
// flag; the new mask (the previous one is kept for a bad tree).
int32_t frame_button_mask(const obj_rec* tree, int32_t style);
// The frame style record of the task that owns the object's window, else of
// the task being served; null when that task has none.
const design_style* task_frame_style(const obj_rec* obj);
void set_window_event_mode(const obj_rec* tree);

}  // namespace qe
