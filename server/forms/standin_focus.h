// Stand-ins of what closing a form and moving the focus call into and later
// work brings: animations, special keys, graphic-box caches,
// and the drawers of value objects, icon lists,
// registers and sliders. Calls that tests follow are noted in
// form_open_calls().
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"
#include "server/text/edit/edit_state.h"
#include "server/text/lists/list_events.h"

namespace qe {

struct obj_rec;
struct window_rec;

// The window's animations leave the animation list (noted).
void remove_window_animations(int32_t window);
// A graphic box frees its raster caches and drawing buffers (noted).
void gbox_free_cache(obj_rec* obj);

// Drawers that take the focus look (noted with the object and the mode).
void draw_active_input(obj_rec* obj, int32_t mode);
void draw_register(obj_rec* obj, int32_t mode, int32_t colour);
void draw_icon_list(obj_rec* obj, int32_t range);
void icon_list_scroll_current(obj_rec* obj);
void draw_icon_list_item(obj_rec* obj, int32_t item, int32_t mode);

}  // namespace qe
