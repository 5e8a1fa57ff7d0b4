#include "server/vector/gbox/screen_copy.h"

#include <algorithm>
#include <vector>

#include "server/core/window_stack.h"
#include "server/forms/style_box.h"
#include "server/forms/theme_styles.h"
#include "server/objects/lookup.h"
#include "server/objects/refresh_rects.h"
#include "server/objects/window_areas.h"
#include "server/render/draw2d.h"
#include "server/render/draw_state.h"
#include "server/render/visible_pieces.h"
#include "server/vector/gbox/raster_caches.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/view_geometry.h"
#include "server/vector/standin_raster.h"
#include "server/vector/surface.h"
#include "server/win32/put_pixels.h"

namespace qe {

inline constexpr int32_t kViewAlignRight = 0x400;

void gbox_align_picture(int32_t type, const QeRect& work, QeRect* picture) {
  if (!(type & 0xff00)) return;
  QeRect& p = *picture;
  if (!(type & 0x800) && p.w < work.w) {
    if (type & 0x400) p.x = work.x + work.w - p.w;
    else if (type & 0x100) p.x = work.x;
    else p.x = work.x + (work.w - p.w) / 2;
  }
  if (!(type & 0x8000) && p.h < work.h) {
    if (type & 0x1000) p.y = work.y + work.h - p.h;
    else if (type & 0x4000) p.y = work.y;
    else p.y = work.y + (work.h - p.h) / 2;
  }
}

bool gbox_screen_of(obj_rec* object, gbox_screen* s) {
  if (!object || !find_window_of_obj(object)) return false;
  const DrawingState& ds = drawing_state();
  if (calc_obj_work_area(object, &s->areas, ds.origin_x, ds.origin_y) < 0) return false;
  QeRect& client = s->areas.rect[kAreaClient];
  client.w = std::max(client.w, 0), client.h = std::max(client.h, 0);
  const bool zoomed = gbox_visible_area(object, s->areas, &s->picture);
  const gbox_rec* box = gbox_of_object(object);
  if (box && zoomed) {
    // The visible area counts picture pixels; on the screen each takes the zoom factors.
    s->zoom_x = std::max(box->stored[kGboxViewRect + 2], 1), s->zoom_y = std::max(box->stored[kGboxViewRect + 3], 1);
    QeRect& p = s->picture;
    const int64_t full_w = int64_t(p.w) * s->zoom_x;
    p.w = int32_t(std::min<int64_t>(full_w, client.w));
    // A right-aligned view ends at the work area's right edge, its first columns cut when wider.
    if ((box->stored[kGboxViewType] & kViewAlignRight) && !(box->stored[kGboxViewType] & kViewPixelZoomBoth)) {
      p.x = client.x + client.w - p.w;
      s->skip_x = int32_t(full_w - p.w);
    }
    p.h = int32_t(std::min<int64_t>(int64_t(p.h) * s->zoom_y, client.h));
    p.y = (box->stored[kGboxViewType] & kViewAlignBottom) ? client.y + client.h - p.h : client.y;
  } else if (box) {
    gbox_align_picture(box->stored[kGboxViewType], client, &s->picture);
  }
  return client.w > 0 && client.h > 0 && s->picture.w > 0 && s->picture.h > 0;
}

void gbox_draw_frame(obj_rec* object, gbox_screen& s, int32_t colour, int32_t part) {
  draw_style_box(object, object->handle, nullptr, 0, object->attr, kOwnColour, object_style_index(object), &s.areas,
                 0, 0, 0, 0, part);
  if (s.transparent) return;
  const QeRect& w = s.areas.rect[kAreaClient];
  const QeRect& p = s.picture;
  fill_frame_ring(object, w.x, w.y, w.w, w.h, p.x, p.y, p.w, p.h, colour);
}

namespace {

// The raster magnified by whole factors into w x h pixels, rows top down.
std::vector<uint8_t> magnified(const gbox_rec* box, int32_t bytes, int32_t line, int32_t zx, int32_t zy, int32_t skip,
                               int32_t w, int32_t h, int32_t* out_line) {
  *out_line = (w * bytes + 3) & ~3;
  std::vector<uint8_t> out(size_t(*out_line) * size_t(h));
  const auto* in = static_cast<const uint8_t*>(box->raster_cache);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = in + int64_t(std::min(y / zy, box->raster_height - 1)) * line;
    uint8_t* to = out.data() + size_t(y) * size_t(*out_line);
    for (int32_t x = 0; x < w; ++x)
      std::copy_n(row + int64_t(std::min((x + skip) / zx, box->raster_width - 1)) * bytes, bytes, to + int64_t(x) * bytes);
  }
  return out;
}

}  // namespace

