// Stand-in until platform fonts draw text: there is no Windows font, so font
// requests fall back to bitmap fonts.
#include "server/win32/windows_fonts.h"

namespace qe {

gdi_font* create_gdi_font(int, int32_t, const qe_wchar*) { return nullptr; }
int32_t draw_rotated_text(display_rec*, int32_t, int32_t, const qe_wchar*) { return 0; }
int32_t gdi_text_out(int32_t, int32_t, const qe_wchar*) { return 0; }

}  // namespace qe
