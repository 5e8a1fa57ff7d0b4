// One object into its window. Every piece of drawing state touched here is
// saved on entry and restored on each way out: drawers re-enter obj_draw.
#include "server/render/object_draw.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

#include "library/core/heap.h"
#include "library/objects/objects.h"
#include "server/core/design_colors.h"
#include "server/core/obj_visible.h"
#include "server/core/pointer_hover.h"
#include "server/core/request_loop.h"
#include "server/core/server_proto.h"
#include "server/core/window_stack.h"
#include "server/forms/button_event.h"
#include "server/forms/draw_env.h"
#include "server/forms/standin_focus.h"
#include "server/forms/standin_form_open.h"
#include "server/forms/standin_forms.h"
#include "server/forms/window_ops.h"
#include "server/objects/resources.h"
#include "server/objects/standin_object_changes.h"
#include "server/objects/object.h"
#include "server/objects/object_fonts.h"
#include "server/objects/set_handlers.h"
#include "server/objects/trees.h"
#include "server/objects/values/param_objects.h"
#include "server/render/box_fills.h"
#include "server/render/button_draw.h"
#include "server/render/draw2d.h"
#include "server/forms/focus.h"
#include "server/render/draw_background.h"
#include "server/render/icon_draw.h"
#include "server/render/line_objects.h"
#include "server/render/server_palette.h"
#include "server/render/object_colors.h"
#include "server/render/object_drawers.h"
#include "server/render/object_geometry.h"
#include "server/render/object_text_boxes.h"
#include "server/objects/text_queries.h"
#include "server/render/object_text_colors.h"
#include "server/render/redraw_state.h"
#include "server/render/mark_frames.h"
#include "server/render/standin_object_draw.h"
#include "server/render/text_boxes.h"
#include "server/render/translucent_objects.h"
#include "server/text/font_cache.h"
#include "server/win32/draw_targets.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/text_metrics.h"
#include "server/web/web_display.h"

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

// The draw flags of a button drawn with an image: its selected, checked and
// pressed bits, and that obj_draw has made sure the window shows.
int32_t image_button_flags(const obj_rec* o) { return (o->stat & 0xb) | 0x10000; }

// A text button, or an icon button with its image and label.
int32_t draw_text_button(obj_rec* o, const frame_style& f, int32_t back) {
  const qe_wchar* text = o->text >= 0 ? reinterpret_cast<const qe_wchar*>(get_obj_text_ptr(o)) : nullptr;
  // The dialogue buttons have no text of their own: theirs is the language's.
  if (is_standard_button(o->typ)) text = reinterpret_cast<const qe_wchar*>(standard_button_text(o->typ));
  if (text && !*text) text = nullptr;
  qe_wchar marked[kHotkeyBufferUnits];
  if (text && (o->handle & QE_SELECTABLE)) text = mark_hotkey(text, o->hotkey, marked);
  if (o->typ == QE_BICON)
    draw_button_obj(o, 1, object_rect(o), &f, get_obj_image(o), text, back, image_button_flags(o), o->handle, o->attr);
  else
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
  if (text_button(type) && !symbol_of(o)) return draw_text_button(o, f, back);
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
  draw_button_obj(o, 1, object_rect(o), &f, &system_symbols[symbol][3], nullptr, colour, image_button_flags(o),
                  o->handle, o->attr);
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
  const obj_rec* active = w->active_input;
  // The drop-down list of an edit field takes the focus of the field.
  if (!active && (o->handle & QE_KEYBOARD_FOCUS)) {
    const rsc_rec* r = rsc_slot(current_rsc());
    if (r && r->name && std::strcmp(r->name, "SelectList") == 0) active = o;
  }
  if (active == o) {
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
  const bool trace = server_protocol_on();
  if (trace) {
    char line[120];
    std::snprintf(line, sizeof line, "draw_obj_typs(%d,typ=%d,refer_to=%d,page=%d)", int(tree->name), -2, int(owner),
                  int(page));
    write_protocol_line(line);
  }
  struct Done {
    bool trace;
    ~Done() {
      if (trace) write_protocol_line("done");
    }
  } done{trace};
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
      (void)httpd_msg(reinterpret_cast<intptr_t>(o), 4, 0);
    }
}

