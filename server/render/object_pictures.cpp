#include "server/render/object_pictures.h"

#include <algorithm>
#include <cstring>

#include "library/core/heap.h"
#include "server/core/design_colors.h"
#include "server/core/memory.h"
#include "server/core/pointer_hover.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/objects/area_rec.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/render/display_rec.h"
#include "server/render/object_draw.h"
#include "server/render/object_geometry.h"
#include "server/render/shadow_displays.h"
#include "server/render/visible_pieces.h"
#include "server/win32/draw_targets.h"

namespace qe {
namespace {

constexpr uint32_t kAttrPictureWindow = 0x1800;  // no frame, transparent background
constexpr uint32_t kAttrZoomed = 0x4000 | 0x8000;
constexpr int kFlagObjectOnly = 235, kFlagPicture = 237, kFlagBoxFlags = 238, kFlagGraphicBox = 239;
constexpr int kFlagDrawOnce = 254;

bool valid(const obj_rec* o) { return o && _qe_addr_check(reinterpret_cast<intptr_t>(o)); }

// A state flag put back as it was when the scope ends.
class KeptFlag {
 public:
  explicit KeptFlag(int n) : n_(n), was_(test_state_flag(n) != 0) {}
  ~KeptFlag() { was_ ? set_state_flag(n_) : clear_state_flag(n_); }
  KeptFlag(const KeptFlag&) = delete;
  KeptFlag& operator=(const KeptFlag&) = delete;

 private:
  int n_;
  bool was_;
};

// Lines thicker than 4 pixels across are not sent as pictures.
bool thick_line(const obj_rec* o, const QeRect& outer) {
  return (o->typ == QE_H_LINE && outer.h > 4) || (o->typ == QE_V_LINE && outer.w > 4);
}

// Everything the picture changes in the window, its tree and the drawing
// state, put back on every way out.
class PictureScope {
 public:
  PictureScope(window_rec* w, obj_rec* obj)
      : w_(w), head_(w->tree), obj_(obj), head_copy_(*w->tree), behind_copy_(obj[1]), font_height_(obj->font_height),
        x_(w->x), y_(w->y), width_(w->w), height_(w->h), areas_(w->area_record), gradient_(w->gradient),
        input_(w->active_input), cover_(cover_by_windows), rsc_(current_rsc()) {}
  ~PictureScope() {
    if (moved_) move_objects(dx_, dy_);
    *head_ = head_copy_;
    obj_[1] = behind_copy_;
    obj_->font_height = font_height_;
    w_->x = x_, w_->y = y_, w_->w = width_, w_->h = height_;
    mem_free(w_->area_record);
    w_->area_record = areas_, w_->gradient = gradient_, w_->active_input = input_;
    cover_by_windows = cover_;
    make_resource_current(rsc_);
  }
  PictureScope(const PictureScope&) = delete;
  PictureScope& operator=(const PictureScope&) = delete;

  // The window stands at 0, 0 with the object's outer size, the object at
  // its origin, and nothing after the object is in the tree.
  bool stand_alone(const QeRect& outer) {
    head_->x = head_->y = 0;
    head_->width = outer.w, head_->height = outer.h;
    head_->attr = (head_->attr & ~kAttrZoomed) | kAttrPictureWindow;
    obj_[1].typ = QE_END_OF_TREE;
    if (w_->active_input != obj_) w_->active_input = nullptr;
    // Windows above lie elsewhere; the window's own gradient is not drawn.
    cover_by_windows = 0;
    w_->gradient = nullptr;
    w_->x = w_->y = 0, w_->w = outer.w, w_->h = outer.h;
    dx_ = outer.x, dy_ = outer.y + outer.h;
    move_objects(-dx_, -dy_);
    moved_ = true;
    // A work record of the window's areas for the picture alone.
    w_->area_record = mem_alloc(long(sizeof(area_rec)));
    return w_->area_record != nullptr;
  }

 private:
  void move_objects(int32_t dx, int32_t dy) {
    for (obj_rec* o = head_ + 1; o <= obj_; ++o) o->x += dx, o->y += dy;
  }

  window_rec* w_;
  obj_rec* head_;
  obj_rec* obj_;
  obj_rec head_copy_, behind_copy_;
  uint8_t font_height_;
  int32_t x_, y_, width_, height_;
  void* areas_;
  void* gradient_;
  obj_rec* input_;
  int32_t cover_;
  int32_t rsc_;
  int32_t dx_ = 0, dy_ = 0;
  bool moved_ = false;
};

obj_rec* object_of(window_rec* w, int32_t object) {
  if (!w || !valid(w->tree)) return nullptr;
  const int32_t saved = current_rsc();
  make_resource_current(w->resource);
  obj_rec* obj = find_obj(w->tree->name, object);
  make_resource_current(saved);
  // The window itself and the end of the tree are no single objects.
  if (!obj || obj == w->tree || obj->typ == QE_END_OF_TREE) return nullptr;
  return obj;
}

void draw_alone(window_rec* w, obj_rec* obj) {
  const KeptFlag once(kFlagDrawOnce);
  set_state_flag(kFlagDrawOnce);
  if (obj == mouse_over_object()) draw_mouse_over(obj, 1);
  else (void)obj_draw(obj, w->tree);
  if (obj->typ == QE_REGISTER) free_obj_data(obj);
}

}  // namespace

shadow_display_entry* render_object_offscreen(window_rec* w, int32_t object, QeRect* out) {
  obj_rec* obj = object_of(w, object);
  if (!obj) return nullptr;
  const QeRect outer = object_outer_rect(obj);
  if (out) *out = {obj->x, obj->y, obj->width, obj->height};
  const KeptFlag f235(kFlagObjectOnly), f237(kFlagPicture), f238(kFlagBoxFlags), f239(kFlagGraphicBox);
  set_state_flag(kFlagPicture);
  if (obj->typ == QE_REGISTER) free_obj_data(obj);
  set_state_flag(kFlagObjectOnly);
  PictureScope scope(w, obj);
  // The design's font height for the call.
  if (obj->font_height == 0xff) obj->font_height = uint8_t(std::clamp(design_state().settings.font_height, 1, 254));
  if (!scope.stand_alone(outer)) return nullptr;
  make_resource_current(w->resource);
  (void)select_window_area(w->tree, 1);
  int32_t rect[4] = {0, 0, outer.w, outer.h};
  shadow_display_entry* e = CreateShadowDisplay(rect, nullptr, -1);
  if (!e) return nullptr;
  display_rec* d = e->display;
  if (d->pixels) std::memset(d->pixels, 0, size_t(d->pixels_size));
  d->draw_mode = kModeCopy;
  (void)select_window_dc(platform::WindowId(w->window));
  if (obj->typ == QE_G_BOX) {
    set_state_flag(kFlagGraphicBox);
  } else {
    clear_state_flag(kFlagBoxFlags);
    clear_state_flag(kFlagGraphicBox);
  }
  if (!thick_line(obj, outer)) draw_alone(w, obj);
  return e;
}

}  // namespace qe
