// The caption line of a list, I_BOX or graphic box drawn on its own, for a
// caption that changed while the object's parts stayed.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;

// Draws the object's caption band with its present caption in the object's
// window. 1 drawn; 0 when the object or its window is not shown or it has no
// caption band.
int32_t draw_caption_line(obj_rec* obj);

}  // namespace qe
