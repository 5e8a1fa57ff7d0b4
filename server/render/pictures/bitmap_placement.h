// Where a picture sits in a bitmap object's area: its size after fitting.
#pragma once
#include <cstdint>

namespace qe {

// attr bits of bitmap objects that size the picture.
inline constexpr int32_t kBitmapResizeProp = 0x10;  // fit, keeping the aspect
inline constexpr int32_t kBitmapResize = 0x2000;    // fit to the area

// The size of a picture of src_w x src_h in an area of area_w x area_h under
// `flags`; 1 when it differs from the source size.
int32_t fit_aspect(int32_t flags, int32_t src_w, int32_t src_h, int32_t area_w, int32_t area_h, int32_t* w,
                   int32_t* h);

}  // namespace qe
