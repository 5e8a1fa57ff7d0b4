// Syntax colouring as the editor calls it; colouring stays off until it is built.
#ifndef QE_TOOLS_QEWRITE_STANDIN_COLOURING_H
#define QE_TOOLS_QEWRITE_STANDIN_COLOURING_H

#include <cstdint>

#include "library/qe_types.h"

namespace qe::write {

struct Editor;

// Whether a file of this name is coloured.
[[nodiscard]] bool colouring_for_name(const qe_wchar* name);
// Colours one line from the previous line's comment state; `send` passes it on.
int colour_line(Editor& e, int32_t line, uint16_t previous_state, bool send);
int recolour(Editor& e, int32_t first, int32_t count);
// Hands the plain lines to the object (qe_set_listW with flag 3).
int hand_over_lines(Editor& e);

}  // namespace qe::write

#endif
