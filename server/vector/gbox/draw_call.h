// The drawing call of a graphic box: its own elements into its raster cache.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"
#include "server/objects/object.h"

namespace qe {

// Mode bits of a drawing call.
inline constexpr int32_t kDrawCacheOnly = 2, kDrawIncremental = 0x04000000, kDrawAnimate = 0x08000000,
                         kDrawKeepClip = 0x20000000, kDrawPartial = 0x40000000;
// The whole picture into vector_target (a client's bitmap) instead of the cache.
inline constexpr int32_t kDrawTargetBitmap = 0x10000000;
inline constexpr int32_t kFirstBeyondCount = 0x080cf10a;
// A count meaning every element.
inline constexpr int32_t kAllElements = 268435456;

// Draws elements [first, first + count) of the box into its raster cache (the
// whole picture when the cache is new); 0, or -1 for a first index past the
// elements or an object that is no graphic box.
int32_t draw_g_obj(obj_rec* object, int32_t mode, int32_t first, int32_t count, const QeRect* rects,
                   int32_t rect_count, const int32_t* names, int32_t name_count);

}  // namespace qe
