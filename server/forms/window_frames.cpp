#include "server/forms/window_frames.h"

#include <algorithm>

#include "library/core/heap.h"
#include "server/core/pointer_hover.h"
#include "server/core/api_area_server.h"
#include "server/core/design_colors.h"
#include "server/core/obj_visible.h"
#include "server/core/request_loop.h"
#include "server/core/window_buffers.h"
#include "server/core/window_stack.h"
#include "server/forms/areas.h"
#include "server/forms/draw_env.h"
#include "server/forms/frame_ops.h"
#include "server/forms/standin_forms.h"
#include "server/forms/style_box.h"
#include "server/forms/theme_styles.h"
#include "server/objects/lookup.h"
#include "server/objects/object_fonts.h"
#include "server/objects/text_queries.h"
#include "server/render/background_holes.h"
#include "server/render/box_fills.h"
#include "server/render/draw2d.h"
#include "server/render/draw_state.h"
#include "server/render/frames.h"
#include "server/render/gradients.h"
#include "server/render/object_colors.h"
#include "server/render/server_palette.h"
#include "server/render/object_draw.h"
#include "server/render/visible_pieces.h"
#include "server/text/font_cache.h"
#include "server/text/lists/list_draw.h"
#include "server/text/lists/list_draw_detail.h"
#include "server/text/lists/list_model.h"
#include "server/win32/display_open.h"

