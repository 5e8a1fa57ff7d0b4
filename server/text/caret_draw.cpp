#include "server/text/caret_draw.h"

#include <algorithm>
#include <vector>

#include "server/core/design_colors.h"
#include "server/core/obj_visible.h"
#include "server/core/request_loop.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/forms/standin_focus.h"
#include "server/forms/standin_form_open.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/render/draw2d.h"
#include "server/render/object_colors.h"
#include "server/render/object_text_colors.h"
#include "server/render/server_palette.h"
#include "server/render/visible_pieces.h"
#include "server/text/caret.h"
#include "server/text/font_cache.h"
#include "server/text/lists/list_draw.h"
#include "server/text/lists/list_draw_detail.h"
#include "server/text/text_output.h"
#include "server/win32/gdi_objects.h"

namespace qe {
namespace {

constexpr int32_t kAttrNoCaretFill = 0x1000;
constexpr uint8_t kDefaultColour = 255;

bool is_list_like(int32_t type) { return type == QE_L_BOX || type == QE_I_BOX; }

obj_rec* remembered_object() {
  const CaretRecord& c = caret_record();
  const int32_t resource = current_rsc();
  if (c.resource >= 0 && c.resource != resource) make_resource_current(c.resource);
  obj_rec* o = c.tree >= 0 ? find_obj(c.tree, c.object) : nullptr;
  if (current_rsc() != resource) make_resource_current(resource);
  return o;
}

uint32_t rgb(int32_t colour) { return palette_entry(colour) & 0xFFFFFF; }

// Packed RGB as colour values carry it (red in the top byte).
int32_t packed(uint32_t rgb) {
  return int32_t((rgb >> 16 & 0xFF) << 24 | (rgb >> 8 & 0xFF) << 16 | (rgb & 0xFF) << 8);
}

// The rectangle inside the object; false when nothing of it is left.
bool inside_object(const obj_rec* o, QeRect* r) {
  const QeRect box{o->x, o->y, o->width, o->height};
  return intersect_rects(*r, box, r) != 0 && r->w > 0 && r->h > 0;
}

// The fill stays inside the work area of a text list that has the focus of
// the top window: a caret at its edge must not paint over frame or bars.
bool inside_focused_list(QeRect* r) {
  const std::vector<window_rec>& stack = window_stack();
  const obj_rec* focused = !stack.empty() ? stack.back().active_input : nullptr;
  if (!focused || focused->typ != QE_L_BOX) return true;
  const QeRect area = list_work_area(focused);
  return intersect_rects(*r, area, r) != 0 && r->w > 0 && r->h > 0;
}

// A repeat of the last draw while the window is drawn into its own buffer:
// that picture is fresh, so a hidden caret must not be drawn into it.
bool hidden_in_fresh_buffer() {
  const int32_t* flag = caret_record().shown_flag;
  return flag && *flag == 0 && test_state_flag(kFlagOwnBuffer);
}

}  // namespace

void caret_set_colors(const obj_rec* o) {
  if (!o) return;
  CaretRecord& c = caret_record();
  if (o->typ == QE_ETEXT || o->typ == QE_COMBO_BOX || o->typ == QE_SPIN_CONTROL) c.caret_colour = object_back_color(o);
  else if (is_list_like(o->typ)) c.caret_colour = list_background(o);
  else c.caret_colour = object_color(o);
  if (o->font_fcolor != kDefaultColour) c.text_colour = o->font_fcolor;
  else c.text_colour = is_list_like(o->typ) ? list_text_colour(o) : object_text_color(o);
  c.select_text_colour = list_select_text_color(is_list_like(o->typ) ? o : nullptr);
}

void caret_redraw_char(const QeRect& rect, int32_t state, int32_t colour) {
  CaretRecord& c = caret_record();
  if (!c.line) return;
  const bool selecting = edit_field_record().sel_start != edit_field_record().sel_end;
  int32_t ink = state ? (selecting ? c.text_colour : c.select_text_colour)
                      : (selecting ? c.select_text_colour : c.text_colour);
  if (rgb(ink) == rgb(colour)) ink = packed(~rgb(ink) & 0xFFFFFF);
  const DrawingState& d = drawing_state();
  const QeRect saved_clip = d.clip;
  QeRect clip{rect.x + d.origin_x, rect.y + d.origin_y, rect.w, rect.h};
  if (d.clip_on && !intersect_rects(clip, saved_clip, &clip)) return;
  const FontState font = font_state();
  (void)LoadFont(std::max(8, c.font_height), nullptr, c.font_type);
  const int32_t old_ink = set_text_color(ink, -1);
  set_clip(&clip);
  render_text(c.line_x, c.line_y, c.line);
  set_clip(&saved_clip);
  (void)set_text_color(old_ink, -1);
  restore_font_state(font);
}

void draw_caret(obj_rec* object, const QeRect* rect, int32_t colour, int32_t state, int32_t* shown_flag) {
  CaretRecord& c = caret_record();
  if (!rect && state == -1 && !shown_flag) {
    if (hidden_in_fresh_buffer()) return;
    rect = &c.drawn_rect;
    state = c.drawn_state;
  }
  note_form_open_call("draw_caret", {rect ? rect->x : -1, rect ? rect->y : -1, colour, state});
  if (!rect) return;
  const QeRect at = *rect;
  if (!object && !(object = remembered_object())) {
    error_word = -1;
    return;
  }
  QeRect r = at;
  if (!obj_is_visible(object) || !inside_object(object, &r)) return;
  const bool xor_block = is_list_like(object->typ);
  int32_t fill = 0;
  if (xor_block) {
    (void)set_draw_mode(1);
    fill = packed(rgb(list_background(object)) ^ rgb(list_text_colour(object)));
  } else {
    const bool selecting = edit_field_record().sel_start != edit_field_record().sel_end;
    const int32_t hidden = selecting ? (object->active_color == kDefaultColour ? design_state().select_color
                                                                                : object->active_color)
                                     : c.caret_colour;
    fill = state ? (selecting ? c.caret_colour : c.text_colour) : hidden;
  }
  if (inside_focused_list(&r)) {
    if (!(object->attr & kAttrNoCaretFill)) fill_area_rec(r, fill);
    if (!xor_block) caret_redraw_char(r, state, fill);
  }
  (void)set_draw_mode(0);
  c.drawn_rect = at;
  c.drawn_state = state;
}

}  // namespace qe
