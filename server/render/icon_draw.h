// Icon images inside forms: icon buttons and icon objects with their label,
// frame, pressed look and focus marking, image labels of icon objects, one
// image with a state effect, and the image of a menu item. Window
// coordinates of the current drawing target, y upwards.
#pragma once
#include <cstdint>
#include <functional>

#include "library/qe_types.h"
#include "library/resources/design_file.h"
#include "server/objects/lookup.h"

namespace qe {

// attr flags of icon buttons and icon objects.
inline constexpr int32_t kIconRightAligned = 0x1;   // image left, label right of it
inline constexpr int32_t kIconCentred = 0x2;        // image above the label
inline constexpr int32_t kIconKeepColoured = 0x4;   // a disabled image keeps muted colours
inline constexpr int32_t kIconTextLeft = 0x80;
inline constexpr int32_t kIconShrink = 0x400;       // 16-pixel images
inline constexpr int32_t kIconTextRight = 0x800;
inline constexpr int32_t kIconFixedColumn = 0x400000;  // the image column never narrows
// handle flags read here.
inline constexpr int32_t kIconHandleSelectable = 0x1;
inline constexpr int32_t kIconHandleRaise = 0x10;  // flat until the pointer is over it
inline constexpr int32_t kIconHandleFocus = 0x400;
inline constexpr int32_t kIconHandleMovable = 0x800000;
// handle of an image drawn without an object.
inline constexpr int32_t kNoObjectHandle = -1;

inline constexpr int kFlagSmallImages = 6;
inline constexpr int kFlagMenuTinted = 26;
inline constexpr int kFlagPressedIcons = 74;
inline constexpr int kFlagImageHigher = 104;
inline constexpr int kFlagTaskbarIcons = 295;

// One draw_icon call as it was made.
struct IconCall {
  QeRect rect;
  const void* icon;
  int32_t colour;
  int32_t pressed;
  frame_style frame;
  const void* label = nullptr;
  int32_t attr = 0;
  int32_t handle = 0;
};
// While set, draw_icon hands each call to it and only fills the rectangle in
// the colour: tests of the callers watch the arguments.
extern std::function<void(const IconCall&)> icon_call_observer;

// An icon button or icon object in state 0 (normal), 1 (pressed) or a further
// button state; `label` is 16-bit text or null. Answers 0.
int32_t draw_icon(const QeRect& r, const void* image, const void* label, int32_t colour, int32_t state,
                  const frame_style* frame, int32_t attr, int32_t handle);

// An icon object's image of 32 x zoom pixels with (x, y) its lower left
// corner, its label below and a 3D frame by the low byte of `mode`; the top
// byte is the effect mode.
void draw_image_text(int32_t x, int32_t y, const void* image, const qe_wchar* text, int32_t colour, int32_t mode,
                     int32_t zoom_x, int32_t zoom_y);

// Effect modes: 0 plain, 1 pressed, 2 and 3 selected, 4 tinted, 5 plain
// (images without an object).
void draw_image_effect(int32_t effect, int32_t x, int32_t y, int32_t size, const void* image, int32_t colour,
                       int32_t zoom_x, int32_t zoom_y);

// A menu item's image at the item's position; lower items than 32 pixels
// show the middle 16 x 16 pixels.
void draw_menu_icon(int32_t x, int32_t y, const void* image, int32_t text_colour, int32_t item_height);

}  // namespace qe
