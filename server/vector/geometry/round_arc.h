// Round arcs of the stroker's joins and ends, walked on the circle table.
#pragma once
#include <cstdint>

#include "server/vector/arc_path.h"

namespace qe {

// Index of the table entry whose direction is nearest that of (|dx|, dy).
int32_t circle_index_for_angle(const ellipse_entry* table, int32_t count, int32_t dx, int32_t dy);

// Points of the circle of `radius` around `centre` from the direction of `from` to that of
// `to` (turn -1 one way, otherwise the other); the end direction's own point is left out.
// `check` turns nearly equal directions into a half circle; exact ends put `from` and `to`
// at the ends. `out` holds round_arc_room(radius) points. Returns the count.
int32_t round_arc(path_point* out, const GeoPoint& centre, int check, int32_t radius, const GeoPoint* from,
                  const GeoPoint* to, int turn, int exact_ends);
// Room round_arc may use for a radius.
int64_t round_arc_room(int32_t radius);

}  // namespace qe
