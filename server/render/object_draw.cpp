// One object into its window. Every piece of drawing state touched here is
// saved on entry and restored on each way out: drawers re-enter obj_draw.
#include "server/render/object_draw.h"

#include <algorithm>
#include <array>
#include <utility>

#include "library/core/heap.h"
#include "library/objects/objects.h"
#include "server/core/design_colors.h"
#include "server/core/obj_visible.h"
#include "server/core/request_loop.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/objects/object.h"
#include "server/objects/object_fonts.h"
#include "server/objects/set_handlers.h"
#include "server/objects/trees.h"
#include "server/render/box_fills.h"
#include "server/render/button_draw.h"
#include "server/render/draw2d.h"
#include "server/render/line_objects.h"
#include "server/render/server_palette.h"
#include "server/render/object_colors.h"
#include "server/render/object_drawers.h"
#include "server/render/object_geometry.h"
#include "server/render/object_text_boxes.h"
#include "server/render/object_text_colors.h"
#include "server/render/text_boxes.h"
#include "server/text/font_cache.h"
#include "server/win32/draw_targets.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/text_metrics.h"

namespace qe {
namespace {

constexpr uint32_t kAttrHalfIntensity = 0x10;
constexpr uint32_t kAttrTransparent = 0x1000;
constexpr uint32_t kAttrLowered = 0x400000;
constexpr uint32_t kAttrRaised = 0x800000;
constexpr int kFlagDisabledLook = 27;
constexpr int kFlagDrawAnyway = 87;
constexpr int kFlagHidden = 58;

std::array<object_drawer, kObjectTypes>& drawers() {
  static std::array<object_drawer, kObjectTypes> table = [] {
    std::array<object_drawer, kObjectTypes> t;
    for (int32_t type = 0; type < kObjectTypes; ++type) t[size_t(type)] = builtin_object_drawer(type);
    return t;
  }();
  return table;
}

bool undrawable(int32_t type) {
  return type == 4 || type == QE_END_OF_TREE || type == QE_FIRSTOBJECT || type == 11 || type == QE_HELP_BOX;
}

// Whether the state flag 27 (disabled look) applies to the object.
bool disabled_look(const obj_rec* o) {
  const int32_t t = o->typ;
  const bool keeps_look = t == 1 || t == 3 || t == 6 || t == 21 || t == 24 || t == 32 || t == 35;
  if (!(o->handle & QE_SELECTABLE) && !keeps_look) return true;
  return (o->attr & kAttrHalfIntensity) && t != 2 && t != 6 && t != 10 && t != 32;
}

// What obj_draw changes and puts back.
struct SavedDrawing {
  DrawingState state = drawing_state();
  FontState font = font_state();
  int32_t flag27 = test_state_flag(kFlagDisabledLook);
  ~SavedDrawing() {
    drawing_state() = state;
    font_state() = font;
    if (flag27) set_state_flag(kFlagDisabledLook);
    else clear_state_flag(kFlagDisabledLook);
  }
};

constexpr uint32_t kAttrSymbol = 0x1;  // dialogue button drawn with its system symbol

// The system symbol drawn for the object, 0 none.
int32_t symbol_of(const obj_rec* o) {
  switch (o->typ) {
    case QE_LEFT_BOX: return 6;
    case QE_RIGHT_BOX: return 7;
    case QE_UP_BOX: return 8;
    case QE_DOWN_BOX: return 9;
    default: break;
  }
  if (!(o->attr & kAttrSymbol)) return 0;
  switch (o->typ) {
    case QE_CANCEL_BOX: return 14;
    case QE_OK_BOX: return 13;
    case QE_CONTINUE_BOX: return 16;
    case QE_YES_BOX: return 18;
    case QE_NO_BOX: return 15;
    default: return 0;
  }
}

bool text_button(int32_t type) {
  return type == QE_BTEXT || type == QE_BICON || type == QE_CANCEL_BOX || type == QE_OK_BOX ||
         type == QE_CONTINUE_BOX || type == QE_YES_BOX || type == QE_NO_BOX;
}

int32_t draw_text_button(obj_rec* o, const frame_style& f, int32_t back, int32_t text_colour) {
  const qe_wchar* text = o->text >= 0 ? reinterpret_cast<const qe_wchar*>(get_obj_text_ptr(o)) : nullptr;
  if (text && !*text) text = nullptr;
  qe_wchar marked[kHotkeyBufferUnits];
  if (text && (o->handle & QE_SELECTABLE)) text = mark_hotkey(text, o->hotkey, marked);
  (void)text_colour;
  draw_button_obj(o, 2, object_rect(o), &f, nullptr, text, back, 0, o->handle, o->attr);
  return 0;
}

int32_t default_draw(int32_t type, obj_rec* o, obj_rec* window, const frame_style& f, int32_t back, int32_t text) {
  if (const object_drawer& d = drawers()[size_t(type)]) return d(o, window, f, back, text);
  if (type == QE_TEXT) return draw_text_obj(o, window, back, text);
  if (type == QE_H_LINE || type == QE_V_LINE) {
    draw_line_object(o);
    return 0;
  }
  if (text_button(type) && !symbol_of(o)) return draw_text_button(o, f, back, text);
  return 0;  // sub-menus have no body; symbols come after; other types bring their own drawer
}

// The dialogue symbol of a button: the default look follows the focus in
// dialogue windows.
void draw_symbol(obj_rec* o, obj_rec* window, const frame_style& f, int32_t symbol, int32_t colour) {
  constexpr int16_t kDialogueWindow = 2;
  if (window->structur == kDialogueWindow) {
    if (!(o->handle & 0x200) && (o->handle & QE_KEYBOARD_FOCUS)) o->handle |= QE_DEFAULT;
    else o->handle &= ~uint32_t(QE_DEFAULT);
  }
  draw_button_obj(o, 1, object_rect(o), &f, &system_symbols[symbol][3], nullptr, colour, 0x10000, o->handle,
                  o->attr);
}

constexpr int kFlagMarkTint = 191;
constexpr int kFlagNoMarkTint = 103;
constexpr uint8_t kStatChecked = 0x2, kStatMarked = 0x10;

// Whether a marked object gets the translucent tint under it (it has no
// background of its own to show the mark).
bool takes_mark_tint(const obj_rec* o) {
  if (!(o->stat & kStatMarked) || !test_state_flag(kFlagMarkTint) || test_state_flag(kFlagNoMarkTint)) return false;
  if (server_palette().depth <= 8) return false;
  const bool line = o->typ == QE_H_LINE || o->typ == QE_V_LINE;
  return object_is_transparent(o) || line || (object_without_background(o) && !(o->stat & kStatChecked));
}

void draw_mark_tint(obj_rec* o, const QeRect& r) {
  const int32_t saved = set_draw_alpha(192);
  fill_box(r.x, r.y, r.w, r.h, 75, 70);
  (void)set_draw_alpha(saved);
  if (o->typ == QE_TEXT || o->typ == QE_GROUP_BOX) o->attr &= ~kAttrHalfIntensity;
  o->handle |= QE_SELECTABLE;
}

void draw_mark_outline(const QeRect& r) {
  const int32_t line = drawing_state().line_colour, index = drawing_state().colour_index;
  (void)set_colors(71, 71);
  draw_rect(r.x, r.y, r.w, r.h, -1);
  (void)set_colors(line, index);
}

constexpr int kFlagKeepFocusBits = 235;
constexpr uint32_t kHandleEditableEntry = 0x1000000;

// The focus bit follows the window's active input object.
void update_focus_bit(obj_rec* o, const window_rec* w) {
  if (test_state_flag(kFlagKeepFocusBits)) return;
  if (w->active_input == o) {
    if ((o->handle & QE_SELECTABLE) && w->focus_state > 0) o->handle |= QE_KEYBOARD_FOCUS;
    return;
  }
  o->handle &= ~uint32_t(QE_KEYBOARD_FOCUS);
  if (obj_type_no_input(o)) o->handle &= ~kHandleEditableEntry;
}

}  // namespace

void set_object_drawer(int32_t type, object_drawer drawer) {
  if (type < 0 || type >= kObjectTypes) return;
  drawers()[size_t(type)] = drawer ? std::move(drawer) : builtin_object_drawer(type);
}

QeRect object_rect(const obj_rec* obj) {
  if (!obj) return {0, 0, 0, 0};
  return {obj->x, obj->y, obj->width, obj->height};
}

int32_t object_is_visible(const obj_rec* obj) {
  if (!obj || !find_window_of_obj(obj)) return 0;
  return obj_is_visible(obj);
}

void draw_corner_marks(const QeRect& r, int32_t colour) {
  if (r.w <= 0 || r.h <= 0) return;
  const int32_t right = r.x + r.w - 1, top = r.y + r.h - 1;
  if (r.w < 8 || r.h < 8) {  // too small for corners: a dotted outline
    for (int32_t x = r.x; x <= right; x += 2) {
      fill_area(x, r.y, 1, 1, colour);
      fill_area(x, top, 1, 1, colour);
    }
    for (int32_t y = r.y; y <= top; y += 2) {
      fill_area(r.x, y, 1, 1, colour);
      fill_area(right, y, 1, 1, colour);
    }
    return;
  }
  constexpr int32_t kArm = 4;
  fill_area(r.x, r.y, kArm, 1, colour);
  fill_area(r.x, r.y, 1, kArm, colour);
  fill_area(right - kArm + 1, r.y, kArm, 1, colour);
  fill_area(right, r.y, 1, kArm, colour);
  fill_area(r.x, top, kArm, 1, colour);
  fill_area(r.x, top - kArm + 1, 1, kArm, colour);
  fill_area(right - kArm + 1, top, kArm, 1, colour);
  fill_area(right, top - kArm + 1, 1, kArm, colour);
}

int32_t draw_text_obj(obj_rec* o, obj_rec*, int32_t background, int32_t text_colour) {
  if (o->attr & kAttrLowered) o->design = 12;
  else if (o->attr & kAttrRaised) o->design = 0;
  const qe_wchar* text = o->text >= 0 ? reinterpret_cast<const qe_wchar*>(get_obj_text_ptr(o)) : nullptr;
  frame_style frame{0, 0, 0, 0};
  int32_t drawn_by_body = 0;
  if (o->design == 0xFF) {
    // Without a frame number the text sizes itself to the font.
    const FontState& f = font_state();
    int32_t cell = f.char_width, line = f.line_height;
    (void)get_font_metrics(f.height, f.type, &cell, &line, nullptr);
    o->height = line + 4;
    o->width = text && *text ? text_width(text) + 4 : cell * 10;
    frame.kind = 9;  // entry 13 draws a plain single ring
  } else if (o->design == 12) {
    frame = {9, 1, 0, 0};
  } else if (o->design == 0) {
    frame = {8, 2, 0, 0};
  } else {
    drawn_by_body = 1;
  }
  if (o->attr & kAttrTransparent) {
    frame = {9, 0, 0, 0};
    background = -2;  // nothing behind the letters
    o->color = 0xFF;
    drawn_by_body = 1;
  }
  qe_wchar marked[kHotkeyBufferUnits];
  if (text && !(o->attr & kAttrHalfIntensity)) text = mark_hotkey(text, o->hotkey, marked);
  if (text_colour != -1) {
    // The box draws in the current colour: the object's, for the renderer too.
    (void)set_text_color(text_colour, -1);
    drawing_state().text_colour = text_colour;
    font_state().text_colour = text_colour;
  }
  draw_object_text_box_at(o, background, text, 0, &frame, 0, o->attr);
  return drawn_by_body;
}

void draw_obj_typs(obj_rec* tree, int32_t owner, int32_t page) {
  if (!tree || tree->typ != QE_FIRSTOBJECT) return;
  constexpr uint32_t kAttrHidden = 0x100;
  constexpr uint8_t kMark = kFlagACopied;  // the tree mark: drawn already
  // Registers last: their pages' objects draw over what lies below them.
  for (const bool registers : {false, true})
    for (obj_rec* o = tree + 1; o->typ != QE_END_OF_TREE; ++o) {
      if ((o->typ == QE_REGISTER) != registers) continue;
      if (o->refer_to_obj != owner || o->refer_to_nr != page) continue;
      if (o->typ == QE_SUB_MENU || (o->attr & kAttrHidden) || (o->flag_a & kMark)) continue;
      o->flag_a |= kMark;
      if (!obj_is_visible(o)) continue;
      if (o->typ == QE_H_LINE) o->height = std::max(o->height, 1);  // lines at least 1 thick
      if (o->typ == QE_V_LINE) o->width = std::max(o->width, 1);
      (void)obj_draw(o, tree);
    }
}

int32_t obj_draw(obj_rec* obj, obj_rec* window) {
  if (!obj) return 0;
  window_rec* w = find_window_of_obj(obj);
  if (!w || !w->tree) return 0;  // no window shows the object
  // A small number or a record of another tree is not this object's window.
  if (!window || !_qe_addr_check(reinterpret_cast<intptr_t>(window)) || (window != w->tree && window != tree_head(obj)))
    window = w->tree;
  SavedDrawing saved;
  draw_env* env = alloc_env();
  struct EnvGuard {
    draw_env* e;
    ~EnvGuard() { free_env(e); }
  } env_guard{env};
  if (!test_state_flag(kFlagDrawAnyway) && (!object_is_visible(obj) || test_state_flag(kFlagHidden))) return 0;
  (void)object_shade_colors(obj);
  if (select_object_window(window) < 0) return 0;
  (void)select_window_area(window, 0);
  update_focus_bit(obj, w);
  if (disabled_look(obj)) set_state_flag(kFlagDisabledLook);
  const text_colors colours = object_text_colors(obj);
  int32_t background = colours.back;
  const int32_t text = colours.text;
  DrawingState& ds = drawing_state();
  ds.current_color = background;
  frame_style frame{};
  (void)object_frame_style(obj, &frame);
  (void)select_obj_font(obj, text, -1);
  int32_t result = 0;
  int32_t frame_drawn = 0;
  const bool tint = takes_mark_tint(obj);
  const QeRect outer = object_outer_rect(obj);
  if (tint) draw_mark_tint(obj, outer);
  if (undrawable(obj->typ)) {
    error_word = kErrUndrawableType;
    result = -1;
  } else {
    frame_drawn = default_draw(obj->typ, obj, window, frame, background, text);
    if (const int32_t symbol = symbol_of(obj)) draw_symbol(obj, window, frame, symbol, text);
  }
  if (tint) draw_mark_outline(outer);
  if (window->event_mode > 0 && (frame_drawn || (object_is_transparent(obj) && obj->typ != QE_H_LINE &&
                                                 obj->typ != QE_V_LINE)))
    draw_corner_marks(object_rect(obj), background == 0 ? 7 : 0);
  return result;
}

}  // namespace qe
