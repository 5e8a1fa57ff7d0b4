// Slider bodies: the frame and scale around the track, the track itself
// through the scroll-bar drawing, and for knob-on-slot sliders the slot and knob.
#include "server/render/sliders/sliders.h"

#include <algorithm>

#include "server/forms/draw_env.h"
#include "server/objects/object.h"
#include "server/render/arrows.h"
#include "server/render/draw2d.h"
#include "server/render/frames.h"
#include "server/render/object_changes_redraw.h"
#include "server/render/object_colors.h"
#include "server/render/server_palette.h"
#include "server/render/sliders/scroll_bars.h"
#include "server/render/text_boxes.h"
#include "server/render/visible_pieces.h"

namespace qe {
namespace {

constexpr uint32_t kAttrLowered = 0x400000, kAttrRaised = 0x800000;
constexpr uint32_t kHandleSelectable = 0x1;
constexpr uint32_t kSlotRampLeft = 0x1000, kSlotRampRight = 0x2000, kSlotRect = 0x4000, kNoSlot = 0x8000;
constexpr uint32_t kSlot3d = 0x800000;
constexpr int32_t kNoColour = 0xff;

// One-pixel rings: raised ones light on top and left, lowered ones dark.
void rings(QeRect r, int32_t depth, bool raised, int32_t colour) {
  int32_t light = 15, dark = 7;
  if (colour != kNoColour) shade_colors(colour, &light, &dark);
  else light = drawing_state().light_shade, dark = drawing_state().dark_shade;
  for (int32_t i = 0; i < depth && r.w > 1 && r.h > 1; ++i) {
    const int32_t a = raised ? light : dark, b = raised ? dark : light;
    fill_area(r.x, r.y + r.h - 1, r.w, 1, a);
    fill_area(r.x, r.y, 1, r.h, a);
    fill_area(r.x, r.y, r.w, 1, b);
    fill_area(r.x + r.w - 1, r.y, 1, r.h, b);
    r = {r.x + 1, r.y + 1, r.w - 2, r.h - 2};
  }
}

int32_t slot_colour(const obj_rec* o) {
  if (!(o->handle & kHandleSelectable)) return drawing_state().background_colour;
  if (o->active_color != kNoColour) return o->active_color;
  const int32_t back = drawing_state().background_colour;
  int32_t shade = shade_color_of(back, 1);
  if ((palette_entry(shade) & 0xffffff) == (palette_entry(back) & 0xffffff)) {
    const uint32_t e = palette_entry(shade);
    shade = rgb_to_index(int((e >> 16) & 0xff) / 2, int((e >> 8) & 0xff) / 2, int(e & 0xff) / 2);
  }
  return shade;
}

// What a drag leaves of a piece goes before it is drawn again: a rounded
// frame keeps its face colour, anything else shows what lies below.
void clear_piece(obj_rec* o, const QeRect& piece, int32_t fill) {
  if (slider_style(o) & QE_SLIDER_FRAME_ROUNDED) {
    draw_round_box(piece.x, piece.y, piece.w, piece.h, 0, fill, -1, 0);
    return;
  }
  const DrawingState& ds = drawing_state();
  redraw_area_below(o, QeRect{piece.x + ds.origin_x, piece.y + ds.origin_y, piece.w, piece.h});
}

}  // namespace

uint32_t pack_slider_insets(const SliderInsets& i) {
  auto b = [](int32_t v) { return uint32_t(std::clamp(v, 0, 255)); };
  return b(i.left) << 24 | b(i.bottom) << 16 | b(i.width) << 8 | b(i.height);
}

SliderInsets unpack_slider_insets(uint32_t e) {
  return {int32_t(e >> 24), int32_t((e >> 16) & 0xff), int32_t((e >> 8) & 0xff), int32_t(e & 0xff)};
}

QeRect slider_track(const obj_rec* o) {
  const SliderInsets i = unpack_slider_insets(o->ext);
  return {o->x + i.left, o->y + i.bottom, o->width - i.width, o->height - i.height};
}

void prepare_slider_design(const obj_rec* o, scroll_design& sd) {
  const uint32_t s = slider_style(o);
  sd.track_kind = 9;
  sd.track_width = (s & QE_SLIDER_FRAME_3D) ? int32_t((s >> 24) & 7) : 2;
  sd.thumb.kind = 2;
  sd.thumb.width = (s & QE_SLIDER_CURSOR_3D) ? int32_t((s >> 16) & 7) : 2;
  if (s & (QE_SLIDER_CURSOR_ROUNDED | QE_SLIDER_CURSOR_CIRCLE)) {
    sd.thumb.kind = 4;
    if (!(s & QE_SLIDER_CURSOR_3D)) sd.thumb.width = 4;
  }
}

void draw_slider_scale(obj_rec* o, const QeRect& a, int32_t n, int32_t t, bool vertical) {
  if (n < 2) return;
  const uint32_t s = slider_style(o);
  int32_t colour = o->font_type != kNoColour ? o->font_type
                   : color_luminance(drawing_state().current_color) <= 128 ? 15
                                                                            : drawing_state().line_colour;
  if (!(o->handle & kHandleSelectable)) colour = shade_color_of(colour, 1);
  const bool up = s & QE_SLIDER_CURSOR_POINTS_UP, both = s & QE_SLIDER_DOUBLE_RULER;
  const int32_t length = vertical ? a.h : a.w;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t at = int32_t(int64_t(i) * (length - 1) / (n - 1));
    if (vertical) {
      if (both || !up) fill_area(a.x - t, a.y + at, t, 1, colour);
      if (both || up) fill_area(a.x + a.w, a.y + at, t, 1, colour);
    } else {
      if (both || !up) fill_area(a.x + at, a.y - t, 1, t, colour);
      if (both || up) fill_area(a.x + at, a.y + a.h, 1, t, colour);
    }
  }
}

