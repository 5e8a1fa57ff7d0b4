#include "server/render/mark_frames.h"

#include <utility>

#include "server/forms/draw_env.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/render/draw2d.h"
#include "server/render/draw_state.h"
#include "server/render/server_palette.h"
#include "server/render/standin_object_draw.h"
#include "server/core/standin_recording.h"
#include "server/vector/gbox/render_caches.h"
#include "server/vector/standin_raster.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/primitives.h"

namespace qe {
namespace {

constexpr int kFlagMarkTint = 191;
constexpr int32_t kHandle = 5;
constexpr int32_t kDotted = 2;

// A 5 x 5 round handle centred on the point.
void handle_at(int32_t x, int32_t y) {
  const DrawingState& s = drawing_state();
  draw_ellipse(s.origin_x + x - kHandle / 2, s.origin_y + y - kHandle / 2, kHandle, kHandle, 0, 0);
}

// Keeps the pen as it was.
struct KeepPen {
  int32_t colour = drawing_state().line_colour, index = drawing_state().colour_index;
  int32_t width = line_state().width, style = line_state().style;
  ~KeepPen() {
    (void)set_colors(colour, index);
    (void)set_line_width(width);
    (void)set_line_style(style);
  }
};

}  // namespace

void draw_mark_frame(obj_rec* obj) {
  if (!obj) return;
  // Tests that record see which objects were framed.
  if (standin_recording()) object_draw_calls().push_back({"draw_mark_frame", obj->name, {}});
  if (server_palette().depth > 8 && test_state_flag(kFlagMarkTint)) return;
  draw_env* env = alloc_env();
  {
    const KeepPen pen;
    (void)set_colors(0, 0);
    (void)set_line_width(1);
    (void)set_line_style(kDotted);
    const int32_t x = obj->x, y = obj->y, w = obj->width, h = obj->height;
    const bool menu = obj->typ == QE_MAIN_MENU;
    if (h <= 0) {
      draw_line(x, y, x + w, y);
      handle_at(x, y), handle_at(x + w, y);
    } else if (w <= 0) {
      draw_line(x, y, x, y + h);
      handle_at(x, y), handle_at(x, y + h);
    } else {
      draw_rect(x, y, w, h, -1);
      if (!test_state_flag(kFlagMarkTint) && !menu) {
        const int32_t r = x + w - 1, t = y + h - 1, mx = x + w / 2, my = y + h / 2;
        for (const auto& [px, py] : {std::pair{x, y}, {mx, y}, {r, y}, {x, my}, {r, my}, {x, t}, {mx, t}, {r, t}})
          handle_at(px, py);
      }
    }
  }
  free_block_cache(static_cast<block_cache_entry*>(current_cache_pair.ellipse_cache), current_cache_pair.ellipse_count);
  free_env(env);
}

}  // namespace qe
