// Stand-in until platform fonts draw text: there is no Windows font, so font
// requests fall back to bitmap fonts.
#include "server/win32/windows_fonts.h"

namespace qe {

gdi_font* create_gdi_font(int, int32_t, const qe_wchar*) { return nullptr; }

}  // namespace qe
