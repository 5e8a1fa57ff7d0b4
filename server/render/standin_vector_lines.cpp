#include "server/render/standin_vector_lines.h"

#include <algorithm>

#include "server/render/draw2d.h"

namespace qe {

std::function<void(const obj_rec*, const line_gbox&)> line_gbox_observer;

int32_t draw_g_obj(obj_rec* o, const line_gbox& box, int32_t, int32_t, int32_t) {
  if (line_gbox_observer) line_gbox_observer(o, box);
  const std::vector<vector_element>& e = box.elements;
  if (e.empty()) return 0;
  const int32_t pen = std::max(e.size() > 1 ? e[1].value2 : 1, 1);
  const int32_t colour = e[0].p1;
  int32_t x = e[0].value1 / 100, y = e[0].value2 / 100;
  for (const vector_element& p : e) {
    if (p.code != QE_GLINE) continue;
    const int32_t nx = p.value1 / 100, ny = p.value2 / 100;
    fill_area(std::min(x, nx), std::min(y, ny), std::abs(nx - x) + pen, std::abs(ny - y) + pen, colour);
    x = nx, y = ny;
  }
  return 0;
}

}  // namespace qe
