#include "server/vector/gbox/background_picture.h"

#include "server/objects/lookup.h"
#include "server/render/draw_state.h"
#include "server/render/pictures/bitmap_draw.h"
#include "server/render/visible_pieces.h"
#include "server/vector/image_put.h"
#include "server/vector/gbox/screen_copy.h"
#include "server/vector/gbox/view_geometry.h"

namespace qe {
namespace {

// A zoom pair as the picture drawer's factor: n magnifies, -n reduces; a
// ratio that is no whole multiple keeps the picture's size.
int32_t whole_factor(int32_t num, int32_t den) {
  if (num < 1 || den < 1) return 1;
  if (num % den == 0) return num / den;
  if (den % num == 0) return -(den / num);
  return 1;
}

QeRect intersection_or_empty(const QeRect& a, const QeRect& b) {
  QeRect c{};
  return intersect_rects(a, b, &c) ? c : QeRect{a.x, a.y, 0, 0};
}

int32_t scaled(int32_t extent, int32_t factor) { return factor >= 1 ? extent * factor : extent / -factor; }

}  // namespace

bool draw_gbox_background(display_rec* d, gbox_rec* box, int32_t colour, int32_t x, int32_t y) {
  image_rec* picture = box ? box->picture : nullptr;
  if (!d || !d->pixels || !picture || !picture->pixels || picture->width < 1 || picture->height < 1) return false;
  int32_t xn = 1, xd = 1, yn = 1, yd = 1;
  gbox_zoom_pairs(box, &xn, &xd, &yn, &yd);
  const int32_t zx = whole_factor(xn, xd), zy = whole_factor(yn, yd);
  QeRect at{x, y, scaled(picture->width, zx), scaled(picture->height, zy)};
  gbox_align_picture(box->stored[kGboxViewType], {0, 0, d->width, d->height}, &at);
  // The picture drawer puts its rows on the vector target from origin 0,
  // kept inside the surface's clip by the clip limit.
  display_rec* target = vector_target;
  DrawingState& s = drawing_state();
  const DrawingState kept = s;
  const bool clip_mode = image_clip_flags.clip_mode;
  vector_target = d;
  set_draw_origin(0, 0);
  if (d->clip_on) {
    const QeRect limit{d->clip_x0, d->clip_y0, d->clip_x1 - d->clip_x0 + 1, d->clip_y1 - d->clip_y0 + 1};
    s.clip_limit = s.clip_limit_on ? intersection_or_empty(s.clip_limit, limit) : limit;
    s.clip_limit_on = 1;
    image_clip_flags.clip_mode = true;
  }
  const int32_t drawn = DrawBitmap(nullptr, at.x, at.y, nullptr, 1, zx, zy, picture, colour);
  image_clip_flags.clip_mode = clip_mode;
  s.clip_limit = kept.clip_limit, s.clip_limit_on = kept.clip_limit_on;
  set_draw_origin(kept.origin_x, kept.origin_y);
  vector_target = target;
  return drawn == 0;
}

}  // namespace qe
