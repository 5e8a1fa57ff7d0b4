#include "server/forms/style_box.h"

#include <algorithm>

#include "library/core/heap.h"
#include "server/core/design_colors.h"
#include "server/core/window_buffers.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/forms/frame_ops.h"
#include "server/forms/standin_forms.h"
#include "server/forms/theme_styles.h"
#include "server/forms/window_frames.h"
#include "server/objects/lookup.h"
#include "server/objects/window_areas.h"
#include "server/render/draw2d.h"
#include "server/render/frames.h"
#include "server/render/server_palette.h"
#include "server/render/object_text_boxes.h"
#include "server/render/sliders/scroll_bars.h"
#include "server/render/state_colors.h"
#include "server/render/text_boxes.h"
#include "server/render/visible_pieces.h"
#include "server/vector/cover_rects.h"

namespace qe {

int32_t current_frame_colour = 35;

namespace {

constexpr int kFlagBoxDrawing = 32;
constexpr int kFlagSymbolShades = 38;
constexpr int kFlagShadeColours = 26;
constexpr int kFlagCovered = 183;

bool redraw_state(int32_t state) { return state == 2 || state == 3; }

QeRect inset(const QeRect& r, int32_t by) { return {r.x + by, r.y + by, r.w - 2 * by, r.h - 2 * by}; }

void outline(const QeRect& r, int32_t pen) {
  if (r.w <= 0 || r.h <= 0) return;
  set_colors(pen, -1);
  draw_rect(r.x, r.y, r.w, r.h, -1);
}

void neutral_outline(const QeRect& r) {
  if (r.w <= 0 || r.h <= 0) return;
  select_neutral_pen();
  draw_rect(r.x, r.y, r.w, r.h, -1);
}

int32_t design_line_colour() { return design_colour_index(design_state().settings.box_frame_color); }

// What draw_style_box changes and puts back at the end.
struct Saved {
  Saved()
      : origin_x(drawing_state().origin_x),
        origin_y(drawing_state().origin_y),
        base(drawing_state().base_colour),
        light(drawing_state().light_shade),
        dark(drawing_state().dark_shade),
        frame(current_frame_colour),
        object(current_object),
        flag_32(test_state_flag(kFlagBoxDrawing)),
        flag_38(test_state_flag(kFlagSymbolShades)) {}
  void restore(bool origin) const {
    DrawingState& s = drawing_state();
    if (origin) s.origin_x = origin_x, s.origin_y = origin_y;
    s.base_colour = base, s.light_shade = light, s.dark_shade = dark;
    current_frame_colour = frame;
    current_object = object;
    clear_state_flag(kFlagFrameTrace);
    clear_state_flag(kFlagShadeColours);
    state_flag(kFlagBoxDrawing, flag_32);
    state_flag(kFlagSymbolShades, flag_38);
  }
  int32_t origin_x, origin_y, base, light, dark, frame;
  obj_rec* object;
  int flag_32, flag_38;
};

// Step 4: the frame of the object box by the record's border style.
// False when the drawing ends here.
bool draw_border_style(obj_rec* obj, const design_style& rec, const area_rec& a, int32_t colour, int32_t line) {
  const QeRect* r = a.rect;
  if (!area_present(r[kAreaInner]) || !area_present(r[kAreaObject])) return true;
  window_rec* w = find_window_of_obj(obj);
  const frame_style& bs = border_style(rec);
  if ((bs.width == 0 && r[kAreaInner].x != r[kAreaObject].x) || (obj->attr & 0x800)) {
    if (obj->color == 0xfe) {
      const QeRect ring[2] = {r[kAreaObject], r[kAreaInner]};
      fill_frame_ring_rec(ring, obj, colour);
    } else if (obj->typ == QE_L_BOX && obj->design == 9 && (extra_flags(rec) & 0x1000000)) {
      draw_object_frame(0, &r[kAreaObject], obj, nullptr, colour);
      if (area_present(r[kAreaClient])) fill_area_rec(r[kAreaClient], colour);
      return false;
    } else {
      draw_object_frame(0, &r[kAreaInner], obj, nullptr, colour);
    }
  } else if (bs.kind == 12 || bs.kind == 13 || bs.kind == 4) {
    const bool own = obj->typ == QE_L_BOX || obj->typ == QE_I_BOX || obj->typ == QE_G_BOX;
    const int32_t base = colour == kOwnColour ? (own ? obj->color : drawing_state().base_colour) : colour;
    const frame_desc f{r[kAreaInner].w, r[kAreaInner].h, 0, bs.width, bs.kind & 1, 0, base, -1, -1};
    const int was = set_state_flag(kFlagPlainInside);
    draw_3d_frame(f, r[kAreaInner].x, r[kAreaInner].y);
    if (!was) clear_state_flag(kFlagPlainInside);
  } else if (bs.kind == 1 && line != -1) {
    for (int32_t i = 0; i < bs.width; ++i) {
      const bool innermost = i == bs.width - 1;
      outline(inset(r[kAreaInner], i), innermost && colour != -2 && colour != kOwnColour ? colour : line);
    }
  } else {
    const bool no_fill = obj->typ == QE_FIRSTOBJECT || colour == kOwnColour;
    const QeRect& b = r[kAreaInner];
    draw_style_text_box(b.x, b.y, b.w, b.h, bs, no_fill ? -2 : colour, nullptr, 0);
    if ((obj->typ == QE_FIRSTOBJECT && obj->color != 0xfe) || colour == kOwnColour) fill_client_background(w, nullptr);
  }
  if (obj->color == 0xfe && colour != kOwnColour) {
    const QeRect& c = r[kAreaClient];
    fill_object_background(obj, c.x, c.y, c.w, c.h, 254);
  }
  return true;
}

// Step 6: the border by the record's border kind, from rectangle 1 inwards.
void draw_border_kind(obj_rec* obj, const design_style& rec, int32_t style, const area_rec& a, int32_t colour,
                      int32_t state, int32_t line, uint32_t extra, uint32_t handle, int32_t saved_base) {
  DrawingState& ds = drawing_state();
  const QeRect& own = a.rect[kAreaObject];
  const int32_t width = border_width(rec), kind = border_kind(rec);
  const uint32_t flags = style_flag_word(rec);
  if (kind == 1 && width > 0) {
    const int32_t pen = (extra & 0x8) ? (style == 7 ? active_frame_colour(rec) : design_line_colour()) : ds.base_colour;
    for (int32_t i = 0; i < width; ++i) outline(inset(own, i), pen);
  }
  const int32_t base_before = ds.base_colour;
  if (current_frame_colour >= 0) ds.base_colour = current_frame_colour;
  if (kind == 7) {
    const bool flat = flags & kStyleFlat;
    draw_round_frame(own.x, own.y, own.w, own.h, (width & 0xffff) + 1, (width & 0xff) / 3, 0, current_frame_colour,
                     flat ? 0 : ds.light_shade, flat ? 0 : ds.dark_shade, flags);
    return;
  }
  bool drew_3d = false;
  if (kind == 12 || kind == 13 || kind == 4 || kind == 16) {
    int32_t c = colour;
    if (style == 9 && state == 1 && (flags & kStyleOwnActiveFrame)) c = active_frame_colour(rec);
    if (style == 9 && state == 0 && (flags & kStyleOwnInactiveFrame)) c = inactive_frame_colour(rec);
    if (obj->typ == QE_FIRSTOBJECT) c = current_frame_colour;
    const int32_t raw = c;
    if (c == kOwnColour) c = ds.base_colour;
    if (kind == 16) {
      draw_round_box(own.x, own.y, own.w, own.h, width, raw, -1, 0);
    } else {
      const int32_t depth = kind == 4 ? width + 1 : width;
      const frame_desc f{own.w, own.h, 0, depth, kind & 1, (extra & 0x400) ? 0x10009 : 0, c, -1, -1};
      draw_3d_frame(f, own.x, own.y);
      drew_3d = true;
    }
  } else if (width > 0 && line == -1) {
    frame_style text_style = *reinterpret_cast<const frame_style*>(&rec.word[0]);
    if (kind == 8) ++text_style.width;
    const int32_t saved = ds.base_colour;
    ds.base_colour = obj->color == 0xff ? saved : obj->color;
    draw_style_text_box(own.x, own.y, own.w, own.h, text_style, -2, nullptr, int32_t(handle));
    ds.base_colour = saved;
  }
  const int32_t pen = ds.base_colour;
  ds.base_colour = base_before;
  const uint32_t low = uint32_t(width) & 0xffff, high = uint32_t(width) >> 16;
  if (width > 0 && high) {
    const uint32_t m = std::min(low, high);
    for (uint32_t k = low - m; k <= low; ++k) outline(inset(own, int32_t(k)), pen);
    if (kind == 2 && high >= low) {
      neutral_outline(own);
      neutral_outline(inset(own, int32_t(low)));
    }
  } else if (width > 1 && !drew_3d) {
    int32_t c = colour < 0 || colour == kOwnColour ? current_frame_colour : colour;
    if (redraw_state(state) && !(flags & (kStyleOwnActiveFrame | kStyleOwnInactiveFrame))) c = saved_base;
    outline(inset(own, width), c);
  }
}

void draw_caption_row(obj_rec* obj, const design_style& rec, int32_t style, const area_rec& a, int32_t colour,
                      int32_t state, uint32_t attr, int32_t elements, const char16_t* text) {
  const design_header& d = design_state().settings;
  if (state == 0 || state == 2) current_frame_colour = design_colour_index(d.inactive_caption_color);
  else if (state == 1 || state == 3) current_frame_colour = design_colour_index(d.active_caption_color);
  DrawingState& ds = drawing_state();
  const int32_t saved_background = ds.background_colour;
  ds.background_colour = box_caption_color(obj, state);
  uint32_t text_flags = attr & ~((1u << 6) | (1u << 9) | (1u << 24) | (1u << 27) | (1u << 28) | (1u << 29));
  if (style_flat_flags(style)) {
    if (obj->typ == QE_FIRSTOBJECT) text_flags &= ~2u;
    if (elements & kPartClose)
      if (const design_style* task = task_frame_style(obj)) draw_frame_icon_button(&a, task, colour, style);
  }
  draw_caption(obj, &a, style, state, text_flags, text);
  ds.background_colour = saved_background;
  (void)rec;
}

void draw_frame_buttons(obj_rec* obj, design_style& rec, int32_t style, const area_rec& a, int32_t state,
                        uint32_t attr, int32_t elements) {
  const uint32_t flags = style_flag_word(rec);
  bool corner = style_flat_flags(style);
  if (flags & kStyleOwnColours) corner = (flags & 0x300) == 0x300;
  const int32_t symbol_kind = symbol_frame(rec).kind;
  if (symbol_kind == 12 || symbol_kind == 14) corner = false;
  const int32_t box_caption = box_caption_color(obj, state);
  if (elements & 0x2006) {
    const QeRect& cap = a.rect[kAreaCaption];
    const QeRect& inner = a.rect[kAreaInner];
    const QeRect row{cap.x + cap.w, cap.y, inner.x + inner.w - (cap.x + cap.w), cap.h};
    if (row.w > 0 && cap.h > 0) draw_clipped_edge(&row, inner, box_caption, &rec);
    const bool filled_kind = symbol_kind == 4 || (symbol_kind >= 12 && symbol_kind <= 14) || symbol_kind == 16;
    if (filled_kind && !(flags & 0x100) && area_present(a.rect[kAreaClose]))
      fill_area_rec(a.rect[kAreaClose], box_caption);
  }
  if (elements & kPartClose) {
    const int32_t variant = rec.word[9];
    if (border_kind(rec) == 3 && !(flags & (kStyleSymbolsActive | kStyleSymbolsInactive))) rec.word[9] = 1;
    draw_style_symbol(&rec, kSymbolClose, 1, state, obj, &a);
    rec.word[9] = variant;
    if (corner) draw_button_corner(a.rect[kAreaClose]);
  }
  if (elements & kPartMaximise) {
    draw_style_symbol(&rec, kSymbolMaximise | ((attr & 0x40) ? kSymbolRestore : 0), 1, state, obj, &a);
    if (corner) draw_button_corner(a.rect[kAreaMaximise]);
  }
  if (elements & kPartMinimise) {
    draw_style_symbol(&rec, kSymbolMinimise, 1, state, obj, &a);
    if (corner) draw_button_corner(a.rect[kAreaMinimise]);
  }
}

void draw_scroll_parts(obj_rec* obj, design_style& rec, const area_rec& a, int32_t state, uint32_t attr,
                       int32_t elements, int32_t v_value, int32_t v_size, int32_t h_value, int32_t h_size) {
  const QeRect* r = a.rect;
  const bool see_through = (attr & 0x800) && obj->color == 0xfe;
  const bool corner = area_present(r[kAreaClient]) && area_present(r[kAreaDown]) && area_present(r[kAreaRight]);
  if ((elements & 0x900) == 0x900 && !see_through && corner) {
    const int32_t x = r[kAreaClient].x + r[kAreaClient].w;
    const int32_t w = r[kAreaDown].x + r[kAreaDown].w - x;
    fill_area(x, r[kAreaRight].y, w, r[kAreaRight].h, drawing_state().background_colour);
    fill_area(r[kAreaDown].x, r[kAreaRight].y + r[kAreaRight].h, r[kAreaDown].w, 1,
              drawing_state().background_colour);
  }
  for (int32_t code : {kSymbolUp, kSymbolDown, kSymbolLeft, kSymbolRight})
    if (elements & code) draw_style_symbol(&rec, code, 1, state, obj, &a);
  scroll_design* sd = &scroll_design_of(obj);
  if (elements & 0x100) (void)draw_scroll_bar(obj, r[kAreaVTrack], v_size, v_value, sd, kBarVertical);
  else if (elements & 0xc0) (void)draw_scroll_bar(obj, r[kAreaVTrack], -1, -1, sd, kBarVertical);
  if (elements & 0x800) (void)draw_scroll_bar(obj, r[kAreaHTrack], h_size, h_value, sd, kBarHorizontal);
  else if (elements & 0x600) (void)draw_scroll_bar(obj, r[kAreaHTrack], -1, -1, sd, kBarHorizontal);
  if (state_background_kind(rec) == 14 && !see_through) {
    int32_t unused = 0, dark = 0;
    shade_colors(state_back_color(obj), &unused, &dark);
    set_colors(dark, -1);
    if (elements & 0xe00) {
      const int32_t y = r[kAreaHTrack].y + r[kAreaHTrack].h;
      draw_line(r[kAreaLeft].x, y, r[kAreaRight].x + r[kAreaRight].w, y);
    }
    if (elements & 0x1c0) {
      const int32_t x = r[kAreaVTrack].x - 1;
      draw_line(x, r[kAreaDown].y, x, r[kAreaUp].y + r[kAreaUp].h);
    }
  }
}

}  // namespace

void draw_window_scroll_parts(obj_rec* window, const area_rec& areas, int32_t state) {
  if (!window || !_qe_addr_check(reinterpret_cast<intptr_t>(window))) return;
  design_style* rec = theme_style(object_style_index(window));
  if (!rec) return;
  const int32_t elements = uint16_t(window->elements);
  if (!(elements & 0xfc0)) return;
  draw_scroll_parts(window, *rec, areas, state, window->attr, elements, window->v_pos, window->v_length,
                    window->h_pos, window->h_length);
}

void draw_style_box(obj_rec* obj, uint32_t handle, const char16_t* text, int32_t, uint32_t attr, int32_t colour,
                    int32_t style, area_rec* areas, int32_t v_value, int32_t v_size, int32_t h_value,
                    int32_t h_size, int32_t state) {
  design_style* rec = theme_style(style);
  if (!rec || !areas || !obj || !_qe_addr_check(reinterpret_cast<intptr_t>(obj))) return;
  if (obj == scrolled_view_object()) return;
  window_rec* w = find_window_of_obj(obj);
  if (obj->typ == QE_FIRSTOBJECT && w && (w->flags & 0x2000)) state |= 1;
  const Saved saved;
  DrawingState& ds = drawing_state();

  if (obj->typ == QE_FIRSTOBJECT && get_window_buffer_mode(obj)) {
    if (state == 0 || state == 1) {
      draw_object_frame(0, nullptr, obj, nullptr, colour);
    } else if (redraw_state(state)) {
      CoverSaved* cover = push_cover_rects(&areas->rect[kAreaObject]);
      const int32_t covered = ds.covered_window;
      ds.covered_window = 1;
      const int was = set_state_flag(kFlagCovered);
      obj_rec* previous = frame_redraw_window;
      frame_redraw_window = obj;
      draw_object_frame(0, nullptr, obj, nullptr, -1);
      frame_redraw_window = previous;
      if (!was) clear_state_flag(kFlagCovered);
      ds.covered_window = covered;
      pop_cover_rects(cover);
    }
    saved.restore(true);
    return;
  }

  handle &= ~0x1000004u;
  set_state_flag(kFlagBoxDrawing);
  if (state == 4) state = 5, colour = kOwnColour;
  if (colour == -2) colour = kOwnColour;
  int32_t elements = uint16_t(obj->elements);
  if (elements & 0x2006) elements |= 0x10;
  set_state_flag(kFlagFrameTrace);
  set_draw_origin(0, 0);
  const frame_style& bs = border_style(*rec);
  int32_t line = -1;
  if ((border_kind(*rec) == 1 && border_width(*rec) > 0) || (bs.kind == 1 && bs.width > 0)) {
    if (design_style_flags() & 0x8) line = style == 7 ? active_frame_colour(*rec) : design_line_colour();
    else line = ds.base_colour;
  }

  const QeRect* r = areas->rect;
  if ((state == 0 || state == 1 || state == 5) && !(colour == kOwnColour && r[kAreaInner].x == r[kAreaClient].x)) {
    if (!draw_border_style(obj, *rec, *areas, colour, line)) return saved.restore(true);
  }
  if (obj->typ == QE_FIRSTOBJECT && !test_state_flag(kFlagFullCaptions)) return saved.restore(true);

  if (current_object && current_object->typ == QE_FIRSTOBJECT) current_object = nullptr;
  const uint32_t extra = style_extra_flags(style);
  if (style == 7 || style == 9) state = (obj->stat & 0x2) ? 1 : 0;
  int32_t light = -1, dark = -1;
  current_frame_colour = style_frame_color(obj, state, obj, style, &light, &dark);
  ds.light_shade = light, ds.dark_shade = dark;
  if (elements & 0x20) handle |= 0x40000;
  if ((attr & 0x40) || style_flat_flags(style)) handle &= ~0x40000u;

  const bool present = area_present(r[kAreaObject]) && (redraw_state(state) || r[kAreaInner].x > r[kAreaObject].x);
  if (present && border_width(*rec) >= 0 && style != 4 && !test_state_flag(kFlagNoBorder))
    draw_border_kind(obj, *rec, style, *areas, colour, state, line, extra, handle, saved.base);

  const int32_t saved_width = rec->word[1];
  if (elements & 0x10) draw_caption_row(obj, *rec, style, *areas, colour, state, attr, elements, text);
  if (((attr & 0x40) && style == 4) || test_state_flag(kFlagNoBorder)) rec->word[1] = 0;

  const uint32_t flags = style_flag_word(*rec);
  if (flags & kStyleShadeTable) set_state_flag(kFlagShadeColours), set_state_flag(kFlagSymbolShades);
  ds.light_shade = saved.light, ds.dark_shade = saved.dark;
  current_frame_colour = saved.frame;
  const bool own_symbols = flags & (kStyleSymbolsActive | kStyleSymbolsInactive);
  if (!(redraw_state(state) && !own_symbols && !style_flat_flags(style))) {
    const int32_t saved_background = ds.background_colour;
    draw_frame_buttons(obj, *rec, style, *areas, state, attr, elements);
    ds.light_shade = saved.light, ds.dark_shade = saved.dark;
    ds.background_colour = saved_background;
    if (!redraw_state(state)) {
      if (style == 9 && (elements & 0x1000)) {
        obj_rec* drawing = current_object;
        current_object = saved.object && saved.object->typ != QE_FIRSTOBJECT ? saved.object : nullptr;
        draw_style_frame(0, rec, obj, areas);
        current_object = drawing;
      }
      draw_scroll_parts(obj, *rec, *areas, state, attr, elements, v_value, v_size, h_value, h_size);
    }
  }
  rec->word[1] = saved_width;
  saved.restore(true);
}

void draw_style_text_box(int32_t x, int32_t y, int32_t w, int32_t h, const frame_style& style, int32_t fill,
                         const char16_t* text, int32_t flags) {
  const text_box_frame frame = text_box_frame_of(style);
  draw_text_box(x, y, w, h, &frame, fill, text, 0, flags, drawing_state().text_colour);
}

}  // namespace qe
