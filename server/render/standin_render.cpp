#include "server/render/standin_render.h"

#include "server/render/draw2d.h"
#include "server/forms/draw_env.h"

#include "server/objects/lookup.h"
#include "server/win32/display_open.h"

namespace qe {

void draw_plate_figure(const QeRect& r) { fill_area(r.x, r.y, r.w, r.h, drawing_state().fill_color); }

}  // namespace qe
