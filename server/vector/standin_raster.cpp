#include "server/vector/standin_raster.h"

#include <algorithm>
#include <cstring>

#include "server/core/standin_recording.h"
#include "server/render/server_palette.h"
#include "server/win32/display_open.h"

namespace qe {

ScreenTarget screen_target;

cache_pair current_cache_pair{};
cache_pair server_cache_pair{};
VectorObjectCall vector_object_last{};
int vector_object_calls = 0;
std::function<void(const VectorObjectCall&)> vector_object_observer;
int draw_vector_object(display_rec* d, path_point* points, int32_t count, int32_t kind, figure_style* style) {
  // Only tests that record see the figures asked for.
  if (!standin_recording() && !vector_object_observer) return 1;
  VectorObjectCall& c = vector_object_last;
  c = VectorObjectCall{};
  c.d = d;
  for (int32_t i = 0; points && i < count && i < 4; ++i) c.points[i] = points[i];
  c.count = count, c.kind = kind;
  if (style) c.style = *style;
  c.pair = current_cache_pair;
  ++vector_object_calls;
  if (vector_object_observer) vector_object_observer(c);
  return 1;
}

}  // namespace qe