void draw_slider_slot(obj_rec* o, const QeRect& a, bool vertical) {
  const uint32_t s = slider_style(o);
  if (s & kNoSlot) return;
  const bool ramp = s & (kSlotRampLeft | kSlotRampRight);
  const int32_t depth = (s & kSlot3d) ? int32_t((s >> 20) & 7) : ramp ? 1 : 2;
  const int32_t colour = slot_colour(o);
  const int32_t across = vertical ? a.w : a.h;
  const int32_t thick = (s & kSlotRect) || ramp ? std::max(across / 2, 1) : std::max(2 * depth, 2);
  const QeRect slot = vertical ? QeRect{a.x + (a.w - thick) / 2, a.y, thick, a.h}
                               : QeRect{a.x, a.y + (a.h - thick) / 2, a.w, thick};
  if (ramp) {
    draw_arrow_symbol(slot, depth, vertical ? kArrowUp : kArrowRight, colour, 0, 0, 0);
    return;
  }
  fill_area_rec(slot, depth == 0 ? shade_color_of(colour, 1) : colour);
  rings(slot, depth, false, kNoColour);
}

void draw_slider_knob(obj_rec* o, const scroll_design& sd, const QeRect& k) {
  int32_t colour = o->color != kNoColour ? o->color : object_state_color(o);
  text_box_frame frame{sd.thumb.kind, sd.thumb.width, {sd.thumb.color_1, sd.thumb.color_2}};
  if (!(o->handle & kHandleSelectable) && (frame.width & 0xffff) > 0) --frame.width;
  draw_text_box_rec(k, &frame, colour, nullptr, 0, 0, 0);
}

void draw_slider_pieces(obj_rec* o, const scroll_design& sd, const QeRect& track, const QeRect& thumb,
                        int32_t orientation, int32_t fill) {
  const uint32_t s = slider_style(o);
  const bool vertical = orientation == kBarVertical;
  const DrawingState keep = drawing_state();
  // The pieces beside the knob, then the knob, each clipped on its own so
  // that a drag repaints only what moved.
  const QeRect before = vertical ? QeRect{track.x, thumb.y + thumb.h, track.w, track.y + track.h - thumb.y - thumb.h}
                                 : QeRect{track.x, track.y, thumb.x - track.x, track.h};
  const QeRect after = vertical ? QeRect{track.x, track.y, track.w, thumb.y - track.y}
                                : QeRect{thumb.x + thumb.w, track.y, track.x + track.w - thumb.x - thumb.w, track.h};
  const auto clip_to = [&keep](const QeRect& r) {
    const QeRect c{r.x + keep.origin_x, r.y + keep.origin_y, r.w, r.h};  // clips are on the screen
    set_clip(&c);
  };
  for (const QeRect& piece : {before, after, thumb}) {
    if (piece.w < 1 || piece.h < 1) continue;
    clip_to(piece);
    if (slider_interaction().dragging) clear_piece(o, piece, fill);
    draw_slider_slot(o, track, vertical);
  }
  clip_to(thumb);
  if (!(s & QE_SLIDER_CURSOR_TRIANGLE)) draw_slider_knob(o, sd, thumb);
  if (!(s & QE_SLIDER_DOUBLE_RULER) && !(o->attr & kAttrImageFromPool)) {
    int32_t kind = vertical ? kArrowRight : kArrowDown;
    if (s & QE_SLIDER_CURSOR_POINTS_UP) --kind;
    int32_t colour = o->color != kNoColour ? o->color : object_state_color(o);
    if (sd.thumb.kind == 4 && colour == 35) colour = 78;
    const QeRect mark{thumb.x + thumb.w / 4, thumb.y + thumb.h / 4, std::max(thumb.w / 2, 1), std::max(thumb.h / 2, 1)};
    draw_arrow_symbol(mark, 0, kind, colour, 0, 0, 0);
  }
  drawing_state().clip = keep.clip;
  drawing_state().clip_on = keep.clip_on;
  reselect_clip();
}

