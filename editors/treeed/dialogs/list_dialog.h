// Text lists, tables and element views: columns, event mode and delivery,
// highlighting, sliders, frame, line distances, colours and font, shown at
// once on a sample object and written into the edited object only at OK.
#pragma once
#include <cstdint>

#include "library/objects/object_desc.h"

namespace qe::treeed {

inline constexpr int kListDialogTree = 9;

// 1 when the dialog ended with OK.
int treeed_list_dialog(int tree, int object);

// The handling word OK stores, from the dialog's settings.
struct ListSettings {
  int type = 6;
  int event_mode = 0;
  int columns = 0;  // the columns written (0 below two)
  bool selectable = false, signal = false, selectable_caption = false, movable_tabs = false;
  bool switch_198 = false, catch_tabs = false, signal_changes = false, highlight = false;
  int delivery = 0;  // 0 none, 1 catch all keys, 2 signal after changes
};
uint32_t list_handling_word(const ListSettings& s);
// The event mode a stored record opens with: 0 reads as 2 with handling
// 0x80 and as 1 with 0x40.
int list_opening_mode(const Object& o);
// A line distance as the dialog shows it.
int32_t shown_line_distance(int32_t d);

}  // namespace qe::treeed
