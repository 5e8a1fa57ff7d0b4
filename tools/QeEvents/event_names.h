// Names for the event monitor: event codes with the fields worth showing for
// each, object types and key codes.
#pragma once
#include <cstdint>

#include "events/events.h"
#include "qe_types.h"

namespace qe {

// Which fields of a Qe_event a block shows; all ones shows every field.
enum FieldBits : uint32_t {
  kFieldObject = 0x1,
  kFieldCursor = 0x2,
  kFieldButton = 0x4,
  kFieldDestId = 0x8,
  kFieldDestRsc = 0x10,
  kFieldDestTree = 0x20,
  kFieldDestName = 0x40,
  kFieldDestPos = 0x80,
  kFieldSourcePos = 0x100,
  kFieldDoubleclick = 0x200,
  kFieldMouse = 0x400,
  kFieldWindowId = 0x800,
  kFieldRsc = 0x1000,
  kFieldTree = 0x2000,
  kFieldMode = 0x4000,
};

constexpr int kEventNameSize = 260;  // bytes
constexpr int kKeyNameSize = 130;    // 16-bit units

// Names `value` (an event code, or an object number of rsc/tree) into `name`
// (kEventNameSize bytes, empty for none) and returns its field mask. Object
// numbers are looked up through the server; the current resource is kept.
uint32_t event_code_name(const Qe_event& event, int rsc, int tree, int value, char* name);

// The object-type half of the above, given the object's description words.
uint32_t object_type_name(int type, uint32_t handle, int8_t event_mode, int32_t button,
                          char* name);

// Names a key code into `name` (kKeyNameSize units, empty for none).
void key_code_name(int32_t key, qe_wchar* name);

}  // namespace qe
