// Bitmap objects: one picture of the bitmap table in its object's box, at the
// object's zooms, scrolled inside a work area with scroll bars, fitted to the
// box, or with a pixel grid; and the view the owning task is told about.
#pragma once
#include <cstdint>

#include "server/objects/area_rec.h"

namespace qe {

struct image_rec;
struct obj_rec;

inline constexpr int32_t kRefreshEvent = -24;
inline constexpr int kFlagNoViewEvents = 19;
// handle bit: the task draws into the object and is told what it shows.
inline constexpr uint32_t kHandleReportsView = 0x800;

// The image record of a bitmap object; null for none.
image_rec* bitmap_object_record(const obj_rec* o);
// The object's zooms (v_pos bytes 2 and 3: n magnifies, -n reduces).
int8_t bitmap_zoom_x(const obj_rec* o);
int8_t bitmap_zoom_y(const obj_rec* o);
// A length of picture pixels on the screen at a zoom, and back.
int32_t zoomed_length(int32_t n, int32_t zoom);
int32_t picture_length(int32_t n, int32_t zoom);
// The displayed size: the fixed size of `ext`, else the picture at the zooms.
void bitmap_display_size(const obj_rec* o, const image_rec& r, int32_t* w, int32_t* h);

// Scroll positions that never scroll a picture of w x h displayed pixels
// past its end in `work`, nor below 0.
void clamp_bitmap_scroll(image_rec& r, int32_t w, int32_t h, const QeRect& work);

// Draws a bitmap object; the drawing state's fill colour found at entry.
// `boxed` (may be null) tells whether the themed box was drawn.
int32_t draw_bitmap_obj(obj_rec* o, bool* boxed = nullptr);

// Decides the scroll bars (`elements`) and the scroll ranges of the object's
// work area in up to three passes; the work area with those bars goes to
// `areas` (may be null), computed at the drawing origin. The displayed width.
int32_t bitmap_object_view(obj_rec* o, area_rec* areas);

// Event -24 to the current task: the part of the picture the work area of
// `areas` shows (left, bottom, right, top), the object, its window and the
// work area's origin. Nothing under state flag 19.
void post_bitmap_view_event(obj_rec* o, const area_rec* areas);

// The scroll positions clamped to the picture's end and the view reported,
// after a scroll of an object whose task draws it.
void bitmap_zoom_origin(obj_rec* o);

}  // namespace qe