namespace {

// The visible pieces of `at`, cut to the rectangles a refresh redraws.
std::vector<QeRect> pieces_of(const QeRect& at) {
  std::vector<QeRect> pieces;
  if (vector_target) {
    pieces.push_back(at);
    return pieces;
  }
  const int32_t n = visible_rects_rec(at);
  for (int32_t k = 0; visible_pieces && k < n; ++k) {
    QeRect q{};
    if (intersect_rects(visible_pieces[k], at, &q) && q.w > 0 && q.h > 0) pieces.push_back(q);
  }
  // A refresh of some rectangles copies only those.
  const RefreshState& refresh = refresh_state();
  if (!refresh.restricted) return pieces;
  const DrawingState& ds = drawing_state();
  std::vector<QeRect> cut;
  for (const QeRect& q : pieces)
    for (const QeRect& r : refresh.rects) {
      QeRect c{};
      if (intersect_rects({r.x + ds.origin_x, r.y + ds.origin_y, r.w, r.h}, q, &c) && c.w > 0 && c.h > 0)
        cut.push_back(c);
    }
  return cut;
}

// The raster over the box's snapshot: each raster pixel covers the snapshot's
// by its alpha. Null when the snapshot is not the raster's size.
std::vector<uint8_t> over_snapshot(const gbox_rec* box) {
  const size_t size = size_t(box->raster_width) * 4 * size_t(box->raster_height);
  if (!box->accel_snapshot || box->accel_size < 0 || size_t(box->accel_size) < size) return {};
  const auto* top = static_cast<const uint8_t*>(box->raster_cache);
  const auto* under = static_cast<const uint8_t*>(box->accel_snapshot);
  std::vector<uint8_t> out(size);
  const int ai = pixel_order.alpha;
  for (size_t k = 0; k < size; k += 4) {
    const uint32_t a = top[k + ai], rest = 255 - a;
    for (int c = 0; c < 4; ++c)
      if (c != ai) out[k + c] = uint8_t((top[k + c] * a + under[k + c] * rest + 127) / 255);
    out[k + ai] = uint8_t(a + (under[k + ai] * rest + 127) / 255);
  }
  return out;
}

}  // namespace

void gbox_show_raster(const gbox_rec* box, const gbox_screen& s) {
  if (!box || !box->raster_cache) return;
  if (box->zoomed_raster) {
    // Magnified by the marked pass already: copied as it is.
    const QeRect& client = s.areas.rect[kAreaClient];
    const int32_t w = std::min(box->zoomed_width, client.w), h = std::min(box->zoomed_height, client.h);
    if (w < 1 || h < 1) return;
    const int32_t line = (box->zoomed_width * (box->zoomed_depth / 8) + 3) & ~3;
    const QeRect at{client.x, client.y + client.h - h, w, h};
    const KeepDisplayClip keep;
    for (const QeRect& q : pieces_of(at)) {
      set_clip(&q);
      put_pixels(at.x, at.y, 0, 0, w, h, line, -box->zoomed_height, static_cast<const uint8_t*>(box->zoomed_raster),
                 box->zoomed_depth + (s.transparent ? 1 : 0), nullptr);
    }
    return;
  }
  const int32_t zx = std::max(s.zoom_x, 1), zy = std::max(s.zoom_y, 1);
  const int32_t w = int32_t(std::min<int64_t>(s.picture.w, int64_t(box->raster_width) * zx));
  const int32_t h = int32_t(std::min<int64_t>(s.picture.h, int64_t(box->raster_height) * zy));
  if (w < 1 || h < 1) return;
  int32_t line = ((box->raster_width * (s.depth / 8)) + 3) & ~3;
  // The cache's rows run top down: its first rows are the picture's top.
  const QeRect at{s.picture.x, s.picture.y + s.picture.h - h, w, h};
  const auto* pixels = static_cast<const uint8_t*>(box->raster_cache);
  std::vector<uint8_t> zoomed;
  int32_t rows = box->raster_height;
  if (zx > 1 || zy > 1) {
    zoomed = magnified(box, s.depth / 8, line, zx, zy, s.skip_x, w, h, &line);
    pixels = zoomed.data(), rows = h;
  }
  const int32_t bits = s.depth + (s.transparent ? 1 : 0);
  // What lies under the first named element comes from the snapshot.
  std::vector<uint8_t> composed;
  if (box->accel_snapshot && s.depth == 32 && zx == 1 && zy == 1) composed = over_snapshot(box);
  if (!composed.empty()) pixels = composed.data();
  const KeepDisplayClip keep;
  for (const QeRect& q : pieces_of(at)) {
    set_clip(&q);
    put_pixels(at.x, at.y, 0, 0, w, h, line, -rows, pixels, bits, nullptr);
  }
}

}  // namespace qe
