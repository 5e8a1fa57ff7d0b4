#include "server/forms/style_box.h"

#include <cstring>

#include "library/core/heap.h"
#include "server/core/pointer_hover.h"
#include "server/core/design_colors.h"
#include "server/core/design_load.h"
#include "server/core/event_queue.h"
#include "server/core/window_buffers.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/forms/frame_ops.h"
#include "server/forms/frame_hit.h"
#include "server/forms/standin_forms.h"
#include "server/forms/theme_styles.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/render/draw2d.h"
#include "server/render/draw_state.h"
#include "server/render/server_palette.h"
#include "server/render/icon_draw.h"
#include "server/render/state_colors.h"

namespace qe {
namespace {

constexpr int kFlagSymbolDrawing = 56;
constexpr int kFlagScrollArrowKind14 = 104;
constexpr int32_t kServerColour270 = 270;

struct Symbol {
  int32_t area;
  int32_t slot;
  bool arrow;
};

bool symbol_of(int32_t code, Symbol* out) {
  switch (code & 0x7fffffff) {
    case kSymbolClose: *out = {kAreaClose, 3, false}; return true;
    case kSymbolMaximise: *out = {kAreaMaximise, 4, false}; return true;
    case kSymbolMinimise: *out = {kAreaMinimise, 5, false}; return true;
    case kSymbolUp: *out = {kAreaUp, 8, true}; return true;
    case kSymbolDown: *out = {kAreaDown, 9, true}; return true;
    case kSymbolLeft: *out = {kAreaLeft, 6, true}; return true;
    case kSymbolRight: *out = {kAreaRight, 7, true}; return true;
    default: return false;
  }
}

int32_t style_of_record(const design_style* record) {
  for (int32_t i = 0; i < kThemeStyles; ++i)
    if (record && theme_style(i) == record) return i;
  return -1;
}

bool symbols_transparent(const obj_rec* obj) {
  if (!obj) return false;
  const design_style* s = nullptr;
  switch (obj->typ) {
    case QE_FIRSTOBJECT: case QE_L_BOX: case QE_G_BOX: case QE_I_BOX: case QE_BITMAP:
      s = theme_style(object_style_index(obj));
      break;
    case QE_REGISTER: s = theme_style(1); break;
    default: break;
  }
  return s && (style_flag_word(*s) & kStyleTransparentSymbols);
}

int32_t darker(int32_t c) { return is_palette_index(c) ? server_palette().shade_dark[size_t(c)] : c; }
int32_t lighter(int32_t c) { return is_palette_index(c) ? server_palette().shade_light[size_t(c)] : c; }

// The colours of steps 6: colour, close-button colour and icon frame colour.
void symbol_colours(const design_style& own, uint32_t flags, int32_t state, const obj_rec* obj, bool transparent,
                    int32_t* colour, int32_t* close, int32_t* icon_frame) {
  *colour = 35, *close = 0;
  if (!(flags & kStyleOwnColours)) return;
  const int32_t low = state & 0xffff;
  if ((low == 0 || low == 2) && (flags & kStyleSymbolsInactive)) {
    *colour = style_byte(own, 42), *close = style_byte(own, 43), *icon_frame = style_byte(own, 46);
    if (obj && obj->typ == QE_FIRSTOBJECT && transparent)
      if (const design_style* s = theme_style(object_style_index(obj))) *colour = *close = band_colour(*s, false);
  } else if ((low == 1 || low == 3) && (flags & kStyleSymbolsActive)) {
    *colour = style_byte(own, 40), *close = style_byte(own, 41), *icon_frame = style_byte(own, 44);
  }
  if (obj && (obj->attr & 0x1000) && obj->color != 0xff) *colour = obj->color;
  if (*colour == 0) *colour = 35;
}

// The frame hit test at the pointer names this button.
bool hot_part(const obj_rec* obj, const area_rec* areas, int32_t code) {
  int32_t x = 0, y = 0;
  if (const EventSources& src = event_sources(); src.pointer) src.pointer(&x, &y);
  const int32_t part = frame_hit_test(obj, areas, 0, x, y);
  switch (code & 0x7fffffff) {
    case kSymbolClose: return part == 14;
    case kSymbolMinimise: return part == 12;
    case kSymbolMaximise: return part == 13;
    default: return false;
  }
}

}  // namespace

SymbolDrawing& symbol_drawing() {
  static SymbolDrawing d;
  return d;
}

const void* symbol_icon(int32_t style, int32_t slot) {
  if (style == 7 || style == 9) {
    for (int32_t n = 0; n < rsc_slot_count(); ++n) {
      const rsc_rec* r = rsc_slot(n);
      if (!r || !r->name || !std::strstr(r->name, "UserDefinedSymbols")) continue;
      RscScope scope;
      if (rs_change(n) < 0) break;  // the slot number when it is made current
      if (const pool_entry* e = find_pool_item(QE_ICON_POOL, slot); e && e->data) return e->data;
      break;
    }
  }
  if (slot < 0 || slot >= kImageSlots) return nullptr;
  return image_slots()[slot].buffer;
}

void draw_style_symbol(const design_style* record, int32_t code, int32_t, int32_t state, obj_rec* obj,
                       const area_rec* areas) {
  const int32_t style = style_of_record(record);
  Symbol sym{};
  if (style < 0 || !symbol_of(code, &sym)) return;
  if (obj && !_qe_addr_check(reinterpret_cast<intptr_t>(obj))) return;
  if (!areas) {
    const window_rec* w = obj ? find_window_of_obj(obj) : nullptr;
    if (!w || !w->area_record) return;
    areas = static_cast<const area_rec*>(w->area_record);
  }
  const QeRect rect = areas->rect[sym.area];
  if (rect.w <= 0 || rect.h <= 0) return;

  DrawingState& ds = drawing_state();
  const int32_t saved_background = ds.background_colour;
  const SymbolDrawing saved_symbol = symbol_drawing();
  const int32_t saved_inset = current_frame_symbol_inset();
  const auto saved_shades = shade_table();
  SymbolDrawing& sd = symbol_drawing();

  const bool pressed = (state & kSymbolPressed) || (obj && obj == pressed_frame_object &&
                                                    pressed_frame_part == (code & 0x7fffffff));
  const bool hot = (state & kSymbolHot) || (obj && obj == mouse_over_object() && hot_part(obj, areas, code));
  const bool own_style = style == 7 || style == 9;
  const uint32_t flags = own_style ? style_flag_word(*record) : design_second_flags();
  const uint32_t extra = style_extra_flags(style);
  const bool transparent = symbols_transparent(obj);
  const bool window = obj && obj->typ == QE_FIRSTOBJECT;
  const bool own_buffer = window && get_window_buffer_mode(obj);

  int32_t colour = 35, close = 0, icon_frame = sd.icon_frame_colour;
  symbol_colours(own_style ? *record : *theme_style(0), flags, state, obj, transparent, &colour, &close,
                 &icon_frame);
  if (close == 0) close = colour;

  frame_style frame = symbol_frame(window ? *theme_style(0) : *record);
  if (own_buffer) {
    if (style_flag_word(*theme_style(0)) & kStyleTransparentSymbols) frame = {19, 0, 0, 0};
    else frame = hot || pressed ? frame_style{12, 2, 0, 0} : frame_style{7, 0, 0, 0};
    if (obj->attr & 0x1000) icon_frame = 15;
  }
  if (hot && window && frame.kind != 8) colour = lighter(colour), close = lighter(close);
  if (obj && obj->typ == QE_L_BOX && style == 9 && (extra & 0x1000000) && !(flags & 0x200)) frame = {7, 0, 0, 0};

  int32_t slot = sym.slot;
  if ((code & 0x7fffffff) == kSymbolMaximise && ((code & kSymbolRestore) || (obj && (obj->attr & 0x40)))) slot = 10;
  int32_t draw_colour = (code & 0x7fffffff) == kSymbolClose ? close : colour;
  if (sym.arrow) {
    draw_colour = has_own_backgrounds(*record) ? object_state_color(obj) : state_back_color(obj);
    if (extra & 0x4000)
      icon_frame = own_style ? style_byte(*record, 45) : design_colour_index(design_state().settings.symbol_color);
  }

  int32_t background = ds.background_colour;
  if (frame.kind > 9 || frame.kind == 4) {
    const uint32_t scroll = uint32_t(design_state().settings.scroll_colors) >> 16;
    if ((flags & 0x200000) || style_word(*record, 52) < border_width(*record)) background = int32_t(scroll & 0xff);
    if (obj && (obj->attr & 0x800) && obj->color == 0xfe) background = 254;
    const int32_t kind = state_background_kind(*record);
    if (sym.arrow && (kind == 4 || kind > 9)) {
      fill_object_background(obj, rect.x, rect.y, rect.w, rect.h, background);
      draw_state_background(obj, nullptr, sym.area <= kAreaDown ? 0x20000 : 0x10000, rect);
    }
  }
  if (flags & kStyleShadeTable) {
    fill_shade_table(draw_colour);
    icon_frame = -1;
  }
  const int was_drawing = set_state_flag(kFlagSymbolDrawing);
  int32_t kept_shade = -1;
  if (sym.arrow && frame.kind == 9 && frame.width == 0) {
    int32_t ring = draw_colour;
    if (pressed) {
      const bool light = colour_brightness(ring) > 128;
      for (int k = 0; k < 2; ++k) ring = light ? darker(ring) : lighter(ring);
    }
    const QeRect rings[2] = {rect, {rect.x + 1, rect.y + 1, rect.w - 2, rect.h - 2}};
    fill_frame_ring_rec(rings, obj, ring);
    kept_shade = lighter(draw_colour);
  } else if (frame.kind == 10 || frame.kind == 11) {
    fill_object_background(obj, rect.x, rect.y, rect.w, rect.h, background);
  }
  if (own_buffer || (obj && (extra & 0x1000000))) {
    if (!sym.arrow) {
      frame_button_mask(tree_head(obj), style);
      if (!transparent) sd.corner_radius = rect.h / 2 - 2;
    } else {
      sd.auto_corners = 1;
    }
  }
  frame_symbol_inset(slot);
  sd.icon_frame_colour = icon_frame;
  ds.background_colour = draw_colour;
  const uint8_t saved_alpha = draw_alpha;
  // Under a translucent drawing the symbol of a raised frame stays opaque.
  if (draw_alpha != 255 && frame.width > 0 && obj != mouse_over_object()) draw_alpha = 255;
  // Frames of kind 14 take white for the server colour 270 while they draw.
  int32_t* const colour_270 = frame.kind == 14 ? system_colour_slot(kServerColour270) : nullptr;
  const int32_t saved_270 = colour_270 ? *colour_270 : 0;
  const int was_arrow = sym.arrow && colour_270 ? set_state_flag(kFlagScrollArrowKind14) : 1;
  if (colour_270) *colour_270 = 15;
  draw_icon(rect, symbol_icon(style, slot), nullptr, draw_colour, pressed ? 1 : 0, &frame, 2, 1);
  if (colour_270) *colour_270 = saved_270;
  if (!was_arrow) clear_state_flag(kFlagScrollArrowKind14);
  draw_alpha = saved_alpha;

  if (transparent && kept_shade != -1) {
    set_colors(kept_shade, -1);
    const int32_t top = rect.y + rect.h - 1;
    if (sym.area == kAreaLeft || sym.area == kAreaRight) draw_line(rect.x, top, rect.x + rect.w, top);
    else draw_line(rect.x, rect.y, rect.x, rect.y + rect.h);
  }
  if (border_kind(*record) == 7 && frame.kind == 2) {
    select_neutral_pen();
    draw_rect(rect.x, rect.y, rect.w, rect.h, -1);
  }
  if (!was_drawing) clear_state_flag(kFlagSymbolDrawing);
  ds.background_colour = saved_background;
  sd = saved_symbol;
  set_frame_symbol_inset(saved_inset);
  shade_table() = saved_shades;
}

}  // namespace qe