namespace {

constexpr int kFlagHoverColours = 138, kFlagNoHoverRedraw = 255, kFlagTopWindowKept = 172;
constexpr int kFlagMouseOverLook = 89, kFlagDrawProtocol = 214;
constexpr int kFlagBackgroundNow = 107, kFlagBackgroundInRefresh = 109, kFlagNoBackground = 296;
constexpr char kEntryMarker = 0x0C, kExitMarker = char(0x9D);
constexpr uint8_t kRuntimeFrameSunken = 0x02;  // frame kind 12 or 13 drawn

void protocol_entry(const obj_rec* o, const window_rec* w) {
  if (!test_state_flag(kFlagDrawProtocol)) return;
  const DrawingState& ds = drawing_state();
  char line[200];
  std::snprintf(line, sizeof line, "%cobj_draw(%d,%d,typ=%d,x=%d,y=%d,w=%d,h=%d,refer_to=%d,page=%d)", kEntryMarker,
                w ? int(w->tree_number) : -1, int(o->name), int(o->typ), int(o->x + ds.origin_x),
                int(o->y + ds.origin_y), int(o->width), int(o->height), int(o->refer_to_obj), int(o->refer_to_nr));
  write_protocol_line(line);
}

void protocol_exit(int32_t result) {
  if (!test_state_flag(kFlagDrawProtocol)) return;
  char line[40];
  std::snprintf(line, sizeof line, "%cobj_draw()=%d", kExitMarker, int(result));
  write_protocol_line(line);
}

// The object under the pointer: a hover redraw of it runs the hover
// processing instead. True when that took over from drawing.
bool hover_takes_over(obj_rec* o) {
  obj_rec* over = mouse_over_object();
  if (o == over && !(o->handle & QE_SELECTABLE)) forget_mouse_over(), over = nullptr;
  RedrawState& rs = redraw_state();
  if ((o->stat & kStatMarked) || o != rs.hover_redraw_object || test_state_flag(kFlagHoverColours) ||
      test_state_flag(kFlagNoHoverRedraw))
    return false;
  forget_mouse_over();
  rs.hover_redraw_object = nullptr;
  process_hover();
  rs.hover_redraw_object = over;
  return true;
}

// The hover painter draws the object under the pointer during an area
// refresh. It draws through obj_draw again: without the highlight forgotten
// for the call, that draw would hand the object back to it without end.
bool hover_paints(obj_rec* o, window_rec* w) {
  if (o != mouse_over_object() || !redraw_state().window_refresh_active || test_state_flag(kFlagHoverColours) ||
      test_state_flag(kFlagTopWindowKept))
    return false;
  forget_mouse_over();
  draw_mouse_over(o);
  resume_mouse_over(w, o);
  return true;
}

constexpr uint32_t kAttrIconFrameColour = 0x400, kAttrIconTextBits = 0x8;
constexpr int kFlagIconTransparent = 56, kFlagIconHalf = 73;

// An icon: a 766-byte icon image as a grid with its text, any other image
// plainly in the object's rectangle.
int32_t draw_icon_obj(obj_rec* o) {
  const KeepFlag transparent(kFlagIconTransparent, (o->attr & kAttrTransparent) || test_state_flag(kFlagIconTransparent));
  const uint8_t* image = get_obj_image(o);
  if (!image) return 0;
  const KeepFlag half(kFlagIconHalf, (o->attr & kAttrHalfIntensity) || test_state_flag(kFlagIconHalf));
  if (!(image[2] == 1 && image[6] == 32 && image[7] == 32 && image[8] == 16)) {
    draw_plain_image(o, image, o->x, o->y, o->width, o->height);
    return 0;
  }
  const uint32_t v = uint32_t(o->v_pos);
  const int32_t columns = std::max<int32_t>(1, uint8_t(v >> 16)), rows = std::max<int32_t>(1, uint8_t(v >> 24));
  int32_t colour = object_is_transparent(o) || o->color == 0xFF ? 254 : o->color;
  if (columns == 1 && rows == 1) colour = 254;
  const int32_t text_bits = int32_t((o->attr & kAttrIconTextBits) << 21 | 0xFFFF);
  const uint8_t frame_colour = uint8_t(v >> 8);
  draw_image_text(o->x, o->y, image, get_obj_text_ptr(o), colour, text_bits, columns, rows);
  if (o->attr & kAttrIconFrameColour) {
    const int32_t line = drawing_state().line_colour, index = drawing_state().colour_index;
    (void)set_colors(frame_colour, frame_colour);
    draw_rect(o->x, o->y, 32 * columns + 1, 32 * rows + 1, -1);
    (void)set_colors(line, index);
  }
  o->width = std::max(o->width, 32 * columns);
  o->height = std::max(o->height, 32 * rows);
  return 0;
}

// The mark frame of a marked object, and those of earlier marked
// objects it may have drawn over.
void draw_mark_frames(obj_rec* o) {
  if (!(o->stat & kStatMarked)) return;
  const obj_rec* head = tree_head(o);
  draw_mark_frame(o);
  const QeRect own = object_outer_rect(o);
  for (obj_rec* e = o - 1; e > head; --e) {
    if (!(e->stat & kStatMarked) || !obj_is_visible(e)) continue;
    if (rects_overlap(object_outer_rect(e), own)) draw_mark_frame(e);
  }
}

// Under state flag 87 the mark goes once the object is drawn whole.
void drop_mark_when_whole(obj_rec* o) {
  if (!test_state_flag(kFlagDrawAnyway)) return;
  const RedrawState& rs = redraw_state();
  const DrawingState& ds = drawing_state();
  const QeRect own{o->x + ds.origin_x, o->y + ds.origin_y, o->width, o->height};
  if (!rs.window_refresh_active || rects_overlap(own, rs.refresh_area) == 2) o->stat &= uint8_t(~kStatMarked);
}

int32_t draw_body(obj_rec* o, obj_rec* window, const frame_style& frame, int32_t background, int32_t text,
                  int32_t* frame_drawn) {
  if (undrawable(o->typ)) {
    error_word = kErrUndrawableType;
    return -1;
  }
  if (o->typ == QE_ICON && !drawers()[size_t(QE_ICON)]) return draw_icon_obj(o);
  *frame_drawn |= default_draw(o->typ, o, window, frame, background, text);
  if (const int32_t symbol = symbol_of(o)) draw_symbol(o, window, frame, symbol, text);
  // The sunken-frame flag, for types whose drawer does not keep it itself.
  if (!drawers()[size_t(o->typ)]) {
    if (frame.kind == 12 || frame.kind == 13) runtime_color_flags(o) |= kRuntimeFrameSunken;
    else runtime_color_flags(o) &= uint8_t(~kRuntimeFrameSunken);
  }
  return 0;
}

QeRect on_screen_rect(const obj_rec* o) {
  const DrawingState& ds = drawing_state();
  return {o->x + ds.origin_x, o->y + ds.origin_y, o->width, o->height};
}

// The icon colour map a BICON is drawn with, put back afterwards.
struct KeepIconMap {
  std::array<uint8_t, 16> old = icon_color_map();
  ~KeepIconMap() { icon_color_map() = old; }
};

}  // namespace

