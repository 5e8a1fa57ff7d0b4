// Label colours are the highlight of selected objects: derived from the
// object colour so that a selection shows on any background.
#include "server/render/object_text_colors.h"

#include <utility>

#include "server/core/design_colors.h"
#include "server/forms/draw_env.h"
#include "server/objects/object.h"
#include "server/render/object_colors.h"
#include "server/render/server_palette.h"
#include "server/objects/trees.h"
// The client API's bit names after the server's headers.
#include "library/objects/objects.h"

namespace qe {
namespace {

constexpr uint32_t kTextRaised = 0x800000;
constexpr uint8_t kSelectedStats = 0x1 | 0x2 | 0x8;

bool button_like(int16_t t) {
  return t == QE_BTEXT || t == QE_CANCEL_BOX || t == QE_BICON || t == QE_OK_BOX || (t >= 17 && t <= 19);
}

int32_t luminance_of(int32_t colour) {
  const uint32_t e = palette_entry(colour);
  return int32_t((e & 0xFF) + (e >> 8 & 0xFF) + (e >> 16 & 0xFF)) / 3;
}

// Buttons framed with kind 0: a shade of their colour, lighter while they
// rise under the pointer.
int32_t flat_button_shade(const obj_rec* o) {
  if (!button_like(o->typ)) return -1;
  frame_style f{};
  // In its tree: the frame entry of a dialogue button depends on its window
  // (and sets its alignment bits, as it does whenever it is drawn).
  (void)object_frame_style(const_cast<obj_rec*>(o), &f);
  if (f.kind != 0) return -1;
  constexpr uint32_t kRaise = 0x800 | 0x1000;
  constexpr uint8_t kPressed = 0x8;
  const bool lit = (o->handle & kRaise) && !(o->stat & kPressed) && (o->handle & QE_SELECTABLE);
  return shade_color_of(object_color(o), lit ? 3 : 0);
}

// A 32 x 32, 16-colour icon image whose opaque pixels all have value 0.
bool all_black_icon(const uint8_t* p) {
  if (!p || p[2] != 1 || p[4] != 1 || p[6] != 32 || p[7] != 32 || p[8] != 16) return false;
  constexpr size_t kColour = 126, kMask = 126 + 512;
  for (size_t i = 0; i < 1024; ++i) {
    if (p[kMask + i / 8] & (1u << (i % 8))) continue;  // masked: not drawn
    const uint8_t pair = p[kColour + i / 2];
    if ((i % 2 ? pair & 0x0F : pair >> 4) != 0) return false;
  }
  return true;
}

int32_t last_draw_class = 1;

}  // namespace

int32_t object_label_color(const obj_rec* o) {
  if (!o) return -1;
  const int32_t own = button_like(o->typ) && (o->attr & kTextRaised) ? uint8_t(o->v_step) : o->active_color;
  if (own != 255) return own;
  if (const int32_t shade = flat_button_shade(o); shade != -1) return shade;
  const int32_t colour = object_color(o);
  if (colour == -1) return drawing_state().base_colour;
  if (o->typ == QE_SWITCH) return colour;
  const DesignState& d = design_state();
  if (colour == d.label_color && d.label_value != -1) return d.label_value;
  if (colour == 15) return 32;
  if (colour > 149 && colour < 256) {  // a loaded colour: a little darker
    const uint32_t e = palette_entry(colour);
    return rgb_to_index(int((e >> 16 & 0xFF) * 9 / 10), int((e >> 8 & 0xFF) * 9 / 10), int((e & 0xFF) * 9 / 10));
  }
  if (colour >= 0 && colour < 256) {
    const uint8_t listed = d.label_table[size_t(colour)];
    if (listed || colour == 61) return listed;
  }
  return colour;
}

text_colors object_text_colors(const obj_rec* o) {
  text_colors c;
  if (!o) return c;
  c.object = object_color(o);
  const bool selected = (o->stat & kSelectedStats) && (o->handle & QE_SELECTABLE);
  const int32_t label = selected ? object_label_color(o) : -1;
  c.back = selected ? label : c.object;
  c.text = o->font_fcolor == 255 ? -1 : o->font_fcolor;
  if (selected && c.text == label && c.text >= 0) {
    const uint32_t e = palette_entry(label);
    c.text = rgb_to_index(int(255 - (e >> 16 & 0xFF)), int(255 - (e >> 8 & 0xFF)), int(255 - (e & 0xFF)));
  }
  if (c.text == -1) {
    const int32_t reference = o->typ == QE_SWITCH ? drawing_state().current_color : c.back;
    const int32_t design_text = design_state().text_color >= 0 ? design_state().text_color : 0;
    c.text = reference > 253 || reference < 0 || luminance_of(reference) > 128 ? design_text : 15;
  }
  if (o->typ == QE_BICON && c.text == 15 && all_black_icon(get_obj_image(o))) {
    c.swapped_map = icon_color_map();
    std::swap((*c.swapped_map)[0], (*c.swapped_map)[15]);
  }
  return c;
}

int32_t object_text_color(const obj_rec* o) {
  if (!o) return -1;
  const DesignState& d = design_state();
  if (o->handle & QE_SELECTABLE) {
    if (o->font_fcolor != 255) return o->font_fcolor;
    if ((o->handle & QE_KEYBOARD_FOCUS) && d.focus_text_color != -1) return d.focus_text_color;
    return d.text_color;
  }
  // Disabled: halfway between the object colour and the disabled text.
  const uint32_t a = palette_entry(object_color(o));
  const uint32_t b = palette_entry(d.disabled_text_color != -1 ? d.disabled_text_color : 8);
  auto mid = [&](int shift) { return int(((a >> shift & 0xFF) + (b >> shift & 0xFF)) / 2); };
  return rgb_to_index(mid(16), mid(8), mid(0));
}

int32_t object_back_color(const obj_rec* o) {
  if (!o) return -1;
  if (o->color != 0xFF) return o->color;
  if (!(o->handle & QE_SELECTABLE)) return object_color(o);
  const DesignState& d = design_state();
  if ((o->handle & QE_KEYBOARD_FOCUS) && d.focus_back_color != -1) return d.focus_back_color;
  if (d.input_back_color != -1) return d.input_back_color;
  return drawing_state().base_colour;
}

int32_t object_draw_class(const obj_rec* o) {
  if (!o) return last_draw_class;
  switch (o->typ) {
    case QE_BTEXT: case QE_SWITCH: last_draw_class = 2; break;
    case QE_ETEXT: case QE_COMBO_BOX: last_draw_class = int32_t(0x80000002u); break;
    default: last_draw_class = 1; break;
  }
  return last_draw_class;
}

int32_t object_draw_subclass(const obj_rec* o) { return o && o->typ == QE_SWITCH ? 5 : 0; }

}  // namespace qe
