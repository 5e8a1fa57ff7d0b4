// The run-time view state of graphic boxes that their records do not hold:
// scroll ranges and positions, the last view, the client's picture of a
// fixed-pixel-size view, linked coordinate texts and pending rectangles.
#pragma once
#include <cstdint>
#include <vector>

#include "server/objects/lookup.h"
#include "server/objects/object.h"

namespace qe {

struct GboxViewState {
  int32_t scroll_range[2] = {};  // vertical, horizontal, in pixels
  int32_t scroll_pos[2] = {};
  int32_t last_view[4] = {};
  int32_t client_whole[4] = {};  // the client's picture of a fixed-pixel-size view
  int32_t fixed_view[6] = {};    // x, y, visible w, h, zoom x, y as last computed
  int32_t coord_texts[5] = {-1, -1, -1, -1, -1};
  std::vector<QeRect> pending;   // drawn when the picture of a changed element arrives
  int32_t seen[9] = {};          // the box's view words when this was last written
};

// The state of a box; a record whose view words changed behind its back (a
// record moved or reused) starts afresh.
GboxViewState& gbox_view_state(const gbox_rec* box);
// Marks the state as matching the box's view words now.
void gbox_view_state_seen(const gbox_rec* box);
void gbox_forget_view_state(const gbox_rec* box);

}  // namespace qe
