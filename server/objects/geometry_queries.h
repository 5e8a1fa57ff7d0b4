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

}  // namespace qe