int32_t draw_slider(obj_rec* o, int32_t state) {
  if (!o) return 0;
  (void)object_color(o);
  (void)object_shade_colors(o);
  QeRect r{o->x, o->y, o->width, o->height};
  if (r.w < 0) r.x += r.w, r.w = -r.w;
  if (r.h < 0) r.y += r.h, r.h = -r.h;
  const bool vertical = r.w < r.h;
  scroll_design& sd = scroll_design_of(o);
  if (o->design != kUserScrollbarDesign && o->design != kSliderDesign && o->design != kUserSliderDesign) {
    // Arrows at both ends, the bar between them.
    const int32_t thick = vertical ? r.w : r.h;
    const int32_t len = ((o->h_pos & 1) && o->position > 3) ? o->font_type : thick;
    const int32_t arrow_state = state == 1 ? 3 : state == 2 ? 4 : 0;
    const int32_t colour = object_state_color(o);
    const QeRect first = vertical ? QeRect{r.x, r.y, r.w, len} : QeRect{r.x, r.y, len, r.h};
    const QeRect second = vertical ? QeRect{r.x, r.y + r.h - len, r.w, len} : QeRect{r.x + r.w - len, r.y, len, r.h};
    for (const QeRect& a : {first, second}) {
      const text_box_frame frame{sd.arrows.kind, sd.arrows.width, {sd.arrows.color_1, sd.arrows.color_2}};
      draw_text_box_rec(a, &frame, colour, nullptr, 0, 0, 0);
    }
    draw_arrow_symbol(first, 0, vertical ? kArrowDown : kArrowLeft, 0, arrow_state, 0, 0);
    draw_arrow_symbol(second, 0, vertical ? kArrowUp : kArrowRight, 0, arrow_state, 0, 0);
    const QeRect track = vertical ? QeRect{r.x, r.y + len, r.w, r.h - 2 * len} : QeRect{r.x + len, r.y, r.w - 2 * len, r.h};
    return draw_scroll_bar(o, track, o->v_length, o->v_pos, &sd, vertical ? kBarVertical : kBarHorizontal);
  }
  const uint32_t s = slider_style(o);
  const bool raised = o->attr & kAttrRaised, lowered = o->attr & kAttrLowered;
  const int32_t depth = (s & QE_SLIDER_FRAME_3D) ? int32_t((s >> 24) & 7) : (raised || lowered) ? 2 : 0;
  if (!raised && !lowered) fill_area_rec(r, drawing_state().current_color);
  else {
    fill_area_rec(r, o->font_fcolor != kNoColour ? o->font_fcolor : drawing_state().current_color);
    rings(r, depth, raised, o->font_fcolor);
  }
  QeRect t{r.x + depth, r.y + depth, r.w - 2 * depth, r.h - 2 * depth};
  if ((s & QE_SLIDER_FRAME_ROUNDED) && !(s & QE_SLIDER_CURSOR_CIRCLE)) {
    if (vertical) t.x += t.w / 4, t.w -= t.w / 2;
    else t.y += t.h / 4, t.h -= t.h / 2;
  }
  if (o->group > 1) {
    // The scale takes an eighth of the thickness beside the knob area.
    const int32_t thick = vertical ? t.w : t.h;
    const int32_t tick = std::max(thick / 8 - 1, 3);
    const bool up = s & QE_SLIDER_CURSOR_POINTS_UP, both = s & QE_SLIDER_DOUBLE_RULER;
    const int32_t low = both || !up ? tick : 0, high = both || up ? tick : 0;
    if (vertical) t.x += low, t.w -= low + high;
    else t.y += low, t.h -= low + high;
    QeRect knob{};
    scroll_design probe = sd;
    prepare_slider_design(o, probe);
    const uint16_t hp = uint16_t(o->h_pos);
    o->h_pos = int16_t(hp & ~uint16_t(QE_SLIDER_SWAP_MIN_MAX | QE_SLIDER_ZERO_CENTRAL));
    (void)draw_scroll_thumb(o, t, &knob, &probe, o->group, 0, vertical ? kBarVertical : kBarHorizontal);
    o->h_pos = int16_t(hp);
    const int32_t half = (vertical ? knob.h : knob.w) / 2;
    const QeRect along = vertical ? QeRect{t.x, t.y + half, t.w, t.h - 2 * half}
                                  : QeRect{t.x + half, t.y, t.w - 2 * half, t.h};
    draw_slider_scale(o, along, o->group, tick, vertical);
  }
  o->ext = pack_slider_insets({t.x - o->x, t.y - o->y, o->width - t.w, o->height - t.h});
  return draw_scroll_bar(o, t, o->v_length, o->v_pos, &sd, vertical ? kBarVertical : kBarHorizontal);
}

}  // namespace qe
