#include "server/render/bitmap_edit_events.h"

#include <algorithm>
#include <cstdlib>

#include "library/core/signals.h"
#include "server/core/event_queue.h"
#include "server/core/main_loop.h"
#include "server/core/pointer_input.h"
#include "server/core/poll_input.h"
#include "server/core/window_stack.h"
#include "server/forms/object_event.h"
#include "server/forms/view_scroll.h"
#include "server/objects/area_rec.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/object_fonts.h"
#include "server/objects/window_areas.h"
#include "server/render/bitmap_edit_canvas.h"
#include "server/render/hit_object.h"
#include "server/render/object_redraw.h"
#include "server/render/pictures/bitmap_objects.h"
#include "server/render/pictures/bitmap_palettes.h"
#include "server/render/pictures/object_images.h"
#include "server/render/pixel_readout.h"
#include "server/web/web_display.h"
#include "server/win32/pointer_confine.h"
#include "server/win32/pointer_poll.h"

namespace qe {
namespace {

constexpr uint32_t kHandleSelectable = 0x1, kHandleSignal = 0x8, kHandleNoDoubleClick = 0x10000;
constexpr uint32_t kHandleClipCursor = 0x40000000;
constexpr uint32_t kAttrInvisible = 0x100, kAttrNoAutoRefresh = 0x2000000;
constexpr int16_t kScrollViewBits = 0x900;
constexpr int kFlagNoConfine = 78;
constexpr int32_t kWindowInside = -17;
constexpr int32_t kErase = 254;
constexpr int32_t kToolBits = 0x7f;
constexpr uint32_t kConfineWhileHeld = 0x1;
// A button held this long without any pointer record counts as a lost release.
constexpr uint32_t kLostReleaseMs = 30000;

bool primary_held() { return pointer_button_word() & kButtonLeft; }
bool in_mouse_or_touch_mode() { return pointer_mode() == kPointerMouse || pointer_mode() == kPointerTouch; }
bool aborted() { return test_state_flag(kFlagEditAbort) || test_state_flag(kFlagEditAbortWindow); }
uint8_t setting_byte(const obj_rec* o, int n) { return uint8_t(uint32_t(o->v_length) >> (8 * n)); }

// The text object the picture's v_step/h_length pair names (tree high, object low).
obj_rec* readout_object(const obj_rec* o) {
  const int32_t tree = uint16_t(o->h_length), number = uint16_t(o->v_step);
  obj_rec* t = find_obj(tree, number);
  return t && (t->typ == QE_TEXT || t->typ == QE_BTEXT) ? t : nullptr;
}

// Screen pixels per picture pixel. A bitmap's zoom bytes may also reduce
// (-n), as its drawer reads them.
double zoom_of(obj_rec* o, bool x_axis) {
  if (o->typ == QE_BITMAP) {
    const int32_t z = x_axis ? bitmap_zoom_x(o) : bitmap_zoom_y(o);
    if (z < -1) return 1.0 / -z;
  }
  return x_axis ? get_obj_zoom_x(o) : get_obj_zoom_y(o);
}

class BitmapEdit {
 public:
  BitmapEdit(obj_rec* o, int32_t x, int32_t y, int32_t ox, int32_t oy) : o_(o), x_(x), y_(y), ox_(ox), oy_(oy) {}
  int32_t run();

 private:
  bool find_origin(bool press);
  EditPoint pixel_at(int32_t x, int32_t y) const;
  int32_t pick_colour();
  bool click_without_tool();
  void confine();
  void track();
  void step(EditPoint p, EditPoint last, bool first);
  void finish();
  bool still_ours() const { return find_obj(tree_, number_) == o_ && canvas_.unchanged(); }
  void readout(EditPoint p) const {
    if (text_) show_pixel_readout(p.x, p.y, o_, text_);
  }