namespace qe {

obj_rec* frame_redraw_window = nullptr;

namespace {

constexpr int kFlagBufferedFrame = 173;
constexpr int kFlagMouseOverFrame = 89;
constexpr size_t kCaptionBuffer = 2000;
constexpr uint8_t kOpaque = 255;  // draw_alpha is the opacity written with each pixel

int32_t darker(int32_t c) { return is_palette_index(c) ? server_palette().shade_dark[size_t(c)] : c; }
int32_t lighter(int32_t c) { return is_palette_index(c) ? server_palette().shade_light[size_t(c)] : c; }

// Along the darker chain from the dark shade, 1 to 10 steps, stopping before black.
int32_t darkest(int32_t c) {
  int32_t d = darker(c);
  for (int k = 1; k < 10; ++k) {
    const int32_t next = darker(d);
    if (next == 0 || next == d) break;
    d = next;
  }
  return d;
}

const area_rec* areas_of(const window_rec* w) { return w ? static_cast<const area_rec*>(w->area_record) : nullptr; }

bool meets(const QeRect& a, const QeRect& b) {
  QeRect c;
  return intersect_rects(a, b, &c) != 0;
}

// Whether the current clip reaches beyond the rectangle on some side.
bool clip_reaches_beyond(const QeRect& r) {
  const QeRect& c = drawing_state().clip;
  if (!drawing_state().clip_on) return true;
  return meets(c, r) && (c.x < r.x || c.y < r.y || c.x + c.w > r.x + r.w || c.y + c.h > r.y + r.h);
}

bool is_framed_list(const obj_rec* obj) {
  const design_style* nine = theme_style(9);
  return obj->typ == QE_L_BOX && obj->design == 9 && nine && (extra_flags(*nine) & 0x1000000);
}

int32_t window_colour(const obj_rec* obj) {
  if (obj->color != 0xff) return obj->color;
  return design_colour_index(design_state().settings.window_color);
}

// Clears the corners of the outer rectangle and draws the drop shadow as
// rings from the outside in, each less transparent than the one before.
void draw_shadow(const obj_rec* obj, const area_rec& a) {
  const FrameStyleValues& fv = frame_style_values();
  const QeRect& o = a.rect[kAreaOuter];
  const uint8_t saved = draw_alpha;
  draw_alpha = 255;
  const int32_t n = fv.shadow_extent + 3;
  for (const auto& [x, y] : {std::pair{o.x, o.y}, std::pair{o.x + o.w - n, o.y}, std::pair{o.x, o.y + o.h - n},
                             std::pair{o.x + o.w - n, o.y + o.h - n}})
    fill_area(x, y, n, n, 0);
  if (fv.shadow && fv.shadow_width >= 1) {
    int32_t rings = fv.shadow_width + 2;
    if (fv.shadow_extent == 10 || fv.shadow_extent == 11) rings += 3;
    else if (fv.shadow_extent >= 12) rings += 4;
    if (obj->attr & 0x800) rings += 2;
    const int32_t alpha = std::min(fv.alpha[0], fv.alpha[1]);
    const int32_t step = (255 - alpha / 2) / std::max(1, fv.shadow_width * 3 / 2);
    for (int32_t i = 0; i < rings && 2 * i < std::min(o.w, o.h); ++i) {
      draw_alpha = uint8_t(std::clamp(255 - (i + 1) * step, alpha, 255));
      draw_frame(o.x + i, o.y + i, o.w - 2 * i, o.h - 2 * i, 0, 0, 0);
    }
  }
  draw_alpha = saved;
}

// The border rings of a buffered window, outside in.
void draw_border_rings(const obj_rec* obj, const area_rec& a) {
  const FrameStyleValues& fv = frame_style_values();
  const int32_t c0 = fv.frame_colour[0], c1 = fv.frame_colour[1];
  const int32_t ring_light = lighter(lighter(lighter(c1)));
  const QeRect& r = a.rect[kAreaObject];
  int32_t radius = std::min(fv.corner_radius, 23);
  for (int32_t i = 0; i < fv.border_width && 2 * i < std::min(r.w, r.h); ++i, radius = std::max(radius - 1, 0)) {
    int32_t first = c0, second = c1;
    if (i == 0) first = second = darkest(c0);
    else if (i == fv.border_width - 1 && fv.border_width >= 2) first = second = ring_light;
    const QeRect ring{r.x + i, r.y + i, r.w - 2 * i, r.h - 2 * i - fv.caption_tab};
    if (first != second) {
      gradient_fill(first, second, ring.x, ring.y, ring.w, ring.h, fv.gradient_mode);
    }
    draw_frame(ring.x, ring.y, ring.w, ring.h, uint32_t(radius) | (i == 0 ? kSmoothCorners : 0), first, second);
  }
  (void)obj;
}

// Caption band and frame-button backgrounds of a buffered window.
int32_t draw_caption_band(obj_rec* obj, const area_rec& a, const design_style& rec, bool active) {
  const uint32_t flags = style_flag_word(rec);
  const QeRect& caption = a.rect[kAreaCaption];
  int32_t band = -1;
  if (!(obj->attr & kAttrPlainText) && style_symbols_transparent(obj)) {
    const int32_t frame = active ? ((flags & kStyleOwnActiveFrame) ? active_frame_colour(rec) : 71)
                                 : ((flags & kStyleOwnInactiveFrame) ? inactive_frame_colour(rec) : 7);
    set_colors(frame, -1);
    const QeRect& r = a.rect[kAreaObject];
    draw_rect(r.x, r.y, r.w, r.h, -1);
    if (caption.h >= 2) {
      band = active ? ((flags & kStyleOwnCaptionActive) ? band_colour(rec, true) : 71)
                    : ((flags & kStyleOwnCaptionInactive) ? band_colour(rec, false) : 15);
      fill_area_rec(caption, band);
    }
  } else if (caption.w > 0 && caption.h > 0) {
    const FrameStyleValues& fv = frame_style_values();
    fill_box(caption.x, caption.y, caption.w, caption.h, fv.frame_colour[0], fv.frame_colour[1]);
  }
  return band;
}

void draw_button_backgrounds(obj_rec* obj, const area_rec& a, const design_style& rec, int32_t band, bool active) {
  if (!(obj->elements & kPartClose) || (obj->attr & kAttrPlainText)) return;
  const bool transparent = style_flag_word(rec) & kStyleTransparentSymbols;
  const int32_t fill = band != -1 ? band : style_text_color(obj, active);
  for (int index : {kAreaMinimise, kAreaMaximise, kAreaClose}) {
    const QeRect& r = a.rect[index];
    if (r.w <= 0) continue;
    if (transparent) {
      const frame_style kind{19, 0, 0, 0};
      draw_style_text_box(r.x, r.y, r.w, r.h, kind, fill, nullptr, 0);
      continue;
    }
    const frame_style kind{12, 1, 0, 0};
    const int32_t inset = current_frame_symbol_inset();
    set_frame_symbol_inset(screen_state().width_1 + 1 < 400 ? 2 : 4);
    const int32_t saved_radius = symbol_drawing().corner_radius;
    symbol_drawing().corner_radius = r.h / 2 - 2;
    frame_button_mask(obj, object_style_index(obj));
    const int was = set_state_flag(215);
    draw_style_text_box(r.x, r.y, r.w, r.h, kind, frame_style_values().frame_colour[1], nullptr, 0);
    if (!was) clear_state_flag(215);
    symbol_drawing().corner_radius = saved_radius;
    set_frame_symbol_inset(inset);
  }
}

// A table whose caption text holds a tab shows its column titles there.
bool shows_list_header(const obj_rec* obj, const char16_t* text) {
  const list_rec* l = text_list_of(obj);
  if (!l || l->tab_count < 1) return false;
  for (; text && *text; ++text)
    if (*text == u'\t') return true;
  return false;
}

}  // namespace

std::u16string remote_caption(const char16_t* text, const char16_t* link_name) {
  std::u16string s;
  for (size_t i = 0; text && text[i] && i < 250; ++i) s += text[i];
  s += u" @ ";
  for (size_t i = 0; link_name && link_name[i]; ++i) s += link_name[i];
  const size_t room = kCaptionBuffer / sizeof(char16_t) - 1;
  if (s.size() > room) s.resize(room);
  return s;
}

void fill_client_background(window_rec* w, const QeRect* r) {
  if (!w || !w->tree || !_qe_addr_check(reinterpret_cast<intptr_t>(w->tree))) return;
  area_rec temporary;
  const area_rec* a = areas_of(w);
  if (!a) {
    if (calc_window_areas(w->tree, &temporary) != 0) return;
    a = &temporary;
  }
  QeRect area = a->rect[kAreaClient];
  if (r && !intersect_rects(area, *r, &area)) return;
  if (!visible_rects(area.x, area.y, area.w, area.h, drawing_state().target_window_index)) return;
  obj_rec* tree = w->tree;
  int32_t colour = object_color(tree);
  if (colour == -1) colour = design_colour_index(design_state().settings.window_color);
  int32_t first = colour, second = colour;
  if (apply_gradient_attributes(tree, &first, &second)) {
    pay_background_holes();  // what is left out is plain colour only
    fill_box(area.x, area.y, area.w, area.h, first, second);
  } else if (r) {
    pay_background_holes();  // filled again in part: what was left out goes first
    fill_area_rec(area, colour);
  } else if (!fill_background_around_holes(tree, area, colour)) {
    fill_area_rec(area, colour);
  }
  for (int f : {97, 120, 121, 119}) clear_state_flag(f);
}

void draw_style_frame(int32_t, const design_style* record, obj_rec* obj, const area_rec* areas) {
  if (!record || !areas) return;
  if (test_state_flag(44) && !test_state_flag(277)) return;
  int32_t style = -1;
  for (int32_t i = 0; i < kThemeStyles; ++i)
    if (theme_style(i) == record) style = i;
  if (style < 0 || style_caption_height(obj, style) == -1) return;
  const QeRect band = areas->rect[kAreaMenu];
  if (!area_present(band)) return;
  int32_t colour = menu_band_colour(*record);
  if (colour == -1) colour = design_colour_index(design_state().settings.window_color);
  else if (colour < 0) colour = rgb_to_index((colour >> 16) & 0xff, (colour >> 8) & 0xff, colour & 0xff);
  select_neutral_pen();
  const int32_t inset = menu_band_inset(*record);
  const int32_t mode = style_shade_mode(style);
  if (inset && mode != 3) {
    const int32_t kind = menu_band_kind(*record);
    const frame_style box{kind, kind == 8 ? inset + 1 : inset, 0, 0};
    const int32_t saved = drawing_state().background_colour;
    drawing_state().background_colour = colour;
    draw_style_text_box(band.x, band.y, band.w, band.h, box, colour, nullptr, 0);
    drawing_state().background_colour = saved;
    return;
  }
  const bool buffered = obj && get_window_buffer_mode(obj);
  if (mode == 1 && !buffered) {
    set_colors(colour, -1);
    draw_rect(band.x, band.y - 1, band.w, band.h + 1, -1);
    return;
  }
  if (mode >= 2 || buffered) fill_area_rec(band, colour);
  if (mode != 0) {
    const int32_t first = mode == 3 ? (colour == 15 ? 32 : darker(colour)) : darker(colour);
    const int32_t second = mode == 3 ? darker(first) : lighter(colour);
    set_colors(first, -1);
    draw_line(band.x, band.y - 1, band.x + band.w, band.y - 1);
    set_colors(second, -1);
    draw_line(band.x, band.y - 2, band.x + band.w, band.y - 2);
  }
  if (buffered && obj->typ == QE_FIRSTOBJECT) {
    // The band was drawn over the window's menu: its menus come back on top.
    for (obj_rec* r = obj + 1; r->typ == QE_MAIN_MENU; ++r) {
      if (!obj_is_visible(r)) continue;
      if (r == mouse_over_object()) draw_mouse_over(r);
      else obj_draw(r, obj);
    }
    set_state_flag(13);
  }
}

void draw_caption(obj_rec* obj, const area_rec* areas, int32_t style, int32_t state, uint32_t text_flags,
                  const char16_t* text) {
  if (!obj || !areas) return;
  const bool window = obj->typ == QE_FIRSTOBJECT;
  if (window && (obj->attr & 0x800)) return;
  const design_style* rec = theme_style(style);
  const QeRect caption = areas->rect[kAreaCaption];
  if (!rec || caption.w <= 0 || caption.h <= 0) return;
  DrawingState& ds = drawing_state();
  const int32_t saved_text = ds.text_colour, saved_background = ds.background_colour;
  const FontState saved_font = font_state();
  int32_t text_colour = window ? caption_text_color(obj, state) : ds.text_colour;
  if (style == 9) text_colour = list_caption_colour(*rec, state == 1);
  ds.text_colour = text_colour;
  font_state().text_colour = text_colour;
  int32_t font_height = design_state().settings.caption_font_height;
  int32_t font_type = design_state().settings.caption_font_type;
  if (!window) obj_font_and_size(obj, &font_height, &font_type);
  set_font(std::max(font_height, 8), font_type);

  // The first window of a task that a link runs for another host names it.
  std::u16string remote;
  if (window && text) {
    const window_rec* w = find_window_of_obj(obj);
    const task_entry* e = w ? server_area().entry(w->task) : nullptr;
    const task_entry* link = e && e->link_owner != -1 ? server_area().entry(e->link_owner) : nullptr;
    if (link) {
      const window_rec* first = nullptr;
      for (const window_rec& r : window_stack())
        if (r.task == w->task && r.tree) {
          first = &r;
          break;
        }
      if (first == w) {
        remote = remote_caption(text, reinterpret_cast<const char16_t*>(link->name));
        text = remote.c_str();
      }
    }
  }

  const int32_t fill = style_text_color(obj, state & 1);
  if (shows_list_header(obj, text)) {
    (void)draw_list_header(obj, list_work_area(obj), -1, -1);
  } else if ((window && get_window_buffer_mode(obj)) || is_framed_list(obj)) {
    const frame_style kind{7, 0, 0, 0};
    const int32_t extra = std::max(menu_band_inset(*rec) - 4, 0);
    // The text goes in opaque: an alpha byte of 0 would leave holes in the buffer.
    const uint8_t saved_alpha = draw_alpha;
    draw_alpha = kOpaque;
    const int was = set_state_flag(228);
    draw_style_text_box(caption.x, caption.y, caption.w, caption.h + extra, kind, -2, text, int32_t(text_flags));
    if (!was) clear_state_flag(228);
    draw_alpha = saved_alpha;
  } else {
    const frame_style& look = caption_text_style(*rec);
    if (look.kind == 12 || look.kind == 13) fill_area_rec(caption, ds.background_colour);
    bool filled = true;
    if (border_kind(*rec) == 4) {
      const QeRect& inner = areas->rect[kAreaInner];
      const QeRect row{inner.x, caption.y, inner.w, caption.h};
      draw_clipped_edge(&row, caption, fill, rec);
      filled = false;
    }
    draw_style_text_box(caption.x, caption.y, caption.w, caption.h, look, filled ? fill : -2, text,
                  int32_t(text_flags));
  }
  if (!window && !has_own_backgrounds(*rec)) {
    int32_t line = obj->color == 0xff ? design_background() : obj->color;
    if (line == fill) line = darker(line);
    set_colors(line, -1);
    draw_line(caption.x, caption.y, caption.x + caption.w, caption.y);
  }
  ds.text_colour = saved_text;
  ds.background_colour = saved_background;
  if (saved_font.entry && font_state().entry != saved_font.entry)
    select_font_entry(saved_font.entry, saved_font.height, saved_font.type);
  restore_font_state(saved_font);
  font_state().text_colour = saved_font.text_colour;
}

int32_t draw_buffered_frame(obj_rec* obj) {
  if (!obj || !_qe_addr_check(reinterpret_cast<intptr_t>(obj))) return 0;
  const bool list = obj->typ == QE_L_BOX;
  const bool buffered = obj->typ == QE_FIRSTOBJECT && get_window_buffer_mode(obj) &&
                        test_state_flag(kFlagFrameButtonsOwnBuffer);
  if (!buffered && !list) return 0;
  window_rec* w = find_window_of_obj(obj);
  const area_rec* a = areas_of(w);
  const design_style* rec = theme_style(object_style_index(obj));
  if (!a || !rec) return 0;
  const int was_buffered = set_state_flag(kFlagBufferedFrame);
  set_frame_style(obj);
  const FrameStyleValues& fv = frame_style_values();
  const int was_120 = (fv.gradient_mode & 0x2) ? set_state_flag(120) : 1;
  const int was_211 = (fv.gradient_mode & 0x10) ? set_state_flag(211) : 1;
  const bool active = w->focus_state == 1;

  if (clip_reaches_beyond(a->rect[kAreaObject])) draw_shadow(obj, *a);
  if (!(obj->attr & 0x800) && fv.border_width >= 1) draw_border_rings(obj, *a);
  const int32_t band = draw_caption_band(obj, *a, *rec, active);
  draw_button_backgrounds(obj, *a, *rec, band, active);

  int32_t result = 0;
  if ((obj->attr & kAttrPlainText) && !(get_window_buffer_mode(obj) & 2) && !list) {
    result = kFrameCaptionWanted | kFramePlainText;
  } else {
    const QeRect& menu = a->rect[kAreaMenu];
    if (menu.h >= 11 && (!drawing_state().clip_on || meets(menu, drawing_state().clip)) &&
        frame_redraw_window != obj) {
      draw_style_frame(0, rec, obj, a);
      result |= kFrameMenuBand;
    }
    const QeRect& client = a->rect[kAreaClient];
    const QeRect& own = a->rect[kAreaObject];
    if (!(obj->attr & (0x800 | kAttrPlainText)) && client.x >= own.x + 2) {
      const int32_t ring_light = lighter(lighter(lighter(fv.frame_colour[1])));
      draw_frame(client.x - 2, client.y - 2, client.w + 4, client.h + 4, 0, ring_light, ring_light);
      draw_frame(client.x - 1, client.y - 1, client.w + 2, client.h + 2, 0, darkest(fv.frame_colour[0]),
                 darkest(fv.frame_colour[1]));
    }
    if (!(obj->attr & kAttrPlainText) && frame_redraw_window != obj) fill_client_background(w, nullptr);
    result |= kFrameCaptionWanted | ((obj->attr & kAttrPlainText) ? kFramePlainText : 0);
  }
  if (!was_120) clear_state_flag(120);
  if (!was_211) clear_state_flag(211);
  if (!was_buffered) clear_state_flag(kFlagBufferedFrame);
  return result;
}

int32_t draw_object_frame(int32_t, const QeRect* outer, obj_rec* obj, const QeRect* clip, int32_t colour) {
  if (!obj || !_qe_addr_check(reinterpret_cast<intptr_t>(obj))) return 0;
  const bool window = obj->typ == QE_FIRSTOBJECT || is_framed_list(obj);
  window_rec* w = find_window_of_obj(obj);
  const area_rec* a = areas_of(w);
  DrawingState& ds = drawing_state();
  QeRect r;
  if (outer) r = *outer;
  else if (obj->typ == QE_FIRSTOBJECT && get_window_buffer_mode(obj) && a) r = a->rect[kAreaOuter];
  else if (obj->typ == QE_FIRSTOBJECT) r = {obj->x, obj->y, obj->width, obj->height};
  else r = {ds.origin_x + obj->x, ds.origin_y + obj->y, obj->width, obj->height};
  QeRect area = r;
  if (clip) {
    if (!intersect_rects(r, *clip, &area)) return 0;
    if (!visible_rects(area.x, area.y, area.w, area.h, ds.target_window_index)) return 0;
  }
  if (window && colour == -1) {
    colour = object_color(obj);
    if (colour == -1) colour = 35;
  }
  draw_env* env = alloc_env();
  set_clip(&area);
  set_draw_origin(0, 0);
  const uint8_t saved_alpha = draw_alpha;
  if (obj->typ == QE_FIRSTOBJECT && get_window_buffer_mode(obj))
    draw_alpha = uint8_t(object_transparency(obj, obj));

  int32_t result = 0;
  if (window) {
    const int was_89 = clear_state_flag(kFlagMouseOverFrame);
    result = draw_buffered_frame(obj);
    const bool inside_client = clip && a && [&] {
      const QeRect& c = a->rect[kAreaClient];
      return clip->x >= c.x && clip->y >= c.y && clip->x + clip->w <= c.x + c.w && clip->y + clip->h <= c.y + c.h;
    }();
    if ((result & kFrameCaptionWanted) && w && a && !inside_client && !(obj->attr & 0x800)) {
      const int32_t saved_error = error_word;
      const char16_t* text = obj->typ == QE_FIRSTOBJECT ? get_text_of(-1, obj->name, 0)
                                                        : get_text_of(obj->name, tree_head(obj)->name, 0);
      error_word = saved_error;
      const int32_t state = w->focus_state == 1 ? 1 : 0;
      const uint8_t caption_alpha = draw_alpha;
      if (state) draw_alpha = kOpaque;  // a focused window shows caption and buttons solid
      const int was_172 = set_state_flag(kFlagFrameButtonsOwnBuffer);
      const int32_t style = object_style_index(obj);
      draw_caption(obj, a, style, state, obj->attr, text);
      const design_style* rec = theme_style(style);
      if (obj->elements & kPartClose) {
        draw_frame_icon_button(a, task_frame_style(obj), colour, style);
        draw_style_symbol(rec, kSymbolClose, 1, state, obj, a);
      }
      if (obj->elements & kPartMinimise) draw_style_symbol(rec, kSymbolMinimise, 1, state, obj, a);
      if (obj->elements & kPartMaximise)
        draw_style_symbol(rec, kSymbolMaximise | ((obj->attr & 0x40) ? kSymbolRestore : 0), 1, state, obj, a);
      if (!was_172) clear_state_flag(kFlagFrameButtonsOwnBuffer);
      draw_alpha = caption_alpha;
      colour = window_colour(obj);
    }
    // The arrows and bars belong to the frame: undrawn, the surface stays clear
    // there and presses on them pass through the window.
    if (result && w && a && !inside_client && obj->typ == QE_FIRSTOBJECT && get_window_buffer_mode(obj))
      draw_window_scroll_parts(obj, *a, w->focus_state == 1 ? 1 : 0);
    if (was_89) set_state_flag(kFlagMouseOverFrame);
  }
  if (!result) {
    if (obj->typ != QE_FIRSTOBJECT) fill_area_rec(area, colour);
    else fill_client_background(w, clip);
  }
  free_env(env);
  draw_alpha = saved_alpha;
  return result;
}

void draw_buffered_window_frame(obj_rec* window, const QeRect* clip) {
  const int was = set_state_flag(kFlagFrameButtonsOwnBuffer);
  (void)draw_object_frame(0, nullptr, window, clip, -1);
  if (!was) clear_state_flag(kFlagFrameButtonsOwnBuffer);
  // Once more without the frame: the client area's background.
  if (!was) (void)draw_object_frame(0, nullptr, window, clip, -1);
}

}  // namespace qe
