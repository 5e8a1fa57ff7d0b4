#include "tools/QeWrite/standin_colouring.h"

namespace qe::write {

bool colouring_for_name(const qe_wchar*) { return false; }
int colour_line(Editor&, int32_t, uint16_t, bool) { return 0; }
int recolour(Editor&, int32_t, int32_t) { return 0; }
int hand_over_lines(Editor&) { return 0; }

}  // namespace qe::write
