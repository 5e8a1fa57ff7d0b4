#include "server/vector/gbox/view_geometry.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <algorithm>

#include "server/vector/gbox/element_lists.h"
#include "server/vector/gbox/refresh_rects.h"

namespace qe {
namespace {

int32_t view_kind(const gbox_rec* box) { return box->stored[kGboxViewType] & 0xff; }
int32_t zoom_factor(const gbox_rec* box, int axis) { return box->stored[kGboxViewRect + 2 + axis]; }

// Truncated, plus one when a quarter more reaches the next whole number.
int32_t raster_extent(double v) {
  const double t = std::trunc(v);
  return static_cast<int32_t>(std::trunc(v + 0.25) > t ? t + 1 : t);
}

int32_t common_factors(int32_t& n, int32_t& d) {
  for (bool again = true; again;) {
    again = false;
    for (int32_t f = 2; f <= 9; ++f)
      while (n % f == 0 && d % f == 0) n /= f, d /= f, again = true;
  }
  return 0;
}

}  // namespace

bool gbox_pixel_zoom(const gbox_rec* box) {
  return box && view_kind(box) == kViewFixedPixelSize && (box->stored[kGboxViewType] & kViewPixelZoom) &&
         zoom_factor(box, 0) > 1 && zoom_factor(box, 1) > 1;
}

bool gbox_pixel_zoom_strict(const gbox_rec* box) {
  return gbox_pixel_zoom(box) && (box->stored[kGboxViewType] & kViewPixelZoomBoth);
}

void gbox_zoom_pairs(const gbox_rec* box, int32_t* xn, int32_t* xd, int32_t* yn, int32_t* yd) {
  int32_t z[4] = {1, 1, 1, 1};
  if (box && box->zoom_pairs[1] != 0 && box->zoom_pairs[3] != 0 && !gbox_pixel_zoom(box))
    for (int i = 0; i < 4; ++i) z[i] = box->zoom_pairs[i];
  *xn = z[0], *xd = z[1], *yn = z[2], *yd = z[3];
}

int32_t gbox_zoomed_extent(int64_t units, int32_t zoom) {
  if (units <= 0) return 0;
  const double v = zoom <= -1 ? double(units) / -double(zoom) : double(units) * std::max(zoom, 1);
  return v >= double(INT32_MAX) ? INT32_MAX : raster_extent(v);
}

void gbox_raster_size(const obj_rec* object, int32_t* width, int32_t* height) {
  gbox_raster_size_of(gbox_of_object(object), width, height);
}

void gbox_raster_size_of(const gbox_rec* box, int32_t* width, int32_t* height) {
  *width = *height = 0;
  if (!box) return;
  int32_t xn, xd, yn, yd;
  gbox_zoom_pairs(box, &xn, &xd, &yn, &yd);
  const int32_t* view = box->stored + kGboxViewRect;
  if (view_kind(box) == kViewFixedPixelSize) {
    // The view words hold the zoom factors: the raster is the whole picture at that zoom.
    const int32_t* whole = box->stored + kGboxWholeRect;
    *width = gbox_zoomed_extent(whole[2], zoom_factor(box, 0));
    *height = gbox_zoomed_extent(whole[3], zoom_factor(box, 1));
    return;
  }
  *width = raster_extent(double(view[2]) * xn / xd);
  *height = raster_extent(double(view[3]) * yn / yd);
}

int32_t gbox_scale_coord(const gbox_rec* box, int32_t value, int32_t mode) {
  if (!box) return value;
  const int axis = mode & 1;
  const bool backward = mode & 2;
  if (!backward && view_kind(box) == kViewFixedPixelSize && (box->stored[kGboxViewType] & kViewPixelZoom) &&
      zoom_factor(box, axis) > 1 &&
      !((box->stored[kGboxViewType] & kViewPixelZoomBoth) && zoom_factor(box, 0) >= 2 && zoom_factor(box, 1) >= 2))
    return value;
  int32_t z[4];
  gbox_zoom_pairs(box, &z[0], &z[1], &z[2], &z[3]);
  const double num = z[2 * axis], den = z[2 * axis + 1];
  const double v = backward ? value * den / num : value * num / den;
  if (!std::isfinite(v)) return value;
  return static_cast<int32_t>(std::clamp(std::trunc(v), double(INT32_MIN), double(INT32_MAX)));
}

int32_t gbox_scroll_pos(gbox_entry_state* s, int32_t direction, int32_t path_points) {
  if (!s) return 0;
  if (direction == 0) {
    if (s->last == s->first) s->first = s->pos_min, s->last = s->pos_max;
    const int64_t p = int64_t(s->pos_max) - s->pos_min, v = int64_t(s->last) - s->first;
    const int32_t old = s->pos;
    s->pos = p && v ? int32_t(s->pos_min + p * (int64_t(s->value) - s->first) / v) : s->value;
    return s->pos != old;
  }
  const int64_t p = int64_t(s->pos_max) - s->pos_min, v = int64_t(s->last) - s->first;
  if (p == 0 || v == 0) return 0;
  const int32_t old = s->value;
  if (path_points < 2 && v < 1) {
    s->value = s->pos > s->pos_min ? s->last : s->first;
  } else {
    int64_t value = ((p / v) / 2 - s->pos_min + s->pos) * v / p + s->first;
    if (value > s->last) value = s->last;
    if (value < s->first) value = s->first;
    s->value = int32_t(value);
  }
  return s->value != old;
}

int32_t reduce_ratio(int32_t* numerator, int32_t* denominator, int32_t limit) {
  int32_t n = *numerator, d = *denominator;
  if (n == d || d == 0) {
    *numerator = *denominator = 1;
    return 1;
  }
  if (n % d == 0) {
    *numerator = n / d, *denominator = 1;
    return 1;
  }
  const double ratio = double(n) / d;
  if (n > 0xffff || d > 0xffff || limit > 0xffff) {
    if (ratio > 0 && ratio < 0.001) n = 1, d = int32_t(std::min(1.0 / ratio, double(INT32_MAX)));
    if (int64_t(limit) * n > INT32_MAX) return 1;  // refused: terms unchanged
  }
  common_factors(n, d);
  const int32_t floor_d = ratio > 1000 ? 1 : ratio > 100 ? 10 : 100;
  while (n > 4095 && d > floor_d) n /= 2, d /= 2;
  if (n == 0 || d == 0) return 1;
  // Back to the given ratio with the smaller term kept.
  if (d < n) {
    const int64_t v = int64_t(double(d) * *numerator / *denominator);
    n = v > 0 ? int32_t(std::min<int64_t>(v, INT32_MAX)) : 1;
    if (v <= 0) d = *denominator / std::max(*numerator, 1);
  } else {
    const int64_t v = int64_t(double(n) * *denominator / *numerator);
    if (v > 0) d = int32_t(std::min<int64_t>(v, INT32_MAX));
    else n = *numerator / *denominator, d = 1;
  }
  *numerator = n, *denominator = d;
  return 1;
}

int32_t wide_size(const char16_t* text) {
  if (!text) return 0;
  int32_t n = 0;
  while (text[n]) ++n;
  return 2 * n + 2;
}

int32_t current_point_of(const vector_element* elements, int32_t index, int32_t* x, int32_t* y) {
  if (!elements || index < 0) return -1;
  auto gives = [](uint8_t c) {
    return c <= 5 || c == 12 || c == 13 || c == 64 || c == 65 || c == 66 || c == 76 || c == 77;
  };
  int32_t at = elements[index].code == 0 || elements[index].code == 64 ? index : -1;
  for (int32_t i = index; at < 0 && i >= 0; --i)
    if (gives(elements[i].code)) at = i;
  if (at < 0) return -1;
  if (x) *x = elements[at].value1;
  if (y) *y = elements[at].value2;
  return at;
}

void swap_rects(int32_t* a, int32_t* b) {
  for (int i = 0; i < 4; ++i) std::swap(a[i], b[i]);
}

}  // namespace qe
