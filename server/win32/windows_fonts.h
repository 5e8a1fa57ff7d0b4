// Windows fonts: the fonts of the platform that bitmap fonts fall back to.
#pragma once
#include <cstdint>

#include "library/qe_types.h"

namespace qe {

struct gdi_font;

// A platform font of `type` at `height` (0: the face's default size) with the face
// `name` (null: the face of the type), or null when there is none.
gdi_font* create_gdi_font(int height, int32_t type, const qe_wchar* name);

struct display_rec;
// Text in the current Windows font onto a software surface (rotated by the current
// text origin) or onto the current device context; its width.
int32_t draw_rotated_text(display_rec* d, int32_t x, int32_t y, const qe_wchar* text);
int32_t gdi_text_out(int32_t x, int32_t y, const qe_wchar* text);

}  // namespace qe
