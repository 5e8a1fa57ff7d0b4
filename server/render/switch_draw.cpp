// Switches and switch boxes. Every state flag set on the way is put back on
// each way out: switches are drawn inside obj_draw, which others re-enter.
#include "server/render/switch_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "server/core/core_tables.h"
#include "server/core/design_colors.h"
#include "server/core/standin_server.h"
#include "server/forms/draw_env.h"
#include "server/forms/focus.h"
#include "server/forms/standin_forms.h"
#include "server/forms/theme_styles.h"
#include "server/objects/object.h"
#include "server/objects/trees.h"
#include "server/render/button_draw.h"
#include "server/render/check_marks.h"
#include "server/render/draw2d.h"
#include "server/render/object_colors.h"
#include "server/render/object_text_boxes.h"
#include "server/render/server_palette.h"
#include "server/render/state_colors.h"
#include "server/render/text_boxes.h"
#include "server/win32/primitives.h"
#include "server/objects/state_flag_scope.h"
#include "server/core/design_load.h"
#include "server/core/memory.h"
#include "server/render/pictures/bitmap_draw.h"
#include "server/render/pictures/image_draw.h"
#include "server/vector/gbox/attr_eval.h"
#include "server/vector/gbox/object_boxes.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/surface.h"

namespace qe {
namespace {

constexpr uint32_t kHandleSelectable = 0x1, kHandleFocus = 0x400, kHandleRadio = 0x800;
constexpr uint32_t kHandleNoFocusMark = 0x200;
constexpr uint32_t kAttrTextRaised = 0x800000;
constexpr uint8_t kStatChecked = 0x2;
constexpr int kFlagMouseOver = 89, kFlagFramed = 94, kFlagNoPress = 95, kFlagEditText = 99;
constexpr int kFlagStateSymbol = 158;
constexpr int32_t kLookFrameColour = 0x2;
constexpr int32_t kModeSunken = 5;
constexpr int kFlagVectorSwitch = 257;
constexpr uint32_t kAttrGboxSetUp = 0x1900, kAttrInvisible = 0x100;
constexpr int32_t kSwitchViewMode = 0x60aa01, kViewNotSelectable = 0x1000000;
constexpr int32_t kSetValue = 32;  // the value of a named element
constexpr int64_t kLargestFigure = int64_t(1) << 28;

frame_style entry_of(int32_t n) {
  const frame_style* t = core_tables().frame_styles;
  if (!t || n < 0 || n >= kFrameStyleCount) return {9, 1, 0, 0};
  return t[n];
}

int32_t dark_of(int32_t colour) {
  int32_t d = colour;
  shade_colors(colour, nullptr, &d);
  return d;
}

// A colour that shows on the current colour: 7 on white or nearly white, else
// the current colour's dark shade.
int32_t shade_on_current() {
  const int32_t c = drawing_state().current_color;
  if (c > 253 || color_brightness(c) >= 240) return 7;
  return dark_of(c);
}

void ring(const QeRect& r, int32_t colour) {
  if (r.w <= 0 || r.h <= 0) return;
  fill_area(r.x, r.y, r.w, 1, colour);
  fill_area(r.x, r.y + r.h - 1, r.w, 1, colour);
  fill_area(r.x, r.y, 1, r.h, colour);
  fill_area(r.x + r.w - 1, r.y, 1, r.h, colour);
}

QeRect inset(const QeRect& r, int32_t by) { return {r.x + by, r.y + by, r.w - 2 * by, r.h - 2 * by}; }

// Every second pixel of the ellipse inside r: the focus mark of a radio box.
void dotted_ellipse(const QeRect& r, int32_t colour) {
  if (r.w <= 1 || r.h <= 1) return;
  const double cx = r.x + (r.w - 1) / 2.0, cy = r.y + (r.h - 1) / 2.0;
  const double a = (r.w - 1) / 2.0, b = (r.h - 1) / 2.0;
  const int steps = std::max(8, int(2 * (a + b)));
  int last_x = INT32_MIN, last_y = INT32_MIN, n = 0;
  for (int i = 0; i < 2 * steps; ++i) {
    const double t = M_PI * i / steps;
    const int32_t x = int32_t(std::lround(cx + a * std::cos(t))), y = int32_t(std::lround(cy + b * std::sin(t)));
    if (x == last_x && y == last_y) continue;
    last_x = x, last_y = y;
    if (n++ % 2 == 0) fill_area(x, y, 1, 1, colour);
  }
}

// The box's colour: the design's switch colour where the object names none,
// else the base colour.
int32_t switch_colour(int32_t colour) {
  if (colour == -1) colour = design_looks().switch_color;
  if (colour == -1) colour = drawing_state().base_colour;
  return colour;
}

void draw_classic(obj_rec* o, const QeRect& box, int32_t colour, frame_style e, int32_t state, uint32_t handle) {
  const bool radio = handle & kHandleRadio;
  const bool selectable = handle & kHandleSelectable;
  DrawingState& ds = drawing_state();
  const int32_t saved_line = ds.line_colour, saved_index = ds.colour_index;
  const int32_t line = ds.current_color;
  (void)set_colors(line, -1);
  const bool opaque = line >= 0 && line != 254 && !object_is_transparent(o);
  if (!radio && opaque) fill_area(box.x, box.y, box.w, box.h, line);
  const int32_t fill = selectable ? switch_colour(colour) : ds.current_color;
  StateFlagScope framed(kFlagFramed, StateFlagScope::Mode::keep),
      no_press(kFlagNoPress, StateFlagScope::Mode::keep);
  int32_t frame_colour = -1;
  if ((e.kind == 12 || e.kind == 16) && (e.color_1 || (design_looks().look_flags & kLookFrameColour))) {
    set_state_flag(kFlagFramed);
    if (selectable) {
      frame_colour = e.color_1 ? e.color_1 : design_colour_index(design_state().settings.box_frame_color);
    } else {
      frame_colour = shade_on_current();
      set_state_flag(kFlagNoPress);
    }
  }
  {
    StateFlagScope edit(kFlagEditText, e.kind == 16 || e.kind == 13 ? StateFlagScope::Mode::set
                                                                 : StateFlagScope::Mode::keep);
    const text_box_frame frame = text_box_frame_of(e);
    draw_text_box(box.x, box.y, box.w, box.h, &frame, fill, nullptr, e.kind == 4 ? kModeSunken : 0,
                  int32_t(handle & ~0x01000004u), ds.text_colour);
  }
  if (frame_colour >= 0) ring(box, frame_colour);
  if (e.kind == 12) {
    if (test_state_flag(kFlagMouseOver)) {
      ring(inset(box, 1), 29);
      ring(inset(box, 2), 28);
    }
  }
  QeRect inner = box;
  if (e.kind == 16) inner = inset(inner, e.width & 0xffff);
  if (inner.w > 20) inner = inset(inner, 2);
  else if (inner.w >= 17) inner = inset(inner, 1);
  if (state & kStatChecked) draw_check_mark(inner.x, inner.y, inner.w, inner.h, radio ? 1 : 0, handle, e);
  if ((o->handle & kHandleFocus) && !(handle & kHandleNoFocusMark)) {
    if (radio) dotted_ellipse(QeRect{inner.x + 2, inner.y + 2, inner.w - 4, inner.h - 4}, line);
    else draw_cell_focus(inner, 0);
  }
  (void)set_colors(saved_line, saved_index);
}

}  // namespace

frame_style switch_box_entry(const obj_rec* o) {
  const uint8_t last = o->ext_data[7];
  return entry_of(last ? last : (o->handle & kHandleRadio) ? 16 : 9);
}

void draw_switch_body(obj_rec* o, const QeRect& box, int32_t colour, int32_t kind, int32_t state, uint32_t handle) {
  if (!o || box.w <= 0 || box.h <= 0) return;
  (void)kind;  // switches and switch boxes draw their box alike
  frame_style e = switch_box_entry(o);
  if (handle & kHandleRadio) {
    if (e.kind == 2) e.kind = 9;
    else if (e.kind == 10) e.kind = 13;
  } else if (e.kind == 4) {
    e.width = std::min(e.width & 0xffff, 1);
  }
  if (server_palette().depth > 8 && (e.kind == 12 || e.kind == 16)) {
    const int32_t checked = e.kind == 4 || (state & kStatChecked) ? 1 : 0;
    if (draw_switch_vector(checked, test_state_flag(kFlagMouseOver) ? 1 : 0, o, &box)) return;
  }
  draw_classic(o, box, colour, e, state, handle);
  clear_state_flag(kFlagNoPress);
}

bool draw_switch_vector(int32_t checked, int32_t mouse_over, obj_rec* o, const QeRect* r) {
  if (!o) return false;
  // Both figures or none: a design with one of them draws every box classically.
  gbox_rec* figure = (o->handle & kHandleRadio) ? switch_box_shape().box : check_box_shape().box;
  if (!switch_box_shape().box || !check_box_shape().box) return false;
  const bool selectable = o->handle & kHandleSelectable;
  const bool transparent = object_is_transparent(o);
  const QeRect area = r ? *r : QeRect{o->x, o->y, o->width, o->height};
  if (area.w < 1 || area.h < 1) return true;
  StateFlagScope vector_drawing(kFlagVectorSwitch, StateFlagScope::Mode::set);
  // The switch is a temporary graphic box while its figure draws, then itself
  // again on every way out.
  struct Restore {
    obj_rec* o;
    Object stored;
    ~Restore() { static_cast<Object&>(*o) = stored; }
  } restore{o, *o};
  Object box{};
  box.typ = QE_G_BOX;
  box.name = o->name;
  box.x = area.x, box.y = area.y, box.width = area.w, box.height = area.h;
  box.design = 255;
  box.color = transparent ? 255 : o->color;
  box.attr = kAttrGboxSetUp;
  box.handle = (o->handle & kHandleSelectable) | 0x8;
  box.refer_to_obj = o->refer_to_obj, box.refer_to_nr = o->refer_to_nr;
  box.structur = -1;
  static_cast<Object&>(*o) = box;
  const int32_t mode = kSwitchViewMode | (selectable ? 0 : kViewNotSelectable);
  o->attr &= ~kAttrInvisible;
  {
    const DrawnAsBox as(o, figure);
    const std::pair<const char*, int32_t> values[] = {
        {"STATUS", checked}, {"MOUSE_OVER", mouse_over}, {"DISABLED", selectable ? 0 : 1}};
    for (const auto& [name, value] : values) {
      gbox_attr_value v;
      v.number = value;
      (void)gbox_set_element_attr(o, figure, nullptr, 0, name, kSetValue, v, false, nullptr);
    }
  }
  // Drawn onto a surface of its own and put over the box by its alpha, so the
  // figure needs no window of its own.
  display_rec d{};
  d.bits_per_pixel = 32, d.width = area.w, d.height = area.h;
  d.bytes_per_line = area.w * 4;
  d.row_mode = 1;
  const int64_t bytes = (int64_t(area.w) * 4 + 4) * (int64_t(area.h) + 1);
  if (bytes > kLargestFigure) return true;
  auto* pixels = static_cast<uint8_t*>(mem_alloc(long(bytes)));
  if (!pixels) return true;
  surface_set_depth(pixels, kRowsTopDown, &d);
  const bool ok = d.rows && draw_box_onto(o, figure, mode, &d);
  if (ok) {
    // Bottom-up rows for the picture writer.
    std::vector<uint8_t> rows(size_t(area.w) * 4 * size_t(area.h));
    for (int32_t y = 0; y < area.h; ++y)
      std::memcpy(rows.data() + size_t(area.h - 1 - y) * area.w * 4, pixels + d.rows[y], size_t(area.w) * 4);
    const int saved = set_state_flag(kFlagPutWithAlpha);
    put_pixel_rows(area.x, area.y, area.w, area.h, 32, rows.data(), 255, 1, 1, nullptr);
    state_flag(kFlagPutWithAlpha, saved);
  }
  surface_free_bits(&d);
  mem_free(pixels);
  return true;
}

int32_t draw_switch_obj(obj_rec* o, obj_rec*, const frame_style&, int32_t, int32_t) {
  QeRect text_rect{}, box{};
  frame_style entry{}, box_entry{};
  (void)object_frame_insets(o, &text_rect, &box, &entry, &box_entry);
  if (o->design == 12) entry.width = 0;  // drawn flat
  StateFlagScope symbol(kFlagStateSymbol, StateFlagScope::Mode::keep);
  if (o->attr & kAttrTextRaised) {
    button_state_record states;
    (void)button_state_colors(o, &states);
    const uint8_t byte = uint8_t(uint16_t(o->h_step) >> 8);
    if (byte != 255 && (byte & 0x40)) set_state_flag(kFlagStateSymbol);
  }
  const int32_t current = drawing_state().current_color;
  const qe_wchar* text = o->text >= 0 ? reinterpret_cast<const qe_wchar*>(get_obj_text_ptr(o)) : nullptr;
  qe_wchar marked[kHotkeyBufferUnits];
  if (text && (o->handle & kHandleSelectable)) text = mark_hotkey(text, o->hotkey, marked);
  draw_object_text_box(o, text_rect.x, text_rect.y, text_rect.w, text_rect.h, current, text, 0, &entry,
                       int32_t(o->handle & ~0x01000004u), o->attr);
  if (!object_is_transparent(o)) fill_area(box.x, o->y, box.w, o->height, current);
  draw_switch_body(o, box, o->color == 0xff ? -1 : o->color, 1, o->stat, o->handle & ~0x01000604u);
  return o->design == 255 ? 1 : 0;
}

int32_t draw_switch_box_obj(obj_rec* o, obj_rec*, const frame_style&, int32_t, int32_t) {
  draw_switch_body(o, QeRect{o->x, o->y, o->width, o->height}, o->color == 0xff ? -1 : o->color, 22, o->stat,
                   o->handle);
  return 0;
}

}  // namespace qe
