// Stand-in until lists are drawn: a line redraw is noted while a test records.
#include "server/text/standin_list_drawing.h"

#include "server/core/standin_recording.h"

namespace qe {

std::vector<LineRedraw>& line_redraws() {
  static std::vector<LineRedraw> v;
  return v;
}

int32_t list_redraw_line(obj_rec*, const QeRect&, int32_t line, int32_t, int32_t state) {
  if (standin_recording()) line_redraws().push_back({line, state});
  return 0;
}

}  // namespace qe
