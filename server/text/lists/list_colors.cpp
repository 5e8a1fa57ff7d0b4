// The colours text lists are drawn in: defaults, selection colours of
// focused and unfocused lists and of table cells, and cell frame styles.
#include <algorithm>

#include "server/core/design_colors.h"
#include "server/core/window_stack.h"
#include "server/objects/object.h"
#include "server/render/server_palette.h"
#include "server/text/lists/list_draw.h"
#include "server/text/lists/list_model.h"

namespace qe {

namespace {

constexpr uint8_t kNoColour = 255;
constexpr uint32_t kHandleFocus = 0x400;
// When the design resolves no colour.
constexpr int32_t kFallbackBackground = 15, kFallbackText = 0, kFallbackSelect = 4;

int32_t or_fallback(int32_t colour, int32_t fallback) { return colour >= 0 ? colour : fallback; }

int32_t dark_of(int32_t colour) {
  int32_t dark = colour;
  (void)shade_colors(colour, nullptr, &dark);
  return dark;
}
int32_t light_of(int32_t colour) {
  int32_t light = colour;
  (void)shade_colors(colour, &light, nullptr);
  return light;
}

bool has_full_component(int32_t colour) {
  const uint32_t e = palette_entry(colour);
  return (e & 0xFF) == 0xFF || (e >> 8 & 0xFF) == 0xFF || (e >> 16 & 0xFF) == 0xFF;
}

int32_t mean_rgb(int32_t colour) {
  const uint32_t e = palette_entry(colour);
  return int32_t((e & 0xFF) + (e >> 8 & 0xFF) + (e >> 16 & 0xFF)) / 3;
}

// The designated input object of its window takes the focused look too.
bool takes_focused_look(const obj_rec* o) {
  if (list_focused(o)) return true;
  const window_rec* w = find_window_of_obj(o);
  return w && w->active_input == o && window_is_active(w);
}

}  // namespace

bool window_is_active(const window_rec* w) { return w && w->focus_state == 1; }

bool window_is_active(const obj_rec* object) { return object && window_is_active(find_window_of_obj(object)); }

bool list_focused(const obj_rec* o) { return o && (o->handle & kHandleFocus) && window_is_active(o); }

int32_t list_background(const obj_rec* o) {
  if (o->color != kNoColour) return o->color;
  return or_fallback(design_state().settings.list_color, kFallbackBackground);
}

int32_t list_text_colour(const obj_rec* o) {
  if (o->font_fcolor != kNoColour) return o->font_fcolor;
  return or_fallback(design_state().settings.text_color, kFallbackText);
}

int32_t list_select_background(const obj_rec* o) {
  const int32_t design = or_fallback(design_state().select_color, kFallbackSelect);
  if (!o) return design;
  if (takes_focused_look(o)) return o->active_color != kNoColour ? o->active_color : design;
  if (o->typ == QE_L_BOX && o->ext_data[2] != kNoColour) return o->ext_data[2];
  const int32_t colour = o->color;
  if (colour == kNoColour) return 8;
  if (mean_rgb(colour) > 220) {
    if (o->attr & 0x1000) return 8;
    if (colour == 15) return 65;
    return dark_of(colour);
  }
  int32_t shade = dark_of(colour);
  for (int i = 0; i < 2 && has_full_component(shade); ++i) shade = dark_of(shade);
  return shade;
}

int32_t list_select_text_color(const obj_rec* o) {
  const int32_t design = or_fallback(design_state().select_text_color, 15);
  if (!o) return design;
  if (!takes_focused_look(o) || (o->attr & 0x4)) {
    if (o->ext_data[6] != kNoColour) return o->ext_data[6];
    return list_text_colour(o);
  }
  return o->position != -1 ? uint8_t(o->position) : design;
}

int32_t cell_select_color(const obj_rec* o, int32_t colour) {
  const list_rec* l = text_list_of(o);
  if (!l || !l->cell_colors || colour == -1) return list_select_background(o);
  int32_t light = light_of(colour);
  if (list_focused(o)) light = light_of(light);
  return light == colour ? dark_of(colour) : light;
}

int32_t cell_frame_style(const obj_rec* o, int32_t column, int32_t line) {
  const int32_t own = int32_t(o->attr & 0xc00000);
  const list_rec* l = text_list_of(o);
  if (!l || !l->cell_frames || column < 0 || column >= l->tab_count || line < 0) return own;
  if (line >= l->line_count && line != 0) return own;
  if (line >= cell_rows(*l)) return own;
  switch (const int32_t v = l->cell_frames[int64_t(line) * l->tab_count + column]) {
    case 1: return 0;
    case 2: return 0x800000;
    case 3: return 0x400000;
    case -1: return own;
    default: return v;
  }
}

}  // namespace qe
