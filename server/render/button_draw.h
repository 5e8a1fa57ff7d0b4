// Buttons: text and image buttons in their current state (normal, pressed,
// focused, not selectable) with the state colours an object may carry.
#pragma once
#include <cstdint>

#include "library/qe_types.h"
#include "library/resources/design_file.h"
#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;

// One entry per system symbol; the fourth word is the symbol's image (none
// until the symbols are loaded).
inline constexpr int kSystemSymbols = 32;
extern int32_t system_symbols[kSystemSymbols][4];

// The object's 16 state-colour bytes (from v_length) are valid; on button
// types and switches the bit that raises a text.
inline constexpr uint32_t kAttrButtonStateColours = 0x800000u;
inline constexpr uint8_t kStateColourUnset = 255;

// The design's options for buttons (the design loader fills them): computed
// pressed colours, the mouse-over look, the flat look with its fixed shade
// table, the themed look and its state images, sunken input fields, and the
// button colours (-1 unset).
struct ButtonDesign {
  bool computed_pressed = false;
  bool mouse_over = false;
  bool flat = false;
  bool themed = false;
  int32_t state_images = 0;
  bool sunken_input_fields = false;
  int32_t pressed_color = -1;
  int32_t button_color = -1;
  int32_t button_text_color = -1;
  int32_t pressed_text_color = -1;
  bool menu_highlight = false;  // pressed main-menu entries in the menu highlight colours
  // The four state groups of themed buttons (kind 19 with a last ext_data byte).
  uint8_t state_groups[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
};
ButtonDesign& button_design();
// The object that asked for what lies above it to be drawn again once it is
// drawn itself; null none.
obj_rec*& refresh_above_request();
// The shades the flat look draws a pressed frame with.
inline constexpr uint8_t kFlatPressedShades[16] = {7, 81, 82, 51, 12, 85, 86, 64, 32, 9, 50, 11, 84, 13, 54, 15};

// Colours of the state a button is drawn in; 255 for a byte not set.
struct button_state_record {
  uint8_t background = kStateColourUnset, text = kStateColourUnset;
  uint8_t frame = kStateColourUnset, symbol = kStateColourUnset;
};

// The state colours of the object's current state; false when it has none.
bool button_state_colors(const obj_rec* o, button_state_record* out);
// Background of a pressed or highlighted button with its text and shade colours.
int32_t button_pressed_colors(const obj_rec* o, int32_t* text, int32_t* shade);
// 1 for the frame kinds whose themed drawing fills the background first.
int32_t style_fills_background(int32_t kind);

// The look of an input field from its design byte: 1 sunken (frame kinds 4,
// 8, 9), 4 themed (12, 13), 3 for design 128, else 0; objects other than edit
// texts answer 1 when the design sinks its input fields.
int32_t field_input_kind(const obj_rec* o);
// Bits per pixel of the object's picture, 0 without one.
int32_t object_image_depth(obj_rec* o);
// Whether the object's picture carries an alpha channel (32 bits per pixel).
bool object_has_alpha(obj_rec* o);

// A button: kind 1 with an image, kind 2 a text button. Bit 16 of `flags`
// says the caller already knows the window is visible; bit 0 of `handle` is
// the selectable flag.
void draw_button_obj(obj_rec* obj, int32_t kind, const QeRect& r, const frame_style* frame, const void* image,
                     const qe_wchar* text, int32_t colour, int32_t flags, uint32_t handle, uint32_t attr);

}  // namespace qe
