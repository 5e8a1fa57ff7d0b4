// The refresh list that restricts an object's drawing while
// draw_refresh_rects runs (declared with the set handlers).
#pragma once
#include <vector>

#include "server/objects/lookup.h"

namespace qe {

struct RefreshState {
  std::vector<QeRect> rects;  // window coordinates
  QeRect clip{};              // their bounding box inside the object's inner area
  bool restricted = false;    // drawing keeps to the list
};
const RefreshState& refresh_state();

}  // namespace qe
