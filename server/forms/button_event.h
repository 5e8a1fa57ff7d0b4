// Pressing buttons: the pressed look while the pointer stays on, auto-repeat
// while held, radio groups, long presses and gestures that start on a
// button. The caller posts the event the press gives.
#pragma once
#include <cstdint>
#include <vector>

#include "library/resources/design_file.h"
#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;

// How a button is drawn: the frame, the normal and pressed colours (-1: the
// 3D base colour, the design's pressed colour), the label or image, the
// handle and attr words and the drawer's kind (1 image, 2 text).
struct ButtonLook {
  frame_style frame{};
  bool has_frame = false;
  int32_t colour = -1;
  int32_t pressed_colour = -1;
  int32_t text_index = -1;
  const char16_t* text = nullptr;
  const void* image = nullptr;
  uint32_t handle = 0;
  uint32_t attr = 0;
  int32_t type = 2;
  int32_t drawing_type = 0;  // 2: the caller draws the release itself
};

struct PressedState {
  obj_rec* pressed = nullptr;  // the object whose press is followed; the window stack resets it
  bool pending = false;        // an auto-repeat press is held after its first activation
  obj_rec* pending_object = nullptr;
  ButtonLook pending_look;
  uint32_t pending_time = 0;
  int32_t pending_x = -1, pending_y = -1;
  int32_t min_press_ms = 400;
};
PressedState& pressed_state();

// Drawing states of a button.
enum : int32_t { kDrawNormal = 0, kDrawPressed = 1, kDrawActiveRadio = 2, kDrawSelected = 3 };
// The drawing states buttons were drawn in, {object number, state}, noted
// only while a test records (standin_recording).
std::vector<std::pair<int32_t, int32_t>>& button_drawings();

// The press on `rect` (screen coordinates; a negative size tests with the
// touch size) of `object`: 1 activates, 0 does not, -1 another object is
// pressed, the object takes no input or vanished. `repeat_ms` -1 = no
// auto-repeat. `state` is the object's state byte at the press.
int32_t ButtonEventProc(const QeRect& rect, obj_rec* object, const ButtonLook& look, int32_t repeat_ms,
                        uint8_t state);
// Draws the held auto-repeat button released and forgets the pending press;
// with every button up it also lets go of the pressed object.
void release_pressed_object();
// When `object` is the held auto-repeat button, the colour, handle and attr
// its release is drawn with follow the object's present ones.
void refresh_held_look(const obj_rec* object);

}  // namespace qe
