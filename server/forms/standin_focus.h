// Stand-ins of what closing a form and moving the focus call into and later
// work brings: special keys and graphic-box caches. Calls that
// tests follow are noted in
// form_open_calls().
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"
#include "server/text/edit/edit_state.h"
#include "server/text/lists/list_events.h"

namespace qe {

struct obj_rec;
struct window_rec;



}  // namespace qe
