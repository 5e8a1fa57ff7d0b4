#include "server/render/changed_box.h"

#include <algorithm>

#include "server/render/display_rec.h"

namespace qe {

bool render_scroll_in_progress = false;
int32_t render_supersampling = 1;

void extend_bounding_box(display_rec* d, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (!d || !d->changed_box || render_scroll_in_progress) return;
  if (render_supersampling > 1) {
    const int32_t f = render_supersampling;
    x0 /= f, y0 /= f, x1 /= f, y1 /= f;
  }
  bounding_box& b = *d->changed_box;
  b.x0 = std::min({b.x0, x0, x1});
  b.x1 = std::max({b.x1, x0, x1});
  b.y0 = std::min({b.y0, y0, y1});
  b.y1 = std::max({b.y1, y0, y1});
}

}  // namespace qe
