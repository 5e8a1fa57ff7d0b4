// Server-wide drawing state read by the software raster writers. One instance per server,
// used on the drawing thread only.
#pragma once
#include <cstdint>

#include "server/render/display_rec.h"

namespace qe {


// The alpha byte that copy writes put into 32-bit pixels and alpha planes (255 at start).
extern uint8_t draw_alpha;
// While on, bit 0 of every alpha byte the blending writers produce is set, else cleared.
extern bool alpha_marker_mode;
// The drawing transparency (0 = opaque), read by the 8-bit writer.
extern uint8_t draw_transparency;
// While on, alpha writes composite over the destination's own alpha.
extern bool dest_alpha_mode;
// 3: the 32-bit writer also paints the eight neighbours of each pixel.
extern int32_t point_stamp;
// The pixel writer chosen last by set_display_callbacks.
extern pixel_op current_pixel_routine;
// The drawing mode of the server (0 copy, 1 xor, 2 and, 3 or, 4 alpha, 128
// pixel list), kept while no software surface is current.
extern int16_t server_draw_mode;
// The surface that the display layer's primitives draw into instead of the window.
extern display_rec* vector_target;

}  // namespace qe
