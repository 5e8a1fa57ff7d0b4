// Stand-ins of what closing a form and moving the focus call into and later
// work brings: animations, special keys, graphic-box caches,
// and the text-list focus display. Calls that tests follow are noted in
// form_open_calls().
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"
#include "server/text/edit/edit_state.h"

namespace qe {

struct obj_rec;
struct window_rec;

// The window's animations leave the animation list (noted).
void remove_window_animations(int32_t window);
// A graphic box frees its raster caches and drawing buffers (noted).
void gbox_free_cache(obj_rec* obj);

// The text list's focus display (noted with the object and the event).
int32_t TextListEventProc(obj_rec* obj, int32_t event);

}  // namespace qe
