#include "server/vector/figure_picture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "library/core/heap.h"
#include "server/core/memory.h"
#include "server/forms/draw_env.h"
#include "server/objects/lookup.h"
#include "server/render/changed_box.h"
#include "server/render/draw_state.h"
#include "server/render/piece_walk.h"
#include "server/render/pictures/bitmap_draw.h"
#include "server/render/pictures/bitmap_files.h"
#include "server/render/pictures/image_draw.h"
#include "server/render/pictures/stretch_image.h"
#include "server/render/visible_pieces.h"
#include "server/vector/image_put.h"
#include "server/vector/stroke/end_stamps.h"

namespace qe {

int64_t figure_picture_stretches = 0;

namespace {

// The headers of a picture checked against its block.
bool layout_of(const uint8_t* bmp, int64_t size, BmpLayout* l) {
  return bmp && size > 0 && read_bmp_layout(bmp, size, l, false) && l->info.width > 0 && l->rows > 0;
}

int32_t rows_of(const BmpLayout& l) { return l.info.height < 0 ? -l.info.height : l.info.height; }

// Our own stretched copies: the size their headers state.
bool own_size(const void* bmp, int32_t* w, int32_t* h) {
  BmpLayout l{};
  if (!bmp || !read_bmp_layout(static_cast<const uint8_t*>(bmp), _qe_block_room(bmp), &l, false)) return false;
  *w = l.info.width, *h = rows_of(l);
  return true;
}

uint8_t* stretched(const uint8_t* bmp, int32_t w, int32_t h) {
  long size = 0;
  uint8_t* out = stretch_bitmap(bmp, w, h, &size);
  if (out) ++figure_picture_stretches;
  return out;
}

// Columns [x0, x1) and rows [y0, y1) (counted from the top) of the picture as a BMP
// of their own; null without memory.
uint8_t* picture_part(const uint8_t* bmp, const BmpLayout& l, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  const int32_t depth = l.info.bit_count, rows = rows_of(l);
  const int32_t w = x1 - x0, h = y1 - y0;
  const int64_t line = row_bytes(w, depth);
  const int64_t size = l.pixel_offset + line * h;
  auto* out = static_cast<uint8_t*>(mem_alloc(long(size)));
  if (!out) return nullptr;
  std::memcpy(out, bmp, size_t(l.pixel_offset));
  const bool top_down = l.info.height < 0;
  const int64_t from = int64_t(x0) * depth / 8, take = std::min<int64_t>(line, l.line_bytes - from);
  for (int32_t r = 0; r < h; ++r) {
    const int32_t src_row = top_down ? y0 + r : rows - 1 - (y0 + r);
    const int32_t dst_row = top_down ? r : h - 1 - r;
    std::memcpy(out + l.pixel_offset + line * dst_row, bmp + l.pixel_offset + l.line_bytes * src_row + from,
                size_t(take));
  }
  qe_bitmap_fileheader fh = l.file;
  qe_bitmap_infoheader ih = l.info;
  fh.size = uint32_t(size);
  ih.width = w, ih.height = top_down ? -h : h;
  ih.image_size = uint32_t(line * h);
  qe_write_bitmap_structur(reinterpret_cast<intptr_t>(out), &fh, &ih);
  return out;
}

// Draws the picture with its top-left corner at (x, y) of the surface, inside the
// surface's clip, as the current shadow display.
void put_picture(display_rec* d, uint8_t* picture, int32_t depth, int32_t x, int32_t y, int32_t background) {
  const QeRect clip = d->clip_on ? QeRect{d->clip_x0, d->clip_y0, d->clip_x1 - d->clip_x0 + 1, d->clip_y1 - d->clip_y0 + 1}
                                 : QeRect{0, 0, d->width, d->height};
  DrawingState& s = drawing_state();
  const DrawingState kept = s;
  display_rec* const shadow = cur_shadow_display;
  display_rec* const target = vector_target;
  const bool clip_mode = image_clip_flags.clip_mode;
  const bool had_alpha = test_state_flag(kFlagPutWithAlpha) != 0;
  if (depth == 32) set_state_flag(kFlagPutWithAlpha);
  cur_shadow_display = d;
  vector_target = d;
  set_draw_origin(0, 0);
  s.clip = clip, s.clip_on = 1;
  s.clip_limit = clip, s.clip_limit_on = 1;
  image_clip_flags.clip_mode = true;
  {
    const PresetPieces pieces({clip});
    (void)DrawBitmap(nullptr, x, y, picture, 1, 1, 1, nullptr, background);
  }
  image_clip_flags.clip_mode = clip_mode;
  s.clip = kept.clip, s.clip_on = kept.clip_on;
  s.clip_limit = kept.clip_limit, s.clip_limit_on = kept.clip_limit_on;
  set_draw_origin(kept.origin_x, kept.origin_y);
  vector_target = target;
  cur_shadow_display = shadow;
  // Puts of fewer bits clear the flag: it comes back as it was either way.
  if (had_alpha) set_state_flag(kFlagPutWithAlpha);
  else clear_state_flag(kFlagPutWithAlpha);
}

}  // namespace

void free_stretched_picture(figure_style* s) {
  if (!s || !s->stretched_picture) return;
  mem_free(s->stretched_picture);
  s->stretched_picture = nullptr;
}

void draw_figure_picture(display_rec* d, const path_point* p, figure_style* s) {
  if (!d || !s || !p || !s->image) return;
  // 1. The box in whole pixels.
  const int32_t x0 = p[0].x >> 8, y0 = p[0].y >> 8, x2 = p[2].x >> 8, y2 = p[2].y >> 8;
  const int64_t bw = std::llabs(int64_t(x2) - x0) + 1, bh = std::llabs(int64_t(y2) - y0) + 1;
  const int32_t bx = std::min(x0, x2), by = std::min(y0, y2);
  if (bw > INT32_MAX / 2 || bh > INT32_MAX / 2) return;
  const QeRect box{bx, by, int32_t(bw), int32_t(bh)};
  if (d->changed_box) extend_bounding_box(d, box.x, box.y, box.x + box.w - 1, box.y + box.h - 1);
  // 2. Measuring only.
  if (test_state_flag(kFlagMeasureOnly)) return;
  // 3. The picture, checked against its block, or a copy of its size.
  const int64_t size = s->image_size > 0 ? s->image_size : _qe_block_room(s->image);
  BmpLayout l{};
  if (!layout_of(s->image, size, &l)) return;
  const int32_t pw = l.info.width, ph = rows_of(l), depth = l.info.bit_count;
  auto* const picture = const_cast<uint8_t*>(s->image);
  if (pw == box.w && ph == box.h) {
    put_picture(d, picture, depth, box.x, box.y, s->image_background);
    return;
  }
  int32_t cw = 0, ch = 0;
  if (own_size(s->stretched_picture, &cw, &ch) && cw == box.w && ch == box.h) {
    put_picture(d, static_cast<uint8_t*>(s->stretched_picture), depth, box.x, box.y, s->image_background);
    return;
  }
  free_stretched_picture(s);
  if (int64_t(box.w) * box.h <= d->pixels_size) {
    s->stretched_picture = stretched(picture, box.w, box.h);
    if (s->stretched_picture)
      put_picture(d, static_cast<uint8_t*>(s->stretched_picture), depth, box.x, box.y, s->image_background);
    return;
  }
  // Larger than the surface: only the part under the clip, neither copy kept.
  const QeRect clip = d->clip_on ? QeRect{d->clip_x0, d->clip_y0, d->clip_x1 - d->clip_x0 + 1, d->clip_y1 - d->clip_y0 + 1}
                                 : QeRect{0, 0, d->width, d->height};
  QeRect over{};
  if (!intersect_rects(box, clip, &over) || over.w < 1 || over.h < 1) return;
  int64_t sx0 = int64_t(over.x - box.x) * pw / box.w;
  int64_t sx1 = (int64_t(over.x - box.x + over.w) * pw + box.w - 1) / box.w;
  int64_t sy0 = int64_t(over.y - box.y) * ph / box.h;
  int64_t sy1 = (int64_t(over.y - box.y + over.h) * ph + box.h - 1) / box.h;
  if (depth < 8) {
    // Whole bytes of packed pixels.
    const int32_t per_byte = 8 / depth;
    sx0 -= sx0 % per_byte;
    sx1 += (per_byte - sx1 % per_byte) % per_byte;
  }
  sx1 = std::min<int64_t>(sx1, pw), sy1 = std::min<int64_t>(sy1, ph);
  if (sx1 <= sx0 || sy1 <= sy0) return;
  // Where those columns and rows lie in the box.
  const int64_t tx0 = box.x + sx0 * box.w / pw, tx1 = box.x + sx1 * box.w / pw;
  const int64_t ty0 = box.y + sy0 * box.h / ph, ty1 = box.y + sy1 * box.h / ph;
  if (tx1 <= tx0 || ty1 <= ty0) return;
  uint8_t* part = picture_part(picture, l, int32_t(sx0), int32_t(sx1), int32_t(sy0), int32_t(sy1));
  if (!part) return;
  uint8_t* scaled = stretched(part, int32_t(tx1 - tx0), int32_t(ty1 - ty0));
  if (scaled) put_picture(d, scaled, depth, int32_t(tx0), int32_t(ty0), s->image_background);
  mem_free(scaled);
  mem_free(part);
}

}  // namespace qe
