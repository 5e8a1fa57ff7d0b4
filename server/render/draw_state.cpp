#include "server/render/draw_state.h"

namespace qe {

uint8_t draw_alpha = 255;
bool alpha_marker_mode = false;
uint8_t draw_transparency = 0;
bool dest_alpha_mode = false;
int32_t point_stamp = 0;
pixel_op current_pixel_routine = nullptr;
display_rec* vector_target = nullptr;
int16_t server_draw_mode = 0;
display_rec* cur_shadow_display = nullptr;

}  // namespace qe
