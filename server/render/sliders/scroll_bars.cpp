// The thumb's place and the bar's drawing, shared by every scrollable object
// and by sliders.
#include "server/render/sliders/scroll_bars.h"

#include <algorithm>

#include "server/core/request_loop.h"
#include "server/core/standin_recording.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/objects/area_rec.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/render/draw2d.h"
#include "server/render/object_colors.h"
#include "server/render/server_palette.h"
#include "server/render/sliders/sliders.h"
#include "server/render/text_boxes.h"
#include "server/render/visible_pieces.h"
#include "server/text/lists/list_model.h"

namespace qe {
namespace {

constexpr uint32_t kAttrLowered = 0x400000, kAttrRaised = 0x800000;
constexpr uint32_t kHandleFocus = 0x400;
// The thumb colour whose grips take the colour pair 74 and 15 (red 197, green 213, blue 252).
constexpr uint32_t kGripBlue = 252 | 213 << 8 | 197 << 16;

bool is_content(const obj_rec* o) {
  switch (o->typ) {
    case QE_L_BOX: case QE_G_BOX: case QE_I_BOX: case QE_REGISTER: case QE_BITMAP: return true;
    case QE_SLIDER_BOX: return o->design == kSliderDesign;
    default: return false;
  }
}

// Lines of a list (its content along the bar); 0 where nothing is counted.
int32_t content_total(const obj_rec* o, bool vertical) {
  if (o->typ != QE_L_BOX || !vertical) return 0;
  const list_rec* l = text_list_of(o);
  return l ? l->line_count : 0;
}

int32_t frame_inset(const obj_rec* o, const scroll_design& sd) {
  if (!is_slider(o) || !(o->attr & (kAttrLowered | kAttrRaised))) return 0;
  const uint32_t s = slider_style(o);
  return (s & QE_SLIDER_FRAME_3D) ? int32_t((s >> 24) & 7) : sd.track_width;
}

// The thumb's length along the bar: track length h, n positions, total t.
int32_t thumb_length(const obj_rec* o, const scroll_design& sd, int32_t h, int32_t margin, int64_t n, int64_t t,
                     int32_t across, bool content) {
  int64_t len;
  if (t >= 1) {
    // 64-bit: a range of 2^30 on a long track must not wrap.
    len = (h - margin) - int64_t(h - margin) * (n - 1) / t;
    len = std::max<int64_t>(len, across);
  } else {
    const uint32_t s = slider_style(o);
    if (!content || (s & QE_SLIDER_CURSOR_CIRCLE)) {
      len = across;
      if (is_slider(o) && o->design == 1 && (o->h_pos & 1) && o->position > 3) len = o->font_type;
    } else if (s & QE_SLIDER_CURSOR_TRIANGLE) {
      len = 2 * across;
    } else {
      len = (h / 2) | 1;
    }
  }
  (void)sd;
  return int32_t(std::max<int64_t>(len, 6));
}

void nested_frame(QeRect r, int32_t width, int32_t top_left, int32_t bottom_right) {
  for (int32_t i = 0; i < width && r.w > 1 && r.h > 1; ++i) {
    fill_area(r.x, r.y + r.h - 1, r.w, 1, top_left);
    fill_area(r.x, r.y, 1, r.h, top_left);
    fill_area(r.x, r.y, r.w, 1, bottom_right);
    fill_area(r.x + r.w - 1, r.y, 1, r.h, bottom_right);
    r = {r.x + 1, r.y + 1, r.w - 2, r.h - 2};
  }
}

bool filled_kind(int32_t k) { return k == 4 || k == 12 || k == 13 || k == 14 || k == 16; }

void draw_track(obj_rec* o, const scroll_design& sd, QeRect r, int32_t orientation) {
  const DrawingState& ds = drawing_state();
  if (sd.track_kind == 8 || sd.track_kind == 9) {
    const bool sunken = sd.track_kind == 9;
    nested_frame(r, sd.track_width, sunken ? ds.dark_shade : ds.light_shade,
                 sunken ? ds.light_shade : ds.dark_shade);
  }
  const int32_t f = std::max(sd.track_width, 0);
  r = {r.x + f, r.y + f, r.w - 2 * f, r.h - 2 * f};
  if (filled_kind(sd.track_kind) && sd.track_width == 0 && track_colours().track != -1)
    fill_area_rec(r, track_colours().track);
  else
    draw_state_background(o, &sd, orientation, r);
}

// Four grip pairs across the middle of a long thumb.
void draw_grip(const QeRect& t, bool vertical, int32_t fill) {
  int32_t dark = drawing_state().dark_shade, light = drawing_state().light_shade;
  if (fill >= 0 && fill < 256 && (palette_entry(fill) & 0xffffff) == kGripBlue) dark = 74, light = 15;
  const int32_t len = vertical ? t.h : t.w;
  if (len <= 20) return;
  const int32_t centre = (vertical ? t.y + t.h / 2 : t.x + t.w / 2) - 4;
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t at = centre + 2 * i;
    if (vertical) {
      fill_area(t.x + 5, at, t.w - 14, 1, dark);
      fill_area(t.x + 5, at + 1, t.w - 14, 1, light);
    } else {
      fill_area(at, t.y + 5, 1, t.h - 14, dark);
      fill_area(at + 1, t.y + 5, 1, t.h - 14, light);
    }
  }
}

void save_overlay(obj_rec* o, const QeRect& r, int32_t range, int32_t value, scroll_design* sd) {
  const DrawingState& ds = drawing_state();
  scroll_overlay_rec& s = scroll_overlay();
  s.rect = r;
  s.colours = uint32_t(ds.current_color & 0xff) | uint32_t(ds.light_shade & 0xff) << 8 |
              uint32_t(ds.dark_shade & 0xff) << 16;
  s.range = range, s.value = value, s.design = sd;
  s.resource = current_rsc();
  const obj_rec* head = o ? tree_head(o) : nullptr;
  s.tree = head ? head->name : 0;
  s.object = o ? o->name : -1;
  s.origin_x = ds.origin_x, s.origin_y = ds.origin_y;
}

}  // namespace

