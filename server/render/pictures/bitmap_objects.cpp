#include "server/render/pictures/bitmap_objects.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// The object model first: its pool kinds are names the image header would take.
#include "server/objects/object.h"
#include "library/core/modules.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/core/server_proto.h"
#include "server/forms/draw_env.h"
#include "server/forms/style_box.h"
#include "server/forms/theme_styles.h"
#include "server/objects/lookup.h"
#include "server/objects/object_fonts.h"
#include "server/objects/trees.h"
#include "server/objects/window_areas.h"
#include "server/render/draw2d.h"
#include "server/render/draw_background.h"
#include "server/render/object_colors.h"
#include "server/render/pictures/bitmap_draw.h"
#include "server/render/redraw_state.h"
#include "server/render/pictures/bitmap_files.h"
#include "server/render/pictures/object_images.h"
#include "server/render/pictures/stretch_image.h"
#include "server/render/server_palette.h"
#include "server/render/visible_pieces.h"

namespace qe {
namespace {

constexpr int kFlagDrawProtocol = 214;
constexpr uint32_t kAttrMapNoFree = 0x4, kAttrFitToArea = 0x80, kAttrEditable = 0x400, kAttrFixed = 0x800;
constexpr uint32_t kAttrWindowBelow = 0x1000, kAttrResize = 0x2000, kAttrResizeProp = 0x10;
constexpr uint32_t kAttrGridRaised = 0x800000, kAttrGridPlain = 0x400000;
constexpr int16_t kBarBits = 0xfc0, kBarsShown = 0x900;
constexpr int32_t kNoBackground = 254, kFillColour = 255;
constexpr int32_t kTransparentFill = 253;
constexpr uint8_t kExtSeeThrough = 0x20;  // ext_data[5]: the task draws the object's inside
constexpr int32_t kSmallestGrid = 5;  // narrower grid lines draw the normal view

void protocol(const char* line) {
  if (test_state_flag(kFlagDrawProtocol)) write_protocol_line(line);
}

// The picture's size from its headers; false when they do not describe one.
bool picture_size(const uint8_t* picture, int32_t* w, int32_t* h) {
  BmpLayout l{};
  if (!picture || !read_bmp_layout(picture, -1, &l)) return false;
  *w = l.info.width, *h = std::abs(l.info.height);
  return *w > 0 && *h > 0;
}

int64_t picture_bytes(const uint8_t* picture) {
  BmpLayout l{};
  if (!picture || !read_bmp_layout(picture, -1, &l)) return 0;
  return l.pixel_offset + l.line_bytes * l.rows;
}

// The palette index of the object's window, for an empty picture.
uint8_t window_colour(obj_rec* o) {
  const int32_t c = object_color(tree_head(o));
  return uint8_t(c >= 0 && c < 256 ? c : drawing_state().background_colour);
}

void drop_fitted_copy(image_rec* r) {
  if (r->fit_bmp && r->fit_bmp != r->pixels) {
    image_rec copy{};
    copy.pixels = r->fit_bmp;
    free_image_data(&copy);
  }
  r->fit_bmp = nullptr;
  r->fit_width = r->fit_height = r->fit_src_width = r->fit_src_height = 0;
}

QeRect cut(const QeRect& a, const QeRect& b) {
  QeRect c{};
  if (!intersect_rects(a, b, &c)) c = {a.x, a.y, 0, 0};
  return c;
}

// The outer rectangle outside the inner one, in the background colour.
void fill_ring(obj_rec* o, const QeRect& outer, const QeRect& inner, int32_t colour) {
  if (colour == kNoBackground || outer.w <= 0 || outer.h <= 0) return;
  const QeRect in = cut(inner, outer);
  if (in.w <= 0 || in.h <= 0) fill_area_rec(outer, colour);
  else fill_frame_ring(o, outer.x, outer.y, outer.w, outer.h, in.x, in.y, in.w, in.h, colour);
}

// What one drawing of the object works with.
struct Drawing {
  obj_rec* o;
  image_rec* r;
  uint8_t* picture;
  const char* shared;
  int32_t colour;
  int32_t mode;
  int8_t zx, zy;
  area_rec areas;
  QeRect box;  // the object's rectangle on the screen
  int32_t origin_x, origin_y;  // the window's drawing origin
};

// Keeps the fill colour at -1 for the editing view without a raised grid.
struct FillForGrid {
  int32_t saved = drawing_state().fill_color;
  explicit FillForGrid(const image_rec& r) {
    if (r.grid_mode == 2) drawing_state().fill_color = -1;
  }
  ~FillForGrid() { drawing_state().fill_color = saved; }
};

// Drawing cut to an area (and the clip in force) for the lifetime of the guard.
class ClipToArea {
 public:
  explicit ClipToArea(const QeRect& r)
      : clip_(clip_rect()), area_(object_area()), on_(clip_on()), area_on_(object_area_on()) {
    inside_ = on_ ? cut(r, clip_) : r;
    set_clip(&inside_);
    object_area() = inside_, object_area_on() = 1;
  }
  ~ClipToArea() {
    object_area() = area_, object_area_on() = area_on_;
    clip_rect() = clip_, clip_on() = on_;
    reselect_clip();
  }
  bool empty() const { return inside_.w <= 0 || inside_.h <= 0; }
  ClipToArea(const ClipToArea&) = delete;
  ClipToArea& operator=(const ClipToArea&) = delete;

