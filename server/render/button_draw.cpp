// Buttons in their current state. Everything the drawer changes in the
// drawing state is put back on every way out.
#include "server/render/button_draw.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/core/pointer_hover.h"
#include "server/core/design_colors.h"
#include "server/core/server_proto.h"
#include "server/core/window_commands.h"
#include "server/core/window_stack.h"
#include "server/render/object_changes_redraw.h"
#include "server/win32/display_open.h"
#include "server/forms/draw_env.h"
#include "server/forms/standin_forms.h"
#include "server/forms/theme_styles.h"
#include "server/objects/object.h"
#include "server/render/box_fills.h"
#include "server/render/draw2d.h"
#include "server/render/frames.h"
#include "server/core/core_tables.h"
#include "library/images/bitmap.h"
#include "library/core/modules.h"
#include "server/render/object_colors.h"
#include "server/render/pictures/object_images.h"
#include "server/render/server_palette.h"
#include "server/render/icon_draw.h"
#include "server/render/state_colors.h"
#include "server/render/text_boxes.h"

namespace qe {

int32_t system_symbols[kSystemSymbols][4] = {};

obj_rec*& refresh_above_request() {
  static obj_rec* requester = nullptr;
  return requester;
}

ButtonDesign& button_design() {
  static ButtonDesign d;
  return d;
}

namespace {

constexpr uint32_t kHandleSelectable = 0x1, kHandleDefault = 0x4, kHandleStatePress = 0x80;
constexpr uint32_t kHandleFocus = 0x400, kHandleRefusesFocus = 0x800000;
constexpr uint32_t kHandleDoubleState = 0x1000;
constexpr uint8_t kStatSelected = 0x1, kStatChecked = 0x2, kStatPressed = 0x8, kStatMarked = 0x10;
constexpr int kFlagNotSelectable = 27;
constexpr int kFlagPressedLook = 93;
constexpr int kFlagMouseOverLook = 89, kFlagMouseOverColours = 138;
constexpr int kFlagDrawProtocol = 214;
constexpr char kEntryMarker = 0x0C, kExitMarker = char(0x9D);
constexpr uint32_t kHandleRaiseIfMouseOver = 0x10;
constexpr uint32_t kAttrTransparentBack = 0x1000;
constexpr uint32_t kAttrSubmenuArrow = 0x20, kAttrArrowDown = 0x40;
constexpr int kFlagArrowDown = 81, kFlagSubmenuArrow = 125;
constexpr int32_t kModeSunken = 5;
constexpr int32_t kWhite = 15, kBlack = 0;
constexpr int kFlagNoPressEffect = 95;
constexpr int kFlagFocusedLook = 286, kFlagTaskbarLook = 295, kFlagKind17AsFour = 111;
constexpr int kFlagStateSymbol = 158;
constexpr uint32_t kAttrNoFrame = 0x800;
constexpr uint32_t kAttrRightAligned = 0x1, kAttrCentred = 0x2;

bool is_button_type(int32_t t) {
  return t == 2 || t == 9 || t == 10 || t == 14 || t == 17 || t == 18 || t == 19 || (t >= 27 && t <= 30);
}

bool is_pressed(const obj_rec* o) { return (o->handle & kHandleStatePress) && (o->stat & (kStatSelected | kStatChecked)); }
bool checked_or_pressed(const obj_rec* o) { return o->stat & (kStatChecked | kStatPressed); }
bool is_focused(const obj_rec* o) { return (o->handle & kHandleFocus) && !(o->handle & kHandleRefusesFocus); }

constexpr int32_t kKindThemedButton = 19;

// The kind of the object's frame style.
int32_t style_kind(const obj_rec* o) {
  frame_style f{};
  (void)object_frame_style(const_cast<obj_rec*>(o), &f);
  return f.kind & 0xff;
}

// The state-colour bytes of the object: four groups of background, text,
// frame and symbol (normal, mouse-over, pressed, focused).
const uint8_t* state_bytes(const obj_rec* o) {
  if (!(o->attr & kAttrButtonStateColours)) return nullptr;
  return reinterpret_cast<const uint8_t*>(&o->v_length);
}

int32_t red_of(int32_t c) { return int32_t(palette_entry(c) >> 16 & 0xff); }
int32_t green_of(int32_t c) { return int32_t(palette_entry(c) >> 8 & 0xff); }

int32_t darker(int32_t colour) {
  int32_t d = colour;
  shade_colors(colour, nullptr, &d);
  return d;
}

// The entry line of the drawing protocol: tree, object, kind, text, the
// rectangle on the screen and the colour.
void protocol_entry(const obj_rec* o, int32_t kind, const QeRect& r, const qe_wchar* text, int32_t colour) {
  if (!test_state_flag(kFlagDrawProtocol)) return;
  std::string narrow;
  for (const qe_wchar* t = text; t && *t && narrow.size() < 200; ++t) narrow += char(*t < 256 ? *t : '?');
  const window_rec* w = find_window_of_obj(o);
  char line[320];
  std::snprintf(line, sizeof line, "%cdraw_button_obj(%d,%d,typ=%d,\"%s\",x=%d,y=%d,w=%d,h=%d,color=%d)", kEntryMarker,
                w ? w->tree_number : -1, o->name, kind, narrow.c_str(), r.x + drawing_state().origin_x,
                r.y + drawing_state().origin_y, r.w, r.h, colour);
  write_protocol_line(line);
}

void protocol_exit() {
  if (test_state_flag(kFlagDrawProtocol)) write_protocol_line((std::string(1, kExitMarker) + "draw_button_obj() done").c_str());
}

// Frame, background and text of a text button. The flat look that rises
// under the pointer shows no frame and, undrawn, no background of its own.
void draw_text_body(obj_rec* o, const QeRect& r, const frame_style* frame, const qe_wchar* text, int32_t colour,
                    int32_t flags, uint32_t handle, const button_state_record* states, bool sunken) {
  int32_t width = frame ? frame->width : 0;
  const int32_t kind = frame ? frame->kind : 0;
  if (o->typ != QE_BTEXT && o->typ != 6) flags = 0;
  const bool flat = (handle & kHandleRaiseIfMouseOver) && (flags & ~0x10000) == 0 && kind != 19;
  if (flat) {
    width = 0;
    if (o->stat == 0 && o->color == 0xff) colour = drawing_state().base_colour;
  }
  if (((o->attr & kAttrTransparentBack) && width == 0) || flat) colour = -2;
  int32_t fore = o->font_fcolor;
  if (states && states->text != kStateColourUnset) fore = states->text;
  const text_box_frame box{kind, width, {0, 0}};
  draw_text_box(r.x, r.y, r.w, r.h, &box, colour, text, sunken ? kModeSunken : 0, flags & ~0x10000, fore);
}

// The state flag of the arrow a button carries beside its body; 0 none.
int arrow_flag(const obj_rec* o, uint32_t attr) {
  if (o->typ != QE_BTEXT && o->typ != QE_BICON) return 0;
  if (attr & kAttrArrowDown) return kFlagArrowDown;
  return attr & kAttrSubmenuArrow ? kFlagSubmenuArrow : 0;
}

// The attributes the body is drawn with: an arrow box's arrow sits centred,
// and an arrow beside the body is not the body's.
uint32_t body_attributes(const obj_rec* o, uint32_t attr) {
  if (o->typ >= QE_LEFT_BOX && o->typ <= QE_DOWN_BOX) attr = kAttrCentred | (o->attr & kAttrRightAligned);
  return attr & ~kAttrArrowDown;
}

// The arrow inside the frame on the right, drawn on the object's colour.
void draw_side_arrow(const obj_rec* o, const QeRect& r, const frame_style* frame, uint32_t handle) {
  const int32_t inset = std::max(frame ? frame->width & 0xffff : 0, 2);
  const int32_t saved_base = drawing_state().base_colour;
  drawing_state().base_colour = o->color;
  draw_dropdown_arrow(QeRect{r.x - inset, r.y, r.w, r.h}, 0, handle & kHandleSelectable ? -1 : o->color, o->color);
  drawing_state().base_colour = saved_base;
}

// The colour of a pressed button with a themed frame: its light shade, or
// the active colour where that shade would be nearly white.
int32_t themed_pressed_colour(const obj_rec* o, int32_t colour) {
  if (colour == -2) return colour;
  int32_t light = colour;
  shade_colors(colour, &light, nullptr);
  const uint32_t e = palette_entry(light);
  if ((e >> 16 & 0xff) >= 221 && (e >> 8 & 0xff) >= 221 && (e & 0xff) >= 221)
    return o->active_color == 0xff ? kWhite : o->active_color;
  return light;
}

// What the pressed look of step 13 decided: the body's colour, frame and
// text colour, the shade outlined after the body, the flat look's extra frame.
struct PressedLook {
  int32_t colour;
  frame_style frame;
  int32_t text = -1;      // -1: the object's own
  int32_t shade = -1;     // >= 0: pressed colours applied, outline in it
  bool extra_frame = false;
  bool sunken = false;
};

// A button's active colour: with state colours the pressed background byte
// stands in its place. -1 unset.
int32_t active_colour_of(const obj_rec* o) {
  const uint8_t* b = state_bytes(o);
  const uint8_t c = b ? b[8] : o->active_color;
  return c == kStateColourUnset ? -1 : c;
}

// Step 13's looks by frame kind.
void pressed_look(obj_rec* o, bool pressed, bool plain, bool hovered, PressedLook* look) {
  const ButtonDesign& d = button_design();
  const int32_t kind = look->frame.kind;
  look->sunken = pressed;
  if (kind == 0 || kind == 2) {
    if (!pressed) return;
    int32_t c = active_colour_of(o);
    if (c == -1 && (o->handle & kHandleStatePress)) c = d.pressed_color;
    if (c != -1) look->colour = c;
    if (d.computed_pressed) {
      int32_t text = 0, shade = 0;
      const int32_t back = button_pressed_colors(o, &text, &shade);
      if (d.mouse_over) {
        look->colour = plain ? shade_color_of(o->color == 0xff ? look->colour : o->color, 2) : darker(o->color);
        look->text = o->font_fcolor;
        if (!hovered && d.state_images >= 2) look->frame.kind = 4, look->frame.width = 2;
      } else {
        look->colour = back;
        look->text = text;
        look->shade = shade;
      }
    } else if (o->handle & kHandleStatePress) {
      look->text = d.button_text_color;
    }
    return;
  }
  if (kind == 12 || kind == 13 || d.themed) {
    if (pressed) look->colour = themed_pressed_colour(o, look->colour);
    if (kind == 14) look->frame.kind = 4, look->frame.width = 3;
    if (d.mouse_over && o->stat == 0 && kind != 8) look->frame.width = 1;
    return;
  }
  if (d.flat && pressed) {
    look->extra_frame = kind != 19;
    if (kind != 4) {
      int32_t text = 0, shade = 0;
      look->colour = button_pressed_colors(o, &text, &shade);
      look->text = text;
      if (kind != 19) look->frame.width = 0;
    }
  }
}

// The label colour of a selectable image button on `colour`: the design's
// button text colour on its button colour, its pressed text colour on its
// pressed colour, white on other dark colours, else the current one.
int32_t label_colour(int32_t colour) {
  const ButtonDesign& d = button_design();
  if (colour >= 0 && colour == d.button_color && d.button_text_color >= 0) return d.button_text_color;
  if (colour >= 0 && colour == d.pressed_color && d.pressed_text_color >= 0) return d.pressed_text_color;
  if (colour >= 0 && colour != 254 && color_brightness(colour) <= 128) return kWhite;
  return drawing_state().text_colour;
}

// The flat look's shade table for the time a pressed button draws.
class FlatShades {
 public:
  explicit FlatShades(bool on) : on_(on) {
    if (!on_) return;
    saved_ = shade_table();
    std::copy(std::begin(kFlatPressedShades), std::end(kFlatPressedShades), shade_table().begin());
  }
  ~FlatShades() {
    if (on_) shade_table() = saved_;
  }
  FlatShades(const FlatShades&) = delete;
  FlatShades& operator=(const FlatShades&) = delete;

