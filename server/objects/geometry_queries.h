// What other parts of the server ask of the current drawing state: the clip
// rectangle with its flag and the drawing origin; and the height of an
// object's lines.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"

namespace qe {

// The current clip rectangle through the outs (null ones skipped); the clip flag.
int32_t get_clip_state(int32_t* x, int32_t* y, int32_t* w, int32_t* h);
int32_t get_clip_rect(QeRect* out);
// The drawing origin; 0.
int32_t get_draw_origin(int32_t* x, int32_t* y);

// The height of one line of the object: its font's line height plus a spacing
// of 2, for a list the larger of 2 and its spacing between lines. *half (when
// given) receives the part of the spacing above the text. The current font
// is the same afterwards. 0 for a null object.
int32_t obj_line_height(const obj_rec* object, int32_t* half = nullptr);

// The pointer over a graphic box, bitmap, icon or list: column, row (the
// picture's units, pixels or list cells) and the left, middle and right
// buttons; 1 on the object's picture, else 0 with all values 0.
int32_t obj_cursor_values(obj_rec* object, int32_t values[5]);
// The object's column and row under the pointer become the event cursor
// (0, 0 off its picture), so that the next event reports them.
void get_obj_cursor(obj_rec* object);

}  // namespace qe
