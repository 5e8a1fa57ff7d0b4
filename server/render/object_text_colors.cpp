// Label colours are the highlight of selected objects: derived from the
// object colour so that a selection shows on any background.
#include "server/render/object_text_colors.h"

#include "server/core/design_colors.h"
#include "server/forms/draw_env.h"
#include "server/objects/object.h"
#include "server/render/object_colors.h"
#include "server/render/server_palette.h"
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

}  // namespace

int32_t object_label_color(const obj_rec* o) {
  if (!o) return -1;
  const int32_t own = button_like(o->typ) && (o->attr & kTextRaised) ? uint8_t(o->v_step) : o->active_color;
  if (own != 255) return own;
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
  return c;
}

}  // namespace qe
