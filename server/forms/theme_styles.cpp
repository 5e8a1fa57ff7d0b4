#include "server/forms/theme_styles.h"

#include "library/core/heap.h"
#include "server/core/api_area_server.h"
#include "server/core/core_tables.h"
#include "server/core/design_colors.h"
#include "server/core/event_queue.h"
#include "server/core/server.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/objects/lookup.h"
#include "server/objects/window_areas.h"
#include "server/render/server_palette.h"
#include "server/render/state_colors.h"

namespace qe {
namespace {

constexpr uint32_t kScaledWindow = 0x10000000;  // window record flag

bool active_state(int32_t state) { return state == 1 || state == 3; }
bool inactive_state(int32_t state) { return state == 0 || state == 2; }

int32_t base_colour() { return drawing_state().base_colour; }

// A task of that name holds a live slot.
bool task_connected(const char* name) {
  ServerArea& a = server_area();
  for (int32_t i = 1; a.attached() && i < a.tasks(); ++i) {
    const task_entry* e = a.entry(i);
    if (e && e->pid != -1 && e->pid != 0 && entry_name_is(*e, name)) return true;
  }
  return false;
}

int32_t input_mode() {
  const EventSources& s = event_sources();
  return s.pointer_mode ? s.pointer_mode() : 1;
}

// The first main-menu record of the tree before its end record, or null.
const obj_rec* main_menu_of(const obj_rec* head) {
  for (const obj_rec* r = head + 1; r->typ != QE_END_OF_TREE; ++r)
    if (r->typ == QE_MAIN_MENU) return r;
  return nullptr;
}

bool has_positive_size(const obj_rec* r) { return r->width > 0 && r->height > 0; }

}  // namespace

design_style* theme_style(int32_t index) {
  design_style* table = core_tables().design_styles;
  if (!table || index < 0 || index >= kThemeStyles) return nullptr;
  return &table[index];
}

int32_t object_style_index(const obj_rec* obj) {
  if (!obj || obj->typ == QE_REGISTER || obj->design >= kThemeStyles) return kRegisterStyle;
  return obj->design;
}

uint32_t design_style_flags() { return uint32_t(design_state().effective_flags); }
uint32_t design_second_flags() { return uint32_t(design_state().settings.flags_b); }

uint32_t style_extra_flags(int32_t style) {
  const design_style* s = theme_style(style);
  if (s && (style == 7 || style == 9)) return extra_flags(*s);
  return design_style_flags();
}

int32_t colour_brightness(int32_t colour) {
  const uint32_t e = palette_entry(colour);
  return int32_t(((e & 0xff) + ((e >> 8) & 0xff) + ((e >> 16) & 0xff)) / 3);
}

int32_t design_colour_index(int32_t value) {
  if (!is_packed_color(value)) return value;
  const Rgb c = unpack_rgb(value);
  return rgb_to_index(c.red, c.green, c.blue);
}

int32_t& touch_caption_minimum() {
  static int32_t minimum = 0;
  return minimum;
}

int32_t scale_percent(int32_t value) {
  const int32_t percent = server_state().scale;
  return percent ? int32_t(int64_t{value} * percent / 100) : value;
}

int32_t window_is_scaled(const obj_rec* obj) {
  if (!obj || !_qe_addr_check(reinterpret_cast<intptr_t>(obj))) return 0;
  const obj_rec* head = tree_head(const_cast<obj_rec*>(obj));
  if (!head) return 0;
  if (const window_rec* w = find_window_of_obj(head)) return (w->flags & kScaledWindow) ? 1 : 0;
  if (const obj_rec* menu = main_menu_of(head); menu && has_positive_size(menu)) return 0;
  return test_state_flag(kFlagScaleOption) && input_mode() == 2 ? 1 : 0;
}

int32_t in_scaled_group(const obj_rec* obj) {
  if (!obj || !_qe_addr_check(reinterpret_cast<intptr_t>(obj))) return 0;
  if (obj->typ == QE_FIRSTOBJECT) {
    const obj_rec* menu = main_menu_of(obj);
    return menu && !has_positive_size(menu) ? 1 : 0;
  }
  if (obj->typ != QE_SUB_MENU) return 0;
  for (const obj_rec* r = obj - 1;; --r) {
    if (r->typ == QE_FIRSTOBJECT) return 1;
    if (r->typ == QE_MAIN_MENU) return has_positive_size(r) ? 0 : 1;
  }
}

int32_t style_caption_height(const obj_rec* obj, int32_t style) {
  const design_style* s = theme_style(style);
  if (!s) return -1;
  const uint32_t field = caption_and_band(*s);
  if ((field & 0xffff) == 0xffff) return -1;
  int32_t height = int32_t(field & 0xff);
  if (obj && window_is_scaled(obj) && in_scaled_group(obj)) return scale_percent(height);
  if (test_state_flag(kFlagTouchSizes) && height < touch_caption_minimum() && task_connected("ReDidur"))
    height = touch_caption_minimum();
  return height;
}

int32_t theme_frame_insets(frame_style* out) {
  const CoreTables& t = core_tables();
  const design_style* first = theme_style(0);
  if (!out || !first || !t.frame_styles) return 0;
  const frame_style& line = t.frame_styles[1];
  auto write = [&](int32_t kind, int32_t width) {
    out->kind = kind;
    out->width = width;
    return 1;
  };
  if (design_second_flags() & 0x800000) {
    *out = t.frame_styles[14];
    return 1;
  }
  if (design_style_flags() & kDesignFlatMenus) return write(8, line.width);
  if (menu_band_inset(*first)) return border_kind(*first) == 4 ? 0 : write(8, line.width);
  if ((uint32_t(border_width(*first)) >> 16) || border_kind(*first) != 7) {
    const int32_t menu = design_state().settings.menu_color;
    if (menu == 15 || menu == 23 || menu == 24 || menu == 27) return write(0, 1);
    if (line.width >= 1) {
      *out = line;
      return 1;
    }
    return write(2, 2);
  }
  return (style_flag_word(*first) & kStyleFlat) ? write(0, 1) : write(8, line.width);
}

int32_t style_shade_mode(int32_t style) {
  if (design_style_flags() & kDesignFlatMenus) return 0;
  const design_style* s = theme_style(style);
  if (!s) return 2;
  if (menu_band_inset(*s)) return border_kind(*s) == 4 ? 3 : 0;
  const design_style* first = theme_style(0);
  const bool ring = border_kind(*s) == 7 || (style == 4 && first && border_kind(*first) == 7);
  if (!(uint32_t(border_width(*s)) >> 16) && ring) return (style_flag_word(*s) & kStyleFlat) ? 1 : 0;
  return 2;
}

int32_t style_text_color(const obj_rec* obj, int32_t active) {
  const int32_t style = object_style_index(obj);
  const design_style* s = theme_style(style);
  const int32_t base = base_colour();
  if (!s) return base;
  const bool window = obj && obj->typ == QE_FIRSTOBJECT;
  if (window || style == 7 || style == 9) {
    const uint32_t own = active ? kStyleOwnCaptionActive : kStyleOwnCaptionInactive;
    if ((style_flag_word(*s) & own) && style != 7) return caption_colour(*s, active != 0);
    return !window && colour_brightness(base) > 220 ? 35 : base;
  }
  int32_t colour = base;
  if (caption_text_look(*s) < 14 && colour_brightness(colour) > 240) colour = 35;
  if (!has_own_backgrounds(*s)) colour = pressed_shades(colour, colour, nullptr, nullptr, nullptr);
  return colour;
}

int32_t caption_text_color(const obj_rec* window, int32_t state) {
  const design_header& d = design_state().settings;
  const int32_t active = design_colour_index(d.caption_text_color);
  if (!window || !(window->attr & kAttrPlainText)) {
    if (inactive_state(state)) return design_colour_index(d.inactive_caption_text_color);
    return state == 5 ? 0 : active;
  }
  if (window->font_fcolor != 0xff) return window->font_fcolor;
  if (window->color == 0xff) return active;
  if (active != 0 && active != 15) return active;
  return colour_brightness(window->color) > 128 ? 0 : 15;
}

int32_t box_caption_color(const obj_rec* obj, int32_t state) {
  const int32_t style = object_style_index(obj);
  const design_style* s = theme_style(style);
  if (!s) return base_colour();
  if (obj && obj->typ != QE_FIRSTOBJECT && state == 5 && style != 7 && style != 9) {
    const int32_t base = base_colour();
    return caption_text_look(*s) < 14 && colour_brightness(base) > 240 ? 35 : base;
  }
  const uint32_t flags = style_flag_word(*s);
  if (state & 1) return (flags & kStyleBoxCaptionActive) ? band_colour(*s, true) : plain_box_caption_colour(*s);
  return (flags & kStyleBoxCaptionInactive) ? band_colour(*s, false) : plain_box_caption_colour(*s);
}

int32_t style_symbols_transparent(const obj_rec* obj) {
  if (obj && (obj->attr & kAttrPlainText)) return 0;
  const design_style* s = theme_style(object_style_index(obj));
  if (!s || style_word(*s, 20) != 0 || style_word(*s, 52) != 0) return 0;
  return (style_flag_word(*s) & kStyleTransparentSymbols) ? 1 : 0;
}

int32_t style_frame_color(const obj_rec* own, int32_t state, const obj_rec* obj, int32_t style, int32_t* light,
                          int32_t* dark) {
  const design_style* s = theme_style(style);
  const int32_t base = base_colour();
  int32_t colour = base;
  if (own && (own->attr & 0x400)) {
    // The frame colour byte that objects with attribute 0x400 carry in v_pos.
    colour = int32_t((uint32_t(own->v_pos) >> 8) & 0xff);
  } else if (s && (style_flag_word(*s) & kStyleOwnColours)) {
    const uint32_t flags = style_flag_word(*s);
    if (active_state(state) && (flags & kStyleOwnActiveFrame)) colour = active_frame_colour(*s);
    else if (inactive_state(state) && (flags & kStyleOwnInactiveFrame)) colour = inactive_frame_colour(*s);
    else if (style == 9 && obj) colour = obj->color;
  } else if (!style_flat_flags(style) && state != 4 && state != 5) {
    const design_header& d = design_state().settings;
    colour = design_colour_index(inactive_state(state) ? d.inactive_caption_color : d.active_caption_color);
  }
  int32_t l = -1, k = -1;
  shade_colors(colour, &l, &k);
  if (colour >= 9 && colour <= 14) k = colour - 8;
  if (light) *light = l;
  if (dark) *dark = k;
  return colour;
}

std::array<uint8_t, 16>& shade_table() {
  static std::array<uint8_t, 16> table{};
  return table;
}

void fill_shade_table(int32_t base) {
  static constexpr uint8_t kShadeOf[16] = {2, 3, 3, 3, 3, 3, 3, 4, 6, 4, 4, 6, 4, 4, 6, 7};
  uint8_t row[9] = {};
  make_shade_colors(base, row);
  for (size_t i = 0; i < 16; ++i) shade_table()[i] = row[kShadeOf[i]];
}

}  // namespace qe
