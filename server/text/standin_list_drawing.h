// Stand-ins of text-list drawing until lists are drawn on the screen.
#pragma once
#include <cstdint>
#include <vector>

#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;

// Redraws one line of a list in the given state; 0. Noted while a test records.
int32_t list_redraw_line(obj_rec* object, const QeRect& area, int32_t line, int32_t visible_rows, int32_t state);
struct LineRedraw {
  int32_t line, state;
};
std::vector<LineRedraw>& line_redraws();

}  // namespace qe
