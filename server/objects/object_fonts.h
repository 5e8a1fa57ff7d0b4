// What an object is drawn with: its font and size (scaled to its zoom), its
// design and frame styles, the layout of spin, combo and edit boxes, and its
// zoom factors.
#pragma once
#include <cstdint>

#include "library/resources/design_file.h"

namespace qe {

struct obj_rec;

// The object's font height and font id (both -1 first); type defaults for a
// height of 0 or 0xFF and font types 248..255; the size scaled to the zoom.
void obj_font_and_size(const obj_rec* object, int32_t* size, int32_t* font);
// The height to draw the object's font at in its (possibly zoomed) window.
int32_t scale_font_size(const obj_rec* window, const obj_rec* object, int32_t size);
// 1 when the object is drawn zoomed.
int32_t obj_zoom_active(const obj_rec* window, const obj_rec* object);
// Makes the object's font (and for lists its colours) current; -1 colours keep
// the object's or the current ones. LoadFont's result, 0 for lines and arrows.
int32_t select_obj_font(const obj_rec* object, int32_t foreground, int32_t background);

// Frame style `number` (0..19), or with bit 7 and an object its own frame; null.
const frame_style* get_frame_style(const obj_rec* object, int32_t number);
// Registers: entry 4; others entry `design` when 0..9; else null.
const design_style* get_obj_style(const obj_rec* object);

// Lays out a spin, combo or edit box of kind 0..9 in (x, y, width, height)
// into out (16 words, those a kind does not name left as they are); 2 when the
// design shrinks boxes and word 14 of the text style is 4, else 0; -1 for
// another kind.
int32_t get_text_box(const obj_rec* object, int32_t x, int32_t y, int32_t width, int32_t height, int32_t colour1,
                     int32_t colour2, int32_t kind, int32_t* out);

// The zoom factors of an object (1.0 when none).
double get_obj_zoom_x(obj_rec* object);
double get_obj_zoom_y(obj_rec* object);

}  // namespace qe
