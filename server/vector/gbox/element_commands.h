// Changing a graphic box's elements on behalf of a client.
#pragma once
#include <cstdint>
#include <vector>

#include "server/objects/object.h"
#include "server/vector/gbox/element_stream.h"

namespace qe {

inline constexpr int32_t kErrNotGbox = 0x0f0ad602, kErrBadRange = 0x08059e0a, kErrBadMode = 0x08063c1a;

// The graphic box (tree, number): 0, or -1 (not found; not a box: kErrNotGbox).
int32_t find_gbox(int32_t tree, int32_t number, obj_rec** object, gbox_rec** box);
// Deletes (0), inserts (1), replaces (2), appends (3) or replaces keeping
// pictures (5) `count` elements at `first`; flags 0x80 and 0x2000 end the
// array with the range, 0x4000 redraws. 1 after a redraw, else the object's
// suspended bit; -1 with kErrBadMode or kErrBadRange.
int32_t change_g_obj(obj_rec* object, gbox_rec* box, const std::vector<StreamElement>& elements, bool with_data,
                     int32_t count, int32_t first, int32_t mode);

// Drops a box's elements with their payloads, its vector object, names and
// caches, as set_g_obj without data; the box is drawn anew when next shown.
void gbox_drop_picture(obj_rec* object);
// A copy of a pooled vector object becomes the box's own; -1 (box unchanged)
// when the data are no vector object.
int32_t gbox_take_vector_object(obj_rec* object, const void* data, long size);

// values: flags, colour, line style, origin x, origin y, step x, step y; the
// box is drawn anew. 0, or -1 for an object that is no graphic box.
int32_t set_obj_grid(obj_rec* object, const int32_t* values);

}  // namespace qe
