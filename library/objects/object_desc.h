// The 80-byte object description: the persistent part of an object, its record
// in .rsc files and what the object-description calls carry. The server and the
// client library share this one layout.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qe {

#pragma pack(push, 1)
struct Object {
  int16_t typ;
  int16_t name;          // object number; the tree number on a window record
  uint32_t handle;
  uint32_t attr;
  uint8_t stat;
  int8_t group;          // sub-menu item: position of its main menu
  int8_t position;
  uint8_t design;
  int32_t x, y, width, height;
  int16_t text;
  int16_t help;
  int16_t structur;
  int16_t elements;
  uint8_t color;
  uint8_t font_height;
  uint8_t font_type;
  uint8_t font_fcolor;
  uint8_t hotkey;
  uint8_t mouse_form;
  uint8_t active_color;
  uint8_t event_mode;
  int32_t v_length;      // bytes 48..63 are sixteen single bytes on types 2, 5, 10
  int32_t v_pos;
  int16_t v_step;
  int16_t h_length;
  int16_t h_pos;
  int16_t h_step;
  int16_t refer_to_obj;
  int16_t refer_to_nr;
  uint32_t ext;          // a pointer word in the file layout: always 0 here
  uint8_t ext_data[8];   // byte 73 (ext_data[1]): high byte of a font-pool font id
};
#pragma pack(pop)
static_assert(sizeof(Object) == 80);
static_assert(offsetof(Object, handle) == 4 && offsetof(Object, attr) == 8);
static_assert(offsetof(Object, stat) == 12 && offsetof(Object, design) == 15);
static_assert(offsetof(Object, x) == 16 && offsetof(Object, height) == 28);
static_assert(offsetof(Object, text) == 32 && offsetof(Object, elements) == 38);
static_assert(offsetof(Object, color) == 40 && offsetof(Object, event_mode) == 47);
static_assert(offsetof(Object, v_length) == 48 && offsetof(Object, v_step) == 56);
static_assert(offsetof(Object, h_step) == 62 && offsetof(Object, refer_to_obj) == 64);
static_assert(offsetof(Object, ext) == 68 && offsetof(Object, ext_data) == 72);

}  // namespace qe
