// Stand-ins of the object drawing that later work brings and that themed
// frames call: icon buttons, scroll bars and the frame kind of buffered windows.
#pragma once
#include <cstdint>
#include <functional>

#include "library/resources/design_file.h"
#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;

// One call of draw_icon as it was made.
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
// Called with every draw_icon call while set (tests watch the frame buttons).
extern std::function<void(const IconCall&)> icon_call_observer;

// An icon button with its image, label and frame, laid out by the object's
// `attr` and `handle` flags: fills the rectangle in the colour until icon
// images are drawn.
void draw_icon(const QeRect& r, const void* icon, const void* label, int32_t colour, int32_t pressed,
               const frame_style* frame, int32_t attr, int32_t handle);
// An object's scroll bar: draws nothing until scroll bars are drawn.
void draw_scroll_bar(const QeRect& r, const void* style, int32_t range, int32_t position, int32_t mode);
// One call of draw_scroll_bar as it was made.
struct ScrollBarCall {
  QeRect rect;
  int32_t range, position, mode;
};
// Called with every draw_scroll_bar call while set (tests watch the bars).
extern std::function<void(const ScrollBarCall&)> scroll_bar_observer;
// The frame kind (alpha) of an object in a buffered window: 0 until windows
// are drawn as layered windows.
int32_t object_frame_kind(const obj_rec* window, const obj_rec* o);

}  // namespace qe