bool is_slider(const obj_rec* o) { return o && o->typ == QE_SLIDER_BOX; }

uint32_t slider_style(const obj_rec* o) {
  if (!is_slider(o) || !(o->h_pos & QE_SLIDER_EXT_DATA_VALID)) return 0;
  return uint32_t(uint16_t(o->h_pos)) | uint32_t(uint16_t(o->h_step)) << 16;
}

SliderInteraction& slider_interaction() {
  static SliderInteraction s;
  return s;
}

scroll_overlay_rec& scroll_overlay() {
  static scroll_overlay_rec s;
  return s;
}

std::vector<ScrollBarCall>& scroll_bar_calls() {
  static std::vector<ScrollBarCall> calls;
  return calls;
}

int32_t draw_scroll_thumb(obj_rec* o, const QeRect& r, QeRect* thumb, const scroll_design* sdp, int32_t range,
                          int32_t value, int32_t orientation) {
  if (!o || !find_window_of_obj(o)) return -1;
  const scroll_design& sd = sdp ? *sdp : scroll_design_of(o);
  const uint32_t style = slider_style(o);
  const bool slider = is_slider(o), zero = style & QE_SLIDER_ZERO_CENTRAL, swap = style & QE_SLIDER_SWAP_MIN_MAX;
  const int32_t margin = (sd.track_width > 1 || sd.track_kind > 2) ? 2 : 0;
  int64_t n = range, p = value;
  if (!slider && range > 0) ++n;
  if (p >= n) p = n - 1;
  if (zero && p <= -n) p = 1 - n;
  else if (!zero && p < 0) p = 0;
  const bool content = is_content(o);
  if (!zero) {
    if (swap) p = n - p - 1;
  } else {
    p = (swap ? -p : p) + n - 1;
    n = 2 * n - 1;
  }
  if (orientation == 0)
    orientation = (r.h > r.w && (!slider || o->height > o->width)) ? kBarVertical : kBarHorizontal;
  const int32_t f = frame_inset(o, sd);
  const int32_t x0 = r.x + f + 1, x1 = r.x + f + (r.w - 2 * f) - 1;
  const int32_t y0 = r.y + f + 1, y1 = r.y + f + (r.h - 2 * f) - 1;
  const bool vertical = orientation == kBarVertical;
  const int64_t t = content ? content_total(o, vertical) : 0;
  QeRect th{};
  if (vertical) {
    th.x = x0, th.w = x1 - x0;
    th.h = thumb_length(o, sd, r.h - 2 * f, margin, n, t, th.w, content);
    const int64_t room = int64_t(y1) - th.h - y0;
    th.y = n < 2 ? y0 : int32_t(y1 - th.h - p * room / (n - 1));
  } else {
    th.y = y0, th.h = y1 - y0;
    th.w = thumb_length(o, sd, r.w - 2 * f, margin, n, t, th.h, content);
    const int64_t room = int64_t(x1) - x0 - th.w;
    th.x = n < 2 ? x0 : int32_t(x0 + room * p / (n - 1));
  }
  if ((!content || !slider) && margin && !(sd.thumb.kind == 9 && sd.thumb.width < 1)) {
    const int32_t left = std::max(th.x - 1, r.x), bottom = std::max(th.y - 1, r.y);
    const int32_t right = std::min(th.x + th.w + 1, x1 + 1), top = std::min(th.y + th.h + 1, y1 + 1);
    th = {left, bottom, right - left, top - bottom};
  }
  if (thumb) *thumb = th;
  return orientation;
}

