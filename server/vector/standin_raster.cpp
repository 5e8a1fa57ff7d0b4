#include "server/vector/standin_raster.h"

#include <algorithm>
#include <cstring>

#include "server/core/standin_recording.h"
#include "server/render/server_palette.h"
#include "server/win32/display_open.h"

namespace qe {

ScreenTarget screen_target;

}  // namespace qe