  obj_rec* o_;
  int32_t x_, y_, ox_, oy_;
  int32_t tree_ = -1, number_ = -1;
  int32_t origin_x_ = 0, origin_y_ = 0;
  double zoom_x_ = 1, zoom_y_ = 1;
  obj_rec* text_ = nullptr;
  EditCanvas canvas_;
  int32_t tool_ = kToolNone, colour_ = -1, pen_ = 1;
  int32_t result_ = -1;
  EditPoint start_{}, last_{};
  bool aborted_ = false;
  bool lost_ = false;  // the object or its picture went while requests were served
};

bool BitmapEdit::find_origin(bool press) {
  if (o_->typ != QE_BITMAP || !(o_->elements & kScrollViewBits)) {
    if (!(o_->handle & kHandleSelectable)) return false;
    int32_t px = 0, py = 0;
    (void)image_object_size(o_, &px, &py, nullptr, nullptr);
    origin_x_ = ox_ + o_->x + px, origin_y_ = oy_ + o_->y + py;
    return true;
  }
  area_rec a{};
  if (calc_obj_work_area(o_, &a, -1, -1) != 0) return false;
  const QeRect work = a.rect[kAreaClient];
  int32_t code = -1;
  if (press) {
    if (in_mouse_or_touch_mode() && !primary_held() && point_in_box(work, x_, y_)) code = kWindowInside;
    else code = scroll_view_event(&x_, &y_, o_, &a);
  }
  if (code != kWindowInside && press) return false;
  if (!(o_->handle & kHandleSelectable)) return false;
  // Where the drawer puts a scrolled picture: its scroll positions are in pixels.
  const image_rec* r = canvas_.record();
  int32_t w = 0, h = 0, px = 0, py = 0;
  if (r) bitmap_display_size(o_, *r, &w, &h);
  (void)image_object_size(o_, &px, &py, nullptr, nullptr);
  origin_x_ = r && w > work.w ? work.x - r->scroll_x : ox_ + o_->x + px;
  origin_y_ = r && h > work.h ? work.y + work.h - h + r->scroll_y : oy_ + o_->y + py;
  return true;
}

EditPoint BitmapEdit::pixel_at(int32_t x, int32_t y) const {
  return {int32_t((x - origin_x_) / zoom_x_), int32_t((y - origin_y_) / zoom_y_)};
}

// The colour of the pressed button, -1 for another key.
int32_t BitmapEdit::pick_colour() {
  const int32_t key = dispatch_state().current_key ? dispatch_state().current_key : pointer_state().button_code;
  switch (key) {
    case kButtonCodeLeft: case kButtonCodeTouch: return setting_byte(o_, 1);
    case kButtonCodeRight: return setting_byte(o_, 3);
    case kButtonCodeMiddle: return setting_byte(o_, 2);
    default: return -1;
  }
}

// True when a double click ended the call.
bool BitmapEdit::click_without_tool() {
  if (pointer_mode() == kPointerMouse) start_ = canvas_.clamp(pixel_at(x_, y_));
  if ((o_->handle & kHandleNoDoubleClick) && o_->event_mode == 0) return false;
  int32_t x = x_, y = y_;
  if (wait_pointer_release(&x, &y, 0) == 0) return false;
  result_ = o_->name;
  return true;
}

void BitmapEdit::confine() {
  if (test_state_flag(kFlagNoConfine)) return;
  if (canvas_.width() <= 0 || canvas_.height() <= 0) {
    set_pointer_flags(nullptr, 0);
    return;
  }
  if (!(o_->handle & kHandleClipCursor) && !(primary_held() && in_mouse_or_touch_mode())) return;
  const QeRect r{ox_ + o_->x, oy_ + o_->y, o_->width, o_->height};
  set_pointer_flags(&r, kConfineWhileHeld);
}

// One new pixel position under the held button.
void BitmapEdit::step(EditPoint p, EditPoint last, bool first) {
  if (colour_ == kErase && !primary_held()) result_ = o_->name;
  if (tool_ == kToolPencil) {
    const bool jumped = !first && (std::abs(p.x - last.x) > 1 || std::abs(p.y - last.y) > 1);
    canvas_.collect_pencil(last, p, jumped);
    canvas_.apply_preview(o_);
    canvas_.keep_preview();
    canvas_.write_points();
  } else if (tool_ >= kToolLine && tool_ <= kToolFilledEllipse) {
    canvas_.take_back_preview(o_);
    canvas_.collect_shape(tool_, start_, p);
    canvas_.apply_preview(o_);
  }
  // Browsers watch the picture grow stroke by stroke.
  if (tool_ >= kToolPencil && tool_ <= kToolFilledEllipse) (void)httpd_msg(reinterpret_cast<intptr_t>(o_), 12, 0);
  readout(p);
}

void BitmapEdit::track() {
  int32_t px = x_, py = y_;
  bool held = true, first = true;
  uint32_t last_record = qe_get_ticks();
  for (;;) {
    if (aborted()) {
      aborted_ = true;
      return;
    }
    const EditPoint p = canvas_.clamp(pixel_at(px, py));
    if (first) start_ = last_ = p;
    if (first || p != last_) step(p, last_, first);
    last_ = p;
    first = false;
    if (!held) return;
    int32_t nx = px, ny = py;
    // Lets the display deliver its input and keeps the confinement.
    (void)poll_pointer_state();
    held = read_pointer_pos(&nx, &ny) != 0;
    if (held && nx == px && ny == py) {
      if (qe_get_ticks() - last_record > kLostReleaseMs) return;
      // Requests are served meanwhile: one may take the picture away.
      wait_for_event(-1);
      if (!still_ours()) {
        lost_ = aborted_ = true;
        return;
      }
      text_ = readout_object(o_);
    } else {
      last_record = qe_get_ticks();
    }
    px = nx, py = ny;
  }
}

// What is written at the release.
void BitmapEdit::finish() {
  switch (tool_) {
    case kToolLine: case kToolRect: case kToolEllipse:
      canvas_.keep_preview();
      canvas_.write_points();
      break;
    case kToolFilledRect:
      canvas_.take_back_preview(o_);
      if (canvas_.direct()) canvas_.fill_rect(start_, last_);
      else canvas_.collect_filled_rect(start_, last_), canvas_.apply_preview(o_), canvas_.keep_preview();
      break;
    case kToolFilledEllipse:
      canvas_.take_back_preview(o_);
      if (canvas_.direct()) canvas_.fill_ellipse(start_, last_);
      else canvas_.collect_filled_ellipse_mask(start_, last_), canvas_.apply_preview(o_), canvas_.keep_preview();
      break;
    case kToolFill:
      if (canvas_.direct()) canvas_.flood(last_);
      break;
    default:
      return;
  }
  // Fills bypass the previews; lines and outlines are shown already.
  const bool filled = tool_ == kToolFilledRect || tool_ == kToolFilledEllipse || tool_ == kToolFill;
  if (filled && !(o_->attr & (kAttrInvisible | kAttrNoAutoRefresh))) (void)redraw_obj(o_);
}

int32_t BitmapEdit::run() {
  const bool press = pointer_button_word() != 0;
  if (window_rec* w = find_window_of_obj(o_); w && w->tree) tree_ = w->tree->name;
  number_ = o_->name;
  // A press gives a bitmap without a picture an empty one to paint on.
  if (press) (void)edit_bitmap_pixels(o_, nullptr, 0, 0);
  const bool have_canvas = canvas_.open(o_);
  if (!find_origin(press)) return -1;
  zoom_x_ = zoom_of(o_, true), zoom_y_ = zoom_of(o_, false);
  text_ = readout_object(o_);
  if (!press) {
    if (have_canvas) readout(pixel_at(x_, y_));
    return -1;
  }
  if (!have_canvas) return -1;
  colour_ = pick_colour();
  tool_ = colour_ < 0 ? kToolNone : setting_byte(o_, 0) & kToolBits;
  const bool pen_tool = tool_ == kToolPencil || tool_ == kToolLine || tool_ == kToolRect || tool_ == kToolEllipse;
  pen_ = pen_tool ? std::max(o_->v_pos & 0xf, 1) : 1;
  if (tool_ == kToolNone) {
    set_state_flag(kFlagEditClick);
    if (click_without_tool()) {
      clear_state_flag(kFlagEditClick);
      return result_;
    }
  }
  if (!canvas_.make_surface()) {
    clear_state_flag(kFlagEditClick);
    return -1;
  }
  int32_t stored = colour_;
  if (!canvas_.icon() && canvas_.bits() <= 8 && !(colour_ == kErase && !primary_held()) && colour_ >= 0)
    stored = bitmap_color_index(canvas_.record(), colour_);
  // The pixel editor maps 8-bit colours to the picture's table itself.
  canvas_.set_pen(stored, canvas_.bits() == 8 ? colour_ : stored, pen_);
  confine();
  track();
  if (lost_) {
    if (!test_state_flag(kFlagNoConfine)) set_pointer_flags(nullptr, 0);
    clear_state_flag(kFlagEditClick);
    return -1;
  }
  if (!aborted_) finish();
  if ((o_->handle & kHandleSelectable) && !test_state_flag(kFlagNoConfine)) set_pointer_flags(nullptr, 0);
  clear_state_flag(kFlagEditClick);
  if (aborted_ || aborted()) return -1;
  if (o_->handle & kHandleSignal) return o_->name;
  return result_;
}

}  // namespace

int32_t BitmapEditEventProc(obj_rec* o, int32_t x, int32_t y, int32_t ox, int32_t oy) {
  if (!o || (o->typ != QE_BITMAP && o->typ != QE_ICON)) return -1;
  BitmapEdit edit(o, x, y, ox, oy);
  return edit.run();
}

}  // namespace qe
