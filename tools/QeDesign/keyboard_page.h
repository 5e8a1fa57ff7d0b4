// The soft-keyboard page: its values, the test command line and what OK stores.
#pragma once

#include <string>

#include "library/resources/design_file.h"

namespace qe::qedesign {

struct KeyboardPage {
  int width = 100;  // percent; 100 is the keyboard's own size
  int height = 100;
  int font_height = -1;  // -1: the default
  int font_type = -1;
  int font_color = -1;
  int key_color = -1;
  int function_key_color = -1;
  int dc_color = -1;
};

// The page as the design's record shows it.
KeyboardPage keyboard_page(const design_header& h);
// "QeKeyboard -test" with an option for every value set.
std::string keyboard_command(const KeyboardPage& page);
// OK: the record with its set-flags and flags_a bit 0x100000, or a zero record
// without the bit when nothing is set.
void store_keyboard_page(design_header& h, const KeyboardPage& page);

// The frame byte a sample object gets for a frame-style entry, whether its last
// extension byte is 1, and its colour (-1: none).
struct FrameLook {
  uint8_t frame;
  bool extension_one;
  int colour;
};
FrameLook frame_look(int32_t kind, int32_t width);

}  // namespace qe::qedesign
