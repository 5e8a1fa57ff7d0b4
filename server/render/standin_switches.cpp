#include "server/render/standin_switches.h"

namespace qe {

bool draw_switch_figure(const char*, int32_t, int32_t, int32_t, obj_rec*, const QeRect&) { return false; }

}  // namespace qe
