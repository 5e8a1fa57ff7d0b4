#include "server/render/standin_switches.h"

namespace qe {

std::function<bool(const char*, int32_t, int32_t, int32_t, obj_rec*, int32_t)> switch_figure_observer;

bool draw_switch_figure(const char* name, int32_t status, int32_t mouse_over, int32_t disabled, obj_rec* gbox,
                        int32_t view_mode) {
  return switch_figure_observer && switch_figure_observer(name, status, mouse_over, disabled, gbox, view_mode);
}

}  // namespace qe
