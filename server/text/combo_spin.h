// The buttons of combo boxes and spin controls.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;

// A press on a combo box (34) or spin control (36) at screen (x, y), or
// `key` handed by the key dispatch (0 none): steps the entry while its
// button is held (first repeat after 400 ms, then every 100 ms), a combo box
// of design 2 opens its drop-down list. The field's number when a combo box
// chose an entry or a reporting field changed its index, -1 otherwise,
// kPressElsewhere when the press belongs to another object.
int32_t edit_field_click(obj_rec* field, int32_t x, int32_t y, int32_t key = 0);

inline constexpr int32_t kPressElsewhere = int32_t(0xff439eb2u);
inline constexpr uint32_t kFirstRepeatMs = 400, kNextRepeatMs = 100;

}  // namespace qe
