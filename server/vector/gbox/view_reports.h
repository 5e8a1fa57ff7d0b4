// What follows a new view of a graphic box: edges snapped to the picture,
// the coordinates shown in linked text objects and the client told (-95).
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;
struct gbox_rec;

// Values within one pixel's worth of picture units of the picture's edges snap to them.
void snap_to_picture(gbox_rec* box, const int32_t requested[4], int32_t kind);
// The view's edges in the linked text objects, the pointer's place in the fifth.
void show_view_coordinates(obj_rec* object, const gbox_rec* box);
// The picture point under the screen point (x, y) in the fifth linked text object.
void show_pointer_place(obj_rec* object, int32_t x, int32_t y);
// Event -95 to a client that asked for view changes (second flags 0x800).
void report_view_change(obj_rec* object, const gbox_rec* box, const int32_t before[4]);

}  // namespace qe
