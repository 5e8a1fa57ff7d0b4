// Stand-ins of what dragging items calls and later work brings: the drop
// item, marks and scrolling of icon lists, the picture of a bitmap object
// and the caret's blink clock. Calls tests follow are noted in
// form_open_calls().
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;

// The item a drop would land on in an icon list, -1 none.
int32_t& icon_drop_item(const obj_rec* list);
// The marked items of an icon list and the first of them: none yet.
int32_t icon_list_marked(obj_rec* list, int32_t* first);
// Scrolls an icon list's view by pixels (noted); 1 when it moved.
int32_t scroll_icon_list(obj_rec* list, int32_t dx, int32_t dy);
// A bitmap object takes a 32-bit picture of width x height (noted); 0.
int32_t set_bitmap(obj_rec* object, const uint32_t* pixels, int32_t width, int32_t height);

}  // namespace qe
