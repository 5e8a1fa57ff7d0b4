#include "server/render/translucent_objects.h"

#include <algorithm>
#include <cstring>

#include "server/core/memory.h"
#include "server/render/display_rec.h"
#include "server/render/draw2d.h"
#include "server/render/draw_background.h"
#include "server/win32/draw_targets.h"

namespace qe {
namespace {

constexpr int kFlagTranslucent = 273;
constexpr size_t kAlphaByte = 3;

bool any_set(const uint8_t* p, size_t n) { return std::any_of(p, p + n, [](uint8_t b) { return b != 0; }); }

}  // namespace

void scale_copy_alpha(uint8_t* pixels, size_t count, int32_t object_alpha) {
  const uint32_t keep = uint32_t(255 - std::clamp(object_alpha, 0, 255));
  for (size_t i = 0; i < count; ++i) {
    uint8_t& a = pixels[4 * i + kAlphaByte];
    a = uint8_t((a * keep / 255) & ~1u);
  }
}

void TranslucentDrawing::begin(obj_rec* obj, QeRect r, int32_t alpha) {
  alpha_ = alpha;
  r.w = std::max(r.w, 4), r.h = std::max(r.h, 1);
  rect_ = r;
  if (!drawing_to_shadow() && !cur_shadow_display) (void)DrawBackground(obj, kBackgroundForced | kBackgroundArea);
  flag_273_ = test_state_flag(kFlagTranslucent);
  set_state_flag(kFlagTranslucent);
  if (display_rec* d = cur_shadow_display; d && d->pixels && d->bits_per_pixel == 32 && d->pixels_size > 0) {
    copy_ = static_cast<uint8_t*>(mem_alloc(d->pixels_size));
    if (!copy_) return;  // drawn straight into the display then
    std::memset(copy_, 0, size_t(d->pixels_size));
    display_ = d;
    own_pixels_ = d->pixels;
    d->pixels = copy_;  // the row table holds offsets: it fits the copy as it is
    return;
  }
  const int32_t area[4] = {r.x, r.y, r.w, r.h};
  // A DIB that starts with what the window shows, as the blend needs.
  shadow_ = begin_shadow_drawing(area, kRowTableMarker, 0);
}

TranslucentDrawing::~TranslucentDrawing() {
  if (display_) {
    display_->pixels = own_pixels_;
    if (any_set(copy_, size_t(display_->pixels_size))) {
      scale_copy_alpha(copy_, size_t(display_->pixels_size) / 4, alpha_);
      display_rec source = *display_;
      source.pixels = copy_;
      source.next = nullptr;
      alpha_blending(display_, &source, display_, rect_.x, rect_.y, rect_.x - display_->origin_x,
                     rect_.y - display_->origin_y, rect_.w, rect_.h);
    }
    mem_free(copy_);
  } else if (shadow_) {
    const int32_t area[4] = {rect_.x, rect_.y, rect_.w, rect_.h};
    (void)alpha_blend_window(area, alpha_);
    (void)end_shadow_drawing(0, shadow_);
  }
  if (flag_273_ == 0) clear_state_flag(kFlagTranslucent);
}

}  // namespace qe
