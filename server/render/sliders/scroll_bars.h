// Scroll bars and slider bodies: the thumb's geometry, the bar drawn whole,
// and the overlay bar a drag leaves behind until it is erased.
#pragma once
#include <cstdint>
#include <vector>

#include "server/objects/lookup.h"
#include "server/render/state_colors.h"

namespace qe {

struct obj_rec;

inline constexpr int32_t kBarHorizontal = 0x10000, kBarVertical = 0x20000;
// Bar modes, the low 16 bits of the mode word.
enum : int32_t { kBarNormal = 0, kBarPressed = 1, kBarChanged = 4, kBarEraseOverlay = 5 };

// The slider style word and its bits.
enum : uint32_t {
  QE_SLIDER_EXT_DATA_VALID = 0x1, QE_SLIDER_ZERO_CENTRAL = 0x2, QE_SLIDER_SWAP_MIN_MAX = 0x4,
  QE_SLIDER_CURSOR_RECT = 0x8, QE_SLIDER_CURSOR_ROUNDED = 0x10, QE_SLIDER_CURSOR_CIRCLE = 0x20,
  QE_SLIDER_CURSOR_TRIANGLE = 0x40, QE_SLIDER_CURSOR_ICON = 0x80, QE_SLIDER_CURSOR_POINTS_UP = 0x100,
  QE_SLIDER_FRAME_ROUNDED = 0x400, QE_SLIDER_DOUBLE_RULER = 0x800, QE_SLIDER_CURSOR_3D = 0x80000,
  QE_SLIDER_FRAME_3D = 0x8000000,
};
// h_pos | h_step << 16 of a slider whose h_pos has bit 0; else 0.
uint32_t slider_style(const obj_rec* o);
bool is_slider(const obj_rec* o);

// What a running slider interaction keeps between its steps.
struct SliderInteraction {
  bool running = false;     // SliderEventProc is at work
  bool dragging = false;    // a knob drag step runs
  obj_rec* dragged = nullptr;
  int32_t last_value = 0;
  bool immediate_jump = false;  // a track press moves the thumb under the pointer at once
  QeRect pointer_clip{};        // the drag region the pointer may roam
};
SliderInteraction& slider_interaction();

// The last bar drawn during a drag, kept to be erased afterwards.
struct scroll_overlay_rec {
  QeRect rect{};
  uint32_t colours = 0;  // current colour, light and dark shade, a byte each
  int32_t range = 0, value = 0;
  scroll_design* design = nullptr;
  int32_t resource = 0, tree = 0, object = -1;
  int32_t origin_x = 0, origin_y = 0;
};
scroll_overlay_rec& scroll_overlay();

// The thumb of `value` in the track: the orientation used (0 decides), -1
// when the object has no window.
int32_t draw_scroll_thumb(obj_rec* o, const QeRect& track, QeRect* thumb, const scroll_design* sd, int32_t range,
                          int32_t value, int32_t orientation);
// The whole bar or slider body; mode | orientation. 0.
int32_t draw_scroll_bar(obj_rec* o, const QeRect& track, int32_t range, int32_t value, scroll_design* sd,
                        int32_t mode);
// Erases the overlay bar unless a drag step or a list interaction runs.
void erase_scroll_overlay(obj_rec* o = nullptr);

// The bar of a scrollable object drawn anew from its areas: the vertical one
// under orientation 0x20000 in mode, else the horizontal one.
struct area_rec;
void draw_object_scroll_bar(obj_rec* o, const area_rec* areas, int32_t mode);
// Called after draw_object_scroll_bar, for tests that scroll from inside it.
extern void (*scroll_bar_drawn)(obj_rec* o);

// Bars drawn while a test records stand-ins.
struct ScrollBarCall {
  QeRect rect;
  int32_t range, position, kind;
};
std::vector<ScrollBarCall>& scroll_bar_calls();

}  // namespace qe
