// What other parts of the server ask of the current drawing state: the clip
// rectangle with its flag and the drawing origin.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"

namespace qe {

// The current clip rectangle through the outs (null ones skipped); the clip flag.
int32_t get_clip_state(int32_t* x, int32_t* y, int32_t* w, int32_t* h);
int32_t get_clip_rect(QeRect* out);
// The drawing origin; 0.
int32_t get_draw_origin(int32_t* x, int32_t* y);

}  // namespace qe
