// Texts too wide for their room, shortened with "...".
#pragma once
#include <cstdint>

#include "library/qe_types.h"

namespace qe {

// Shortens `text` in place until it is at most `width` pixels wide in the
// current font: paths and dotted names lose their middle, other texts their
// end. Inline codes are never cut. 0.
int32_t shorten_text(qe_wchar* text, int32_t width);

}  // namespace qe
