// Drawing one object again inside a list of changed rectangles, and the
// refresh list that restricts its drawing meanwhile.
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

// Keeps drawing to `rects` (window coordinates; `clip` their bounding box
// inside the object) while it lives.
class RestrictedRefresh {
 public:
  RestrictedRefresh(std::vector<QeRect> rects, const QeRect& clip);
  ~RestrictedRefresh();
  RestrictedRefresh(const RestrictedRefresh&) = delete;
  RestrictedRefresh& operator=(const RestrictedRefresh&) = delete;
};

// Redraws an object only inside the listed rectangles (x, y, w, h each, in
// the object's own coordinates); one 0 x 0 rectangle is its whole inner area.
void draw_refresh_rects(obj_rec* obj, const QeRect* rects, int32_t count);

}  // namespace qe