int32_t obj_draw(obj_rec* obj, obj_rec* window) {
  if (!obj) return 0;
  SavedDrawing saved;
  if (obj == param_edit_object()) return 0;
  if (hover_takes_over(obj)) return 0;
  window_rec* w = find_window_of_obj(obj);
  if (!w || !w->tree) return 0;  // no window shows the object
  // A small number or a record of another tree is not this object's window.
  if (!window || !_qe_addr_check(reinterpret_cast<intptr_t>(window)) || (window != w->tree && window != tree_head(obj)))
    window = w->tree;
  draw_env* env = alloc_env();
  struct EnvGuard {
    draw_env* e;
    ~EnvGuard() { free_env(e); }
  } env_guard{env};
  RedrawState& rs = redraw_state();
  if (!rs.form_draw_active && !test_state_flag(kFlagDrawAnyway) &&
      (!obj_is_visible(obj) || test_state_flag(kFlagHidden)))  // w shows it: no second window search
    return 0;
  if (hover_paints(obj, w)) return 0;
  (void)object_shade_colors(obj);
  if (!rs.form_draw_active) {
    if (select_object_window(window) < 0) return 0;
    (void)select_window_area(window, 0);
  }
  if (obj->refer_to_obj != -1 && !clip_to_object(obj)) return 0;  // nothing of what it lies on is visible
  const KeepValue<obj_rec*> drawn(drawn_object(), obj);
  update_focus_bit(obj, w);
  // Texts, images and fonts come from the object's own resource, whichever
  // one the caller works in: hover and redraws cross from window to window.
  const RscScope callers_resource;
  if (const rsc_rec* r = rsc_slot(w->resource); r && r->name && r->name[0]) (void)rs_change(w->resource);
  if (disabled_look(obj)) set_state_flag(kFlagDisabledLook);
  const text_colors colours = object_text_colors(obj);
  KeepIconMap icon_map;
  if (colours.swapped_map) icon_color_map() = *colours.swapped_map;
  int32_t background = colours.back;
  const int32_t text = colours.text;
  DrawingState& ds = drawing_state();
  ds.current_color = background;
  frame_style frame{};
  (void)object_frame_style(obj, &frame);
  int32_t frame_drawn = frame.kind >= 10 && frame.kind <= 13;
  // A rounded frame's corner style, which focus markings inside follow.
  const KeepValue<DrawnFrameStyles> styles(drawn_frame_styles(), {object_corner_radius(obj), 0});
  const bool transparent = object_is_transparent(obj) != 0;
  const bool refreshing = test_state_flag(kFlagBackgroundNow) || test_state_flag(kFlagBackgroundInRefresh) ||
                          rs.window_refresh_active;
  struct KeepAlpha {
    int32_t old = -1;
    void set(int32_t a) { old = set_draw_alpha(a); }
    ~KeepAlpha() {
      if (old >= 0 && old <= 255) (void)set_draw_alpha(old);
    }
  } saved_alpha;
  TranslucentDrawing translucent;
  if (const int32_t alpha = object_transparency(window, obj); alpha > 0) {
    if (test_state_flag(kFlagKeepFocusBits)) saved_alpha.set(alpha);  // drawn as opaque otherwise
    else translucent.begin(obj, on_screen_rect(obj), alpha);
  }
  // A pressed button's release look goes first when this object stands in its place.
  if (obj_rec* pressed = pressed_object();
      pressed && pressed != obj && !(obj->handle & QE_SELECTABLE) && pressed->x == obj->x && pressed->y == obj->y)
    release_pressed_object();
  if (transparent && refreshing && !test_state_flag(kFlagNoBackground) && !drawing_to_shadow())
    (void)DrawBackground(obj, kBackgroundArea);
  (void)select_obj_font(obj, text, -1);
  (void)object_draw_class(obj);
  const KeepFlag look(kFlagMouseOverLook, obj == mouse_over_object() && test_state_flag(kFlagMouseOverLook));
  const bool tint = takes_mark_tint(obj);
  const QeRect outer = object_outer_rect(obj);
  if (tint) draw_mark_tint(obj, outer);
  protocol_entry(obj, w);
  const int32_t result = draw_body(obj, window, frame, background, text, &frame_drawn);
  if (tint) draw_mark_outline(outer);
  if (window->event_mode > 0 && (frame_drawn || (transparent && obj->typ != QE_H_LINE && obj->typ != QE_V_LINE)))
    draw_corner_marks(object_rect(obj), background == 0 ? 7 : 0);
  drop_mark_when_whole(obj);
  draw_mark_frames(obj);
  protocol_exit(result);
  return result;
}

obj_rec*& drawn_object() {
  static obj_rec* object = nullptr;
  return object;
}

}  // namespace qe
