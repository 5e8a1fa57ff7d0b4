// Windows fonts: the fonts of the platform that bitmap fonts fall back to.
#pragma once
#include <cstdint>

#include "library/qe_types.h"

namespace qe {

struct gdi_font;

// A platform font of `type` at `height` (0: the face's default size) with the face
// `name` (null: the face of the type), or null when there is none.
gdi_font* create_gdi_font(int height, int32_t type, const qe_wchar* name);

}  // namespace qe
