#include "server/render/bitmap_edit_canvas.h"

#include <algorithm>
#include <cstdlib>

#include "server/core/memory.h"
#include "server/objects/object.h"
#include "server/objects/trees.h"
#include "server/render/display_rec.h"
#include "server/render/flood_fill.h"
#include "server/render/pictures/bitmap_files.h"
#include "server/render/pictures/bitmap_objects.h"
#include "server/render/pictures/object_images.h"
#include "server/vector/span.h"
#include "server/vector/surface.h"
#include "server/vector/surface_ellipse.h"
#include "server/vector/wide_lines.h"

namespace qe {
namespace {

constexpr int32_t kIconSide = 32;
constexpr uint32_t kModulePicture = 0x20;  // bitmap attr: the picture lives in a shared module
constexpr int32_t kPointBuffer = int32_t(0x80000000u);  // create_display: make the point buffer too

struct Box {
  int32_t x, y, w, h;
};
Box box_of(EditPoint a, EditPoint b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x) + 1, std::abs(b.y - a.y) + 1};
}

}  // namespace

EditCanvas::~EditCanvas() {
  mem_free(own_pixels_);
  if (!surface_) return;
  surface_free_bits(surface_);
  mem_free(surface_);
  // The point buffer is the server's one list; the surface made it anew.
  mem_free(pixel_list.entries);
  pixel_list = PixelList{};
}

bool EditCanvas::locate_bitmap(uint8_t** pixels, int64_t* stride, int64_t* size) const {
  if (!rec_ || !rec_->pixels) return false;
  BmpLayout lay{};
  if (!read_bmp_layout(rec_->pixels, rec_->pixel_size > 0 ? rec_->pixel_size : -1, &lay, false)) return false;
  if (pixels) *pixels = rec_->pixels + lay.pixel_offset;
  if (stride) *stride = lay.line_bytes;
  if (size) *size = lay.line_bytes * lay.rows;
  return true;
}

bool EditCanvas::open(obj_rec* o) {
  o_ = o;
  if (o->typ == QE_ICON || o->typ == QE_BICON) {
    icon_ = true;
    width_ = height_ = kIconSide;
    bits_ = 4;
    return get_obj_image(o) != nullptr;
  }
  // A module's picture belongs to its client; the pixel editor leaves it too.
  if (o->typ != QE_BITMAP || (o->attr & kModulePicture)) return false;
  rec_ = bitmap_object_record(o);
  if (!rec_ || !rec_->pixels) return false;
  BmpLayout lay{};
  if (!read_bmp_layout(rec_->pixels, rec_->pixel_size > 0 ? rec_->pixel_size : -1, &lay, false)) return false;
  bits_ = lay.info.bit_count;
  if (bits_ != 4 && bits_ != 8 && bits_ != 24 && bits_ != 32) return false;
  // The record's size, but never beyond the rows the picture has.
  width_ = std::min<int32_t>(rec_->width, lay.info.width);
  height_ = std::min<int32_t>(std::abs(int16_t(rec_->height)), int32_t(lay.rows));
  picture_ = rec_->pixels;
  return width_ > 0 && height_ > 0;
}

bool EditCanvas::make_surface() {
  const int32_t depth = direct() ? bits_ : 8;
  display_rec* d = create_display(width_, height_, kPointBuffer | depth);
  if (!d) return false;
  uint8_t* pixels = nullptr;
  int64_t stride = d->bytes_per_line, size = int64_t(d->bytes_per_line) * height_;
  if (direct()) {
    if (!locate_bitmap(&pixels, &stride, &size)) {
      mem_free(d);
      return false;
    }
  } else {
    own_pixels_ = static_cast<uint8_t*>(mem_alloc(long(size)));
    if (!own_pixels_) {
      mem_free(d);
      return false;
    }
    pixels = own_pixels_;
  }
  d->bytes_per_line = int32_t(stride);
  // Surface row y is stored row y, as the pixel editor counts rows.
  surface_set_depth(pixels, kRowsTopDown, d);
  d->pixels_size = int32_t(std::min<int64_t>(size, INT32_MAX));
  d->flags &= ~kOwnsPixels;
  if (!d->rows) {
    mem_free(d);
    return false;
  }
  surface_ = d;
  return true;
}

bool EditCanvas::unchanged() const {
  if (icon_) return get_obj_image(o_) != nullptr;
  return bitmap_object_record(o_) == rec_ && rec_->pixels == picture_;
}

EditPoint EditCanvas::clamp(EditPoint p) const {
  return {std::clamp(p.x, 0, width_ - 1), std::clamp(p.y, 0, height_ - 1)};
}

void EditCanvas::set_pen(int32_t stored, int32_t shown, int32_t width) {
  stored_ = stored, shown_ = shown;
  pen_ = std::max(width, 1);
}

// The list's points inside the canvas as records for the pixel editor; a
// point that repeats one of the two before it is left out.
void EditCanvas::take_list_points() {
  for (int32_t i = 0; pixel_list.entries && i < pixel_list.count; ++i) {
    const pixel_entry& e = pixel_list.entries[i];
    if (e.x < 0 || e.y < 0 || e.x >= width_ || e.y >= height_) continue;
    const size_t n = points_.size();
    bool repeat = false;
    for (size_t k = n > 2 ? n - 2 : 0; k < n; ++k) repeat = repeat || (points_[k].x == e.x && points_[k].y == e.y);
    if (repeat) continue;
    // The list marks colour 255 as the transparent 15 (mark 1), else 255.
    const uint32_t colour = e.mark == 1 ? uint32_t(e.colour) : uint32_t(shown_);
    points_.push_back({e.x, e.y, colour, e.mark, 255, 0, 0});
  }
  pixel_list.count = 0;
}

