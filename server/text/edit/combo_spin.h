// The buttons of combo boxes and spin controls.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;

// A press at screen (x, y), or `key` from the key dispatch (0 none), on a
// combo box or spin control: steps its index while the button is held; a
// combo box of design 2 opens its list. The field's number when a combo box
// chose or a reporting field changed, -1 otherwise, kPressElsewhere when
// the press is another object's.
int32_t edit_field_click(obj_rec* field, int32_t x, int32_t y, int32_t key = 0);

inline constexpr int32_t kPressElsewhere = int32_t(0xff439eb2u);
inline constexpr uint32_t kFirstRepeatMs = 400, kNextRepeatMs = 100;

}  // namespace qe
