#include "server/render/pixel_readout.h"

#include <cstdio>
#include <string>

#include "server/core/request_loop.h"
#include "server/core/window_stack.h"
#include "server/objects/area_rec.h"
#include "server/objects/image_setters.h"
#include "server/objects/object.h"
#include "server/objects/text_setters.h"
#include "server/objects/trees.h"
#include "server/render/pictures/bitmap_objects.h"
#include "server/render/pictures/object_images.h"

namespace qe {
namespace {

constexpr int32_t kIconSide = 32;
constexpr uint32_t kShowColour = 0x80;
constexpr uint32_t kTransparentIndex = 15;
constexpr uint32_t kModulePicture = 0x20;  // bitmap attr: the picture lives in a shared module

// The picture's size; false without a picture.
bool picture_size(obj_rec* o, int32_t* w, int32_t* h) {
  if (o->typ == QE_ICON || o->typ == QE_BICON) {
    *w = *h = kIconSide;
    return get_obj_image(o) != nullptr;
  }
  if (o->typ != QE_BITMAP) return false;
  const image_rec* r = bitmap_object_record(o);
  if (!r || (!r->pixels && !(o->attr & kModulePicture))) return false;
  *w = r->width, *h = r->height;
  return *w > 0 && *h > 0;
}

std::string readout_text(obj_rec* o, int32_t x, int32_t y, int32_t width) {
  char text[96];
  const long lx = x, ly = y;
  if (width > 1000) std::snprintf(text, sizeof text, "(%4ld,%-4ld)", lx, ly);
  else if (width > 100) std::snprintf(text, sizeof text, "(%3ld,%-3ld)", lx, ly);
  else std::snprintf(text, sizeof text, "(%2ld,%-2ld)", lx, ly);
  std::string s = text;
  if (!(uint32_t(o->v_length) & kShowColour)) return s;
  PixelRecord rec{x, y, 0, 0, 0, 1, 0};
  // A picture kept in a module is not read by the pixel editor: its readout
  // stays with the position.
  if (edit_bitmap_pixels(o, &rec, 1, 0) != 1) return s;
  if (rec.mask && (rec.colour & 0xff) == kTransparentIndex) return s + " (    transparent    )";
  std::snprintf(text, sizeof text, " (r:%3ld g:%3ld b:%3ld)", long(rec.colour >> 24), long(rec.colour >> 16 & 0xff),
                long(rec.colour >> 8 & 0xff));
  return s + text;
}

}  // namespace

void show_pixel_readout(int32_t x, int32_t y, obj_rec* picture, obj_rec* text) {
  if (!picture || !text || error_word != -1) return;
  int32_t w = 0, h = 0;
  if (!picture_size(picture, &w, &h)) return;
  const std::string s = x < 0 || y < 0 || x >= w || y >= h ? std::string() : readout_text(picture, x, y, w);
  const std::u16string u(s.begin(), s.end());
  (void)set_text(text, u.c_str());
  error_word = -1;
}

void object_origin(obj_rec* o, int32_t* x, int32_t* y) {
  int32_t ox = 0, oy = 0, ow = 0, oh = 0;
  QeRect work{};
  if (const window_rec* w = find_window_of_obj(o)) {
    const auto* areas = static_cast<const area_rec*>(w->area_record);
    work = areas ? areas->rect[kAreaClient] : QeRect{w->x, w->y, w->w, w->h};
  }
  (void)image_object_size(o, &ox, &oy, &ow, &oh);
  *x = work.x + o->x + ox;
  *y = work.y + work.h + o->y + oy;
}

}  // namespace qe