int32_t draw_scroll_bar(obj_rec* o, const QeRect& track, int32_t range, int32_t value, scroll_design* sdp,
                        int32_t mode_word) {
  int32_t mode = mode_word & 0xffff;
  int32_t orientation = mode_word & (kBarHorizontal | kBarVertical);
  QeRect r = track;
  if (standin_recording()) scroll_bar_calls().push_back({track, range, value, mode_word});
  if (mode == 2 || mode == 3) return 0;
  const DrawingState saved = drawing_state();
  if (mode == kBarEraseOverlay) {
    scroll_overlay_rec s = scroll_overlay();
    if (s.object < 0) return 0;
    scroll_overlay() = scroll_overlay_rec{};
    const RscScope keep;
    if (s.resource != current_rsc()) (void)rs_change(s.resource);
    o = find_obj(s.tree, s.object);
    if (!o || (is_slider(o) && o->design == kSliderDesign)) return 0;
    r = s.rect, range = s.range, value = s.value, sdp = s.design, mode = kBarNormal;
    drawing_state().origin_x = s.origin_x, drawing_state().origin_y = s.origin_y;
    drawing_state().current_color = int32_t(s.colours & 0xff);
    const int32_t result = draw_scroll_bar(o, r, range, value, sdp, mode | orientation);
    drawing_state().origin_x = saved.origin_x, drawing_state().origin_y = saved.origin_y;
    return result;
  }
  if (!o || r.w < 1 || r.h < 1) return 0;
  scroll_design& sd = sdp ? *sdp : scroll_design_of(o);
  if (slider_interaction().dragging && mode != kBarNormal) save_overlay(o, r, range, value, &sd);
  const bool slider6 = is_slider(o) && o->design == kSliderDesign;
  if (slider6) prepare_slider_design(o, sd);
  value = std::min(value, is_slider(o) ? range - 1 : range);
  QeRect thumb{};
  orientation = draw_scroll_thumb(o, r, &thumb, &sd, range, value, orientation);
  if (orientation < 0) return 0;
  (void)object_shade_colors(o);
  int32_t fill = object_state_color(o);
  if (slider6) {
    draw_slider_pieces(o, sd, r, thumb, orientation, fill);
  } else {
    draw_track(o, sd, r, orientation);
    if (range > 0) {
      const bool pressed = mode == kBarPressed || mode == kBarChanged;
      if (pressed && (sd.thumb.kind == 4 || sd.thumb.kind == 12)) fill = drawing_state().dark_shade;
      if (sd.track_width == 0 && (sd.thumb.width & 0xffff) == 0) {
        int32_t first = 0, second = 0;
        (void)pressed_shades(fill, fill, &first, &second, nullptr);
        fill = pressed ? second : first;
      }
      const text_box_frame frame{sd.thumb.kind, sd.thumb.width, {sd.thumb.color_1, sd.thumb.color_2}};
      draw_text_box_rec(thumb, &frame, fill, nullptr, 0, 0, 0);
      if (sd.thumb.kind == 4 || sd.thumb.kind == 12 || sd.thumb.kind == 14)
        draw_grip(thumb, orientation == kBarVertical, fill);
    }
  }
  if (is_slider(o) && (o->handle & kHandleFocus) && !(o->attr & kAttrRaised)) {
    const QeRect m{thumb.x - 1, thumb.y - 1, thumb.w + 2, thumb.h + 2};
    nested_frame(m, 1, 0, 0);
  }
  DrawingState& ds = drawing_state();
  ds.light_shade = saved.light_shade, ds.dark_shade = saved.dark_shade, ds.base_colour = saved.base_colour;
  ds.current_color = saved.current_color;
  return 0;
}

void (*scroll_bar_drawn)(obj_rec*) = nullptr;

void draw_object_scroll_bar(obj_rec* o, const area_rec* areas, int32_t mode) {
  if (o && areas) {
    const bool vertical = mode & kBarVertical;
    (void)draw_scroll_bar(o, areas->rect[vertical ? kAreaVTrack : kAreaHTrack], vertical ? o->v_length : o->h_length,
                          vertical ? o->v_pos : o->h_pos, &scroll_design_of(o), mode);
  }
  if (scroll_bar_drawn) scroll_bar_drawn(o);
}

void erase_scroll_overlay(obj_rec*) {
  SliderInteraction& si = slider_interaction();
  if (si.dragging || serving_states().text_list_interaction) return;
  if (scroll_overlay().object >= 0) {
    const DrawingState saved = drawing_state();
    const scroll_overlay_rec& s = scroll_overlay();
    const QeRect r{s.rect.x + s.origin_x, s.rect.y + s.origin_y, s.rect.w, s.rect.h};  // clips are on the screen
    set_clip(&r);
    (void)draw_scroll_bar(nullptr, {}, 0, 0, nullptr, kBarEraseOverlay);
    drawing_state() = saved;
    reselect_clip();
  }
  si.dragged = nullptr;
}

}  // namespace qe