 private:
  QeRect clip_, area_, inside_{};
  int32_t on_, area_on_;
};

int32_t draw_mode(const Drawing& d) { return d.mode | ((d.o->attr & kAttrMapNoFree) ? int32_t(0x80000000u) : 0); }

// The picture in a work area with scroll bars, scrolled to the record's positions.
void draw_scrolled(Drawing& d) {
  const QeRect work = d.areas.rect[kAreaClient];
  int32_t w = 0, h = 0;
  bitmap_display_size(d.o, *d.r, &w, &h);
  int32_t ox = 0, oy = 0;
  (void)image_object_size(d.o, &ox, &oy, nullptr, nullptr);
  const int32_t x = w > work.w ? work.x - d.r->scroll_x : d.box.x + ox;
  const int32_t y = h > work.h ? work.y + work.h - h + d.r->scroll_y : d.box.y + oy;
  const ClipToArea clip(work);
  if (clip.empty()) return;
  if (d.picture) {
    const FillForGrid fill(*d.r);
    (void)DrawBitmap(d.o, x, y, d.picture, draw_mode(d), d.zx, d.zy, d.r, d.colour);
  }
  fill_ring(d.o, work, d.picture ? QeRect{x, y, w, h} : QeRect{work.x, work.y, 0, 0}, d.colour);
}

// A heap copy of a shared module's picture: mapping colours on a palette
// display rewrites the picture, and the module belongs to its client.
uint8_t* private_copy(const uint8_t* picture) {
  const int64_t n = picture_bytes(picture);
  if (n <= 0) return nullptr;
  auto* copy = static_cast<uint8_t*>(mem_alloc(long(n)));
  if (copy) std::memcpy(copy, picture, size_t(n));
  return copy;
}

// The picture at the object's zooms, or a copy of exactly its size.
void draw_at_zooms(Drawing& d, int32_t x, int32_t y) {
  image_rec* r = d.r;
  uint8_t* drawn = d.picture;
  if (r->fit_bmp && r->fit_width == r->width && r->fit_height == r->height) {
    drawn = r->fit_bmp;
  } else if (d.shared && server_palette().depth <= 8 && !r->fit_bmp) {
    if ((r->fit_bmp = private_copy(d.picture))) {
      r->fit_width = r->fit_src_width = r->width;
      r->fit_height = r->fit_src_height = r->height;
      drawn = r->fit_bmp;
    }
  }
  const KeepFlag smooth(kFlagSmoothScaling, (d.zx < 2 && d.zy < 2) || test_state_flag(kFlagSmoothScaling));
  (void)DrawBitmap(d.o, x, y, drawn, draw_mode(d), d.zx, d.zy, r, d.colour);
  if (r->fit_bmp && r->fit_bmp != drawn) drop_fitted_copy(r);
}

// The picture scaled to w x h once; the copy stays with the record while the
// box keeps its size.
void draw_fitted(Drawing& d, int32_t x, int32_t y, int32_t w, int32_t h) {
  image_rec* r = d.r;
  if (r->fit_bmp && (r->fit_width != w || r->fit_height != h || r->fit_src_width != r->width ||
                     r->fit_src_height != r->height))
    drop_fitted_copy(r);
  if (!r->fit_bmp) {
    const KeepFlag smooth(kFlagSmoothScaling, true);
    long size = 0;
    if (!(r->fit_bmp = stretch_bitmap(d.picture, w, h, &size))) return;
    r->fit_width = w, r->fit_height = h;
    r->fit_src_width = r->width, r->fit_src_height = r->height;
  }
  (void)DrawBitmap(nullptr, x, y, r->fit_bmp, draw_mode(d) & int32_t(0x80000001u), 1, 1, nullptr, d.colour);
}

// The picture in the object's box without scroll bars: at its zooms or fitted.
void draw_unscrolled(Drawing& d, obj_rec* window) {
  obj_rec* o = d.o;
  const QeRect work = d.areas.rect[kAreaClient];
  if (o->ext_data[5] & kExtSeeThrough) {
    const int32_t before = set_draw_alpha(kTransparentFill);
    fill_area_rec(d.box, 0);
    (void)set_draw_alpha(before);
    return;
  }
  if (!d.picture) {
    if (d.colour != kNoBackground) fill_area_rec(d.box, d.colour);
    return;
  }
  if ((o->attr & kAttrWindowBelow) || o->color == kNoBackground) {
    // The background finds the object through the window's origin.
    set_draw_origin(d.origin_x, d.origin_y);
    (void)DrawBackground(o, kBackgroundArea);
    set_draw_origin(0, 0);
  }
  int32_t ox = 0, oy = 0, w = 0, h = 0;
  (void)image_object_size(o, &ox, &oy, &w, &h);
  const int32_t x = d.box.x + ox, y = d.box.y + oy;
  const image_rec& r = *d.r;
  const bool may_fit = o->attr & (kAttrFitToArea | kAttrFixed);
  const bool as_is = o->width == r.width && o->height == r.height &&
                     (!(o->attr & kAttrResize) || (w == r.width && h == r.height));
  const bool zoomed_window = obj_zoom_active(window, o) && std::abs(d.zx) <= 1 && std::abs(d.zy) <= 1;
  // A picture larger than the box stays inside it.
  const ClipToArea clip(work);
  if (clip.empty()) return;
  if (may_fit && !as_is && ((o->attr & (kAttrResize | kAttrResizeProp)) || zoomed_window))
    draw_fitted(d, x, y, w, h);
  else
    draw_at_zooms(d, x, y);
  fill_ring(o, work, {x, y, w, h}, d.colour);
}

// The grid colour, zooms and line widths of an editable picture; the mode
// DrawBitmap draws it in.
int32_t grid_setup(obj_rec* o, image_rec* r, bool editable) {
  if (!editable) {
    r->grid_x = r->grid_y = r->grid_mode = 0;
    return 1;
  }
  grid_color = uint8_t(uint32_t(o->v_pos) >> 8);
  r->grid_mode = (o->attr & kAttrGridRaised) ? 1 : (o->attr & kAttrGridPlain) ? 2 : 0;
  r->grid_x = o->hotkey, r->grid_y = o->font_fcolor;
  return r->grid_x < kSmallestGrid || r->grid_y < kSmallestGrid ? 1 : 2;
}

// The picture the object shows: the lookup's, else the one the record holds;
// with both zooms above 1 and none, an empty one in the window's colour.
uint8_t* object_picture(Drawing& d) {
  uint8_t* p = static_cast<uint8_t*>(get_object_bitmap(d.o, &d.shared));
  if (!p) p = d.r->pixels;
  if (!p && d.zx > 1 && d.zy > 1 && (p = create_empty_bitmap(window_colour(d.o)))) {
    d.r->pixels = p;
    d.r->pixel_size = kEmptyBitmapSize;
  }
  int32_t w = 0, h = 0;
  if (picture_size(p, &w, &h)) d.r->width = uint16_t(w), d.r->height = uint16_t(h);
  return p;
}

// A frame line along the right and top edges of an editable picture.
void draw_edit_edges(const Drawing& d) {
  int32_t ox = 0, oy = 0, w = 0, h = 0;
  (void)image_object_size(d.o, &ox, &oy, &w, &h);
  const int32_t colour = uint8_t(uint32_t(d.o->v_pos) >> 8);
  const int32_t x = d.box.x + ox, y = d.box.y + oy;
  fill_area(x + w, y, 1, h + 1, colour);
  fill_area(x, y + h, w, 1, colour);
}

}  // namespace

int32_t draw_bitmap_obj(obj_rec* o, bool* boxed) {
  DrawingState& ds = drawing_state();
  const int32_t fill_at_entry = ds.fill_color;
  if (boxed) *boxed = false;
  image_rec* r = bitmap_object_record(o);
  if (!r) return fill_at_entry;
  protocol("\fdraw_bitmap_obj()");
  draw_env* env = alloc_env();
  Drawing d{o, r, nullptr, nullptr, 0, 1, bitmap_zoom_x(o), bitmap_zoom_y(o), {}, {}, ds.origin_x, ds.origin_y};
  r->zoom_x = d.zx, r->zoom_y = d.zy;
  d.picture = object_picture(d);
  (void)object_shade_colors(o);
  d.colour = o->color == kFillColour ? ds.fill_color : o->color;
  const bool editable = (o->attr & kAttrEditable) && d.picture;
  d.mode = grid_setup(o, r, editable);
  // Object coordinates from here on are the screen's.
  const int32_t ox = d.origin_x, oy = d.origin_y;
  d.box = {o->x + ox, o->y + oy, o->width, o->height};
  obj_rec* window = tree_head(o);
  if ((o->elements & kBarBits) || !(o->attr & kAttrFixed)) {
    (void)bitmap_object_view(o, &d.areas);
    // The bars show the positions the picture will be drawn at.
    int32_t w = 0, h = 0;
    bitmap_display_size(o, *r, &w, &h);
    clamp_bitmap_scroll(*r, w, h, d.areas.rect[kAreaClient]);
    draw_style_box(o, o->handle, nullptr, 0, o->attr, d.colour, object_style_index(o), &d.areas, r->scroll_y,
                   r->scroll_y_range, r->scroll_x, r->scroll_x_range, 0);
    if (boxed) *boxed = true;
  } else if (calc_obj_work_area(o, &d.areas, ox, oy) != 0) {
    for (int k : {kAreaObject, kAreaInner, kAreaClient}) d.areas.rect[k] = d.box;
  }
  set_draw_origin(0, 0);
  if (o->elements & kBarsShown) draw_scrolled(d);
  else draw_unscrolled(d, window);
  if (d.shared) {
    (void)qe_shared_memory_close(d.shared);
    if (r->pixels == d.picture) r->pixels = nullptr;
    r->flags &= uint16_t(~kImageSharedModule);
  }
  if (o->handle & kHandleReportsView) post_bitmap_view_event(o, &d.areas);
  grid_color = -1;
  if (editable && d.zx > 0 && d.zy > 0 && !r->grid_x && !r->grid_y) draw_edit_edges(d);
  free_env(env);
  ds.fill_color = fill_at_entry;
  protocol("\x9d" "draw_bitmap_obj() done");
  return fill_at_entry;
}

}  // namespace qe