void EditCanvas::collect_pencil(EditPoint last, EditPoint p, bool jumped) {
  display_rec* d = surface_;
  points_.clear();
  pixel_list.count = 0;
  d->draw_mode = kModePixelList;
  set_display_callbacks(d);
  d->color = stored_;
  d->line_width = pen_;
  if (jumped) (void)surface_wide_line(d, last.x, last.y, p.x, p.y);
  if (pen_ < 2) d->op_pixel(d, p.x, p.y, uint32_t(stored_));
  else (void)surface_fill_rect(d, p.x - pen_ / 2, p.y - pen_ / 2, pen_, pen_, uint32_t(stored_));
  take_list_points();
}

void EditCanvas::collect_shape(int32_t tool, EditPoint a, EditPoint b) {
  display_rec* d = surface_;
  points_.clear();
  pixel_list.count = 0;
  d->draw_mode = kModePixelList;
  set_display_callbacks(d);
  d->color = stored_;
  d->line_width = pen_;
  const Box r = box_of(a, b);
  switch (tool) {
    case kToolLine:
      (void)surface_wide_line(d, a.x, a.y, b.x, b.y);
      if (pen_ == 1) d->op_pixel(d, b.x, b.y, uint32_t(stored_));
      break;
    case kToolRect:
    case kToolFilledRect:
      surface_rect(d, r.x, r.y, r.w, r.h);
      break;
    case kToolEllipse:
    case kToolFilledEllipse: {
      const int32_t first = pixel_list.count;
      (void)surface_ellipse(d, r.x, r.y, r.w, r.h, 0, 0, -1, -1);
      // The outline ends where it began.
      if (pixel_list.entries && pixel_list.count > first) {
        const pixel_entry start = pixel_list.entries[first];
        d->op_pixel(d, start.x, start.y, uint32_t(stored_));
      }
      break;
    }
    default:
      break;
  }
  take_list_points();
}

void EditCanvas::collect_filled_rect(EditPoint a, EditPoint b) {
  points_.clear();
  const Box r = box_of(a, b);
  for (int32_t y = r.y; y < r.y + r.h; ++y)
    for (int32_t x = r.x; x < r.x + r.w; ++x) points_.push_back({x, y, uint32_t(shown_), 255, 255, 0, 0});
}

void EditCanvas::collect_filled_ellipse_mask(EditPoint a, EditPoint b) {
  points_.clear();
  display_rec* mask = create_display(width_, height_, 8);
  if (!mask) return;
  auto* bytes = static_cast<uint8_t*>(mem_alloc(long(mask->bytes_per_line) * height_));
  if (bytes) {
    surface_set_depth(bytes, kRowsTopDown, mask);
    const Box r = box_of(a, b);
    (void)surface_ellipse(mask, r.x, r.y, r.w, r.h, 0, 0, 1, -1);
    for (int32_t y = 0; mask->rows && y < height_; ++y)
      for (int32_t x = 0; x < width_; ++x)
        if (bytes[mask->rows[y] + x]) points_.push_back({x, y, uint32_t(shown_), 255, 255, 0, 0});
    surface_free_bits(mask);
  }
  mem_free(bytes);
  mem_free(mask);
}

void EditCanvas::apply_preview(obj_rec* o) {
  preview_ = points_;
  if (!preview_.empty()) (void)edit_bitmap_pixels(o, preview_.data(), int32_t(preview_.size()), 0x201);
}

void EditCanvas::take_back_preview(obj_rec* o) {
  if (preview_.empty()) return;
  std::reverse(preview_.begin(), preview_.end());
  (void)edit_bitmap_pixels(o, preview_.data(), int32_t(preview_.size()), 0x101);
  preview_.clear();
}

void EditCanvas::write_points() {
  if (!direct()) return;
  display_rec* d = surface_;
  d->draw_mode = kModeCopy;
  set_display_callbacks(d);
  const pixel_op put = select_pixel_writer(d);
  for (const PixelRecord& p : points_) put(d, p.x, p.y, uint32_t(stored_));
}

void EditCanvas::fill_rect(EditPoint a, EditPoint b) {
  surface_->draw_mode = kModeCopy;
  set_display_callbacks(surface_);
  const Box r = box_of(a, b);
  (void)surface_fill_rect(surface_, r.x, r.y, r.w, r.h, uint32_t(stored_));
}

void EditCanvas::fill_ellipse(EditPoint a, EditPoint b) {
  surface_->draw_mode = kModeCopy;
  set_display_callbacks(surface_);
  const Box r = box_of(a, b);
  (void)surface_ellipse(surface_, r.x, r.y, r.w, r.h, 0, 0, stored_, -1);
}

void EditCanvas::flood(EditPoint p) {
  if (bits_ != 8 && bits_ != 24) return;
  flood_fill(surface_, p.x, p.y, stored_);
}

}  // namespace qe