 private:
  bool on_;
  std::array<uint8_t, 16> saved_{};
};

// One rectangle outline, drawn as four fills so that no pen changes.
void outline(const QeRect& r, int32_t colour) {
  fill_area(r.x, r.y, r.w, 1, colour);
  fill_area(r.x, r.y + r.h - 1, r.w, 1, colour);
  fill_area(r.x, r.y, 1, r.h, colour);
  fill_area(r.x + r.w - 1, r.y, 1, r.h, colour);
}

// The drawing values a button changes, put back when it is done.
struct SavedButtonState {
  DrawingState state = drawing_state();
  int32_t flag27 = test_state_flag(kFlagNotSelectable);
  int32_t flag93 = test_state_flag(kFlagPressedLook);
  int32_t flag286 = test_state_flag(kFlagFocusedLook);
  int32_t flag295 = test_state_flag(kFlagTaskbarLook);
  int32_t flag95 = test_state_flag(kFlagNoPressEffect);
  int32_t flag111 = test_state_flag(kFlagKind17AsFour);
  int32_t flag158 = test_state_flag(kFlagStateSymbol);
  ~SavedButtonState() {
    restore(kFlagNoPressEffect, flag95);
    restore(kFlagKind17AsFour, flag111);
    drawing_state() = state;
    restore(kFlagNotSelectable, flag27);
    restore(kFlagPressedLook, flag93);
    restore(kFlagFocusedLook, flag286);
    restore(kFlagTaskbarLook, flag295);
    restore(kFlagStateSymbol, flag158);
  }
  static void restore(int flag, int32_t was) {
    if (was) set_state_flag(flag);
    else clear_state_flag(flag);
  }
};

// A focused button of the plain design that takes the input or lies in the
// focused window shows its focus look.
bool focused_look(const obj_rec* o, uint32_t handle) {
  const frame_style* t = core_tables().frame_styles;
  if (!t || t[0].kind != 0 || !is_focused(o) || (handle & kHandleRaiseIfMouseOver)) return false;
  const window_rec* w = find_window_of_obj(o);
  return w && (w->active_input == o || w->focus_state == 1);
}

// A small icon button on the desktop's taskbar: a window of the desktop task
// at least as wide as the screen, lower than 50 pixels, without a frame.
bool on_taskbar(const obj_rec* o) {
  if (o->typ != QE_BICON || (o->width >= 32 && o->height >= 32)) return false;
  const window_rec* w = find_window_of_obj(o);
  const int32_t desktop = find_desktop_task();
  if (!w || !w->tree || desktop < 0 || w->task != desktop) return false;
  // Server y grows upwards: the bar lies on the bottom edge.
  return w->w >= display_size().max_x + 1 && w->h < 50 && w->y <= 0 && (w->tree->attr & kAttrNoFrame);
}

// A button that cannot be selected loses focus and mark; drawn as not
// selectable (by the object or by the caller's handle) it shows no focus, no
// default look and no selection.
void drop_selection(obj_rec* o, uint32_t* handle, int32_t* flags) {
  if (!(o->handle & kHandleSelectable)) {
    o->handle &= ~kHandleFocus;
    *handle &= ~kHandleSelectable;
    if (!(o->handle & kHandleDoubleState)) {
      const window_rec* w = find_window_of_obj(o);
      if (w && w->tree && w->tree->event_mode == 0) o->stat &= uint8_t(~kStatMarked);
    }
  }
  if (*handle & kHandleSelectable) return;
  set_state_flag(kFlagNotSelectable);
  *handle &= ~(kHandleDefault | kHandleFocus);
  if (!(o->handle & kHandleDoubleState)) *flags &= ~1;
}

// The focus group's symbol byte asks, with bit 6, for the state symbol look.
bool wants_state_symbol(const obj_rec* o) {
  const uint8_t* b = state_bytes(o);
  return b && b[15] != kStateColourUnset && (b[15] & 0x40);
}

// The background the object's state colours ask for; `colour` when none.
int32_t state_background(const obj_rec* o, int32_t colour) {
  const uint8_t* b = state_bytes(o);
  if (!b) return colour;
  int32_t c = colour;
  if (mouse_over_object() && test_state_flag(kFlagMouseOverColours) && b[4] != kStateColourUnset) {
    c = b[4];
  } else if (is_focused(o)) {
    if (checked_or_pressed(o) && b[8] != kStateColourUnset) c = b[8];
    else if (b[12] != kStateColourUnset) c = b[12];
  } else if (checked_or_pressed(o) && b[8] != kStateColourUnset) {
    c = b[8];
  } else if (!checked_or_pressed(o) && b[0] != kStateColourUnset) {
    c = b[0];
  }
  return c == -1 || c == 254 ? c : (c & 0xff);
}

}  // namespace

int32_t style_fills_background(int32_t kind) {
  return kind == 4 || kind == 12 || kind == 13 || kind == 14 || kind == 16 ? 1 : 0;
}

bool button_state_colors(const obj_rec* o, button_state_record* out) {
  if (!o) return false;
  const uint8_t* design_groups = button_design().state_groups;
  const bool themed = style_kind(o) == kKindThemedButton;
  const uint8_t* b = state_bytes(o);
  if (!b && o->ext_data[7] && themed) b = design_groups;
  if (!b) return false;
  const bool pressed = checked_or_pressed(o) || is_pressed(o);
  const bool hovered = test_state_flag(kFlagMouseOverLook);
  const int group = pressed ? 8 : hovered ? 4 : is_focused(o) ? 12 : 0;
  button_state_record r{b[group], b[group + 1], b[group + 2], b[group + 3]};
  if (pressed && hovered) {  // the set mouse-over bytes win over the pressed ones
    if (b[4] != kStateColourUnset) r.background = b[4];
    if (b[5] != kStateColourUnset) r.text = b[5];
    if (b[7] != kStateColourUnset) r.symbol = b[7];
  }
  if (group != 12 && !hovered && is_focused(o)) {  // a focused button fills its gaps from the focus group
    if (r.background == kStateColourUnset) r.background = b[12];
    if (r.text == kStateColourUnset) r.text = b[13];
    if (r.frame == kStateColourUnset) r.frame = b[14];
    if (r.symbol == kStateColourUnset) r.symbol = b[15];
  }
  if (themed) {  // the themed kind fills what is still unset from the design
    uint8_t* bytes[4] = {&r.background, &r.text, &r.frame, &r.symbol};
    for (int i = 0; i < 4; ++i)
      if (*bytes[i] == kStateColourUnset) *bytes[i] = design_groups[group + i];
    if (r.frame != 254 && r.frame != kStateColourUnset && !(o->handle & kHandleSelectable)) r.frame = 63;
  } else if (r.frame != 254 && r.frame != kStateColourUnset && !(o->handle & kHandleSelectable)) {
    r.frame = 63;
  }
  if (out) *out = r;
  return true;
}

int32_t button_pressed_colors(const obj_rec* o, int32_t* text, int32_t* shade) {
  button_state_record r;
  if (button_state_colors(o, &r) && r.background != kStateColourUnset) {
    if (text) *text = r.text == kStateColourUnset ? o->font_fcolor : r.text;
    if (shade) *shade = r.frame == kStateColourUnset ? darker(darker(r.background)) : r.frame;
    return r.background;
  }
  const DesignState& design = design_state();
  int32_t back = -1, fore = design.text_color < 0 ? kBlack : design.text_color;
  bool highlight = false;
  if (o->typ == QE_MAIN_MENU && (o->stat & (kStatSelected | kStatChecked | kStatPressed)) &&
      button_design().menu_highlight) {
    back = design_colour_index(design.settings.menu_select_back_color);
    fore = design_colour_index(design.settings.menu_select_text_color);
  } else if (o->handle & kHandleStatePress) {
    back = o->active_color == 0xff ? -1 : o->active_color;
    if (back == -1 || back == design.select_color) {
      back = design.select_color < 0 ? 1 : design.select_color;
      fore = design.select_text_color < 0 ? kWhite : design.select_text_color;
      highlight = true;
    } else {
      fore = o->font_fcolor;
    }
  }
  if (back == -1) back = label_color_for(drawing_state().base_colour);
  if (!is_palette_index(fore)) fore = rgb_to_index(packed_red(fore), packed_green(fore), packed_blue(fore));
  if (std::abs(red_of(back) - red_of(fore)) <= 128 && std::abs(green_of(back) - green_of(fore)) <= 128)
    fore = color_brightness(back) > 128 ? kBlack : kWhite;
  const int32_t dark = darker(darker(back));
  int32_t s = dark;
  if (!highlight) {
    // The shade table may end in a cycle: the walk is bounded.
    for (int step = 0; step < 256; ++step) {
      if (color_brightness(s) <= color_brightness(back) / 2 && color_brightness(s) <= color_brightness(dark)) break;
      s = darker(s);
    }
  }
  if (text) *text = fore;
  if (shade) *shade = s;
  return back;
}

void draw_button_obj(obj_rec* obj, int32_t kind, const QeRect& r, const frame_style* frame, const void* image,
                     const qe_wchar* text, int32_t colour, int32_t flags, uint32_t handle, uint32_t attr) {
  if (!obj) return;
  protocol_entry(obj, kind, r, text, colour);
  SavedButtonState saved;
  const bool pressed = is_pressed(obj);
  // Mouse-over and focus looks of the plain frame; the state colours below
  // take the place of the shade where the object has them.
  const bool plain = object_has_plain_frame(obj);
  const bool hovered = mouse_over_object() == obj;
  if (is_button_type(obj->typ) && plain && (!pressed || button_design().state_images < 2)) {
    if (focused_look(obj, handle)) set_state_flag(kFlagFocusedLook);
    if (hovered) colour = shade_color_of(colour, 2);
  }
  if (on_taskbar(obj)) set_state_flag(kFlagTaskbarLook);
  drop_selection(obj, &handle, &flags);
  const uint8_t saved_stat = obj->stat;
  colour = state_background(obj, colour);
  if (wants_state_symbol(obj)) set_state_flag(kFlagStateSymbol);
  if (!object_is_transparent(obj) && (flags & 1)) drawing_state().base_colour = colour;
  const uint32_t body_attr = body_attributes(obj, attr);
  if (!(flags & 0x10000) && !find_window_of_obj(obj)) {  // its window does not show
    protocol_exit();
    return;
  }
  button_state_record states;
  const bool has_states = button_state_colors(obj, &states);
  set_state_flag(kFlagPressedLook);
  const bool selectable = handle & kHandleSelectable;
  PressedLook look{colour, frame ? *frame : frame_style{}};
  if (look.frame.kind == 17) {  // drawn as kind 4
    look.frame.kind = 4;
    set_state_flag(kFlagKind17AsFour);
  }
  if (is_button_type(obj->typ) &&
      ((!selectable && look.frame.kind != 4) || (look.frame.kind == 14 && (obj->stat & kStatChecked))))
    set_state_flag(kFlagNoPressEffect);
  const bool allowed = pressed || (!hovered && test_state_flag(kFlagMouseOverLook) && test_state_flag(96));
  if (selectable && allowed) pressed_look(obj, pressed, plain, hovered, &look);
  colour = look.colour;
  FlatShades flat(look.extra_frame);
  const int arrow = arrow_flag(obj, attr);
  const int32_t had_arrow_flag = arrow ? test_state_flag(arrow) : 0;
  if (arrow) set_state_flag(arrow);  // the body leaves room for it
  if (kind == 1) {
    // Computed pressed colours of a thin plain frame show on a checked or pressed button.
    const bool computed = button_design().computed_pressed && look.frame.kind == 0 &&
                          (look.frame.width & 0xffff) < 2 && checked_or_pressed(obj);
    if (computed) {
      set_state_flag(kFlagFillLightened);
      colour = button_pressed_colors(obj, nullptr, nullptr);
    }
    if (flags & 1) drawing_state().text_colour = label_colour(colour);
    draw_icon(r, image, text, colour, look.sunken ? 1 : 0, &look.frame, int32_t(body_attr), int32_t(handle));
    clear_state_flag(kFlagFillLightened);
    if (look.shade >= 0) {
      outline(r, look.shade);
    } else if (has_states && states.frame != kStateColourUnset) {
      for (int32_t i = 0; i < (look.frame.width & 0xffff) && r.w > 2 * i && r.h > 2 * i; ++i)
        outline(QeRect{r.x + i, r.y + i, r.w - 2 * i, r.h - 2 * i}, states.frame);
    }
  } else {
    button_state_record text_states = states;
    if (look.text >= 0) text_states.text = uint8_t(look.text);
    draw_text_body(obj, r, &look.frame, text, colour, flags, handle,
                   has_states || look.text >= 0 ? &text_states : nullptr, look.sunken);
  }
  if (look.extra_frame && look.frame.kind != 4) {
    const int32_t c = button_design().button_color >= 0 ? button_design().button_color : drawing_state().base_colour;
    draw_frame(r.x, r.y, r.w, r.h, 0, c, c);
  }
  if (arrow) {
    draw_side_arrow(obj, r, frame, handle);
    SavedButtonState::restore(arrow, had_arrow_flag);
  }
  if (!(obj->handle & kHandleStatePress)) obj->stat = saved_stat;
  if (refresh_above_request() == obj) {
    refresh_above_request() = nullptr;
    (void)refresh_objs_above(nullptr, obj, 1);
  }
  protocol_exit();
}

}  // namespace qe

namespace qe {

int32_t field_input_kind(const obj_rec* o) {
  if (!o) return 0;
  if (o->typ != QE_ETEXT && button_design().sunken_input_fields) return 1;
  if (o->design == 128) return 3;
  if (o->design > 19) return 0;
  const frame_style* t = core_tables().frame_styles;
  const int32_t kind = t ? t[o->design].kind & 0xff : 0;
  if (kind == 4 || kind == 8 || kind == 9) return 1;
  return kind == 12 || kind == 13 ? 4 : 0;
}

int32_t object_image_depth(obj_rec* o) {
  const char* shared = nullptr;
  void* image = o ? get_object_bitmap(o, &shared) : nullptr;
  if (!image) return 0;
  qe_bitmap_fileheader file{};
  qe_bitmap_infoheader info{};
  const long r = qe_read_bitmap_structur(reinterpret_cast<intptr_t>(image), &file, &info);
  if (shared) (void)qe_shared_memory_close(shared);
  return r < 0 ? 0 : int32_t(info.bit_count);
}

bool object_has_alpha(obj_rec* o) { return object_image_depth(o) == 32; }

}  // namespace qe
