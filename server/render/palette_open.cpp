// Opening the display from the rendering side: the palette, the drawing state
// and the cursors start over.
#include <algorithm>
#include <array>

#include "library/images/icon.h"
#include "server/core/builtin_files.h"
#include "server/core/design_load.h"
#include "server/forms/draw_env.h"
#include "server/render/draw_state.h"
#include "server/render/server_palette.h"
#include "server/win32/display_open.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/cursors.h"
#include "server/win32/windows_palette.h"

namespace qe {
namespace {

constexpr int32_t kCrossCursor = 21, kDesignCursor = 20;
constexpr size_t kCursorImage = 766;
constexpr const char* kCrossFile = "ICON/CURSOR/crosshair.ico";

void reset_drawing_state() {
  line_state() = LineState{};
  select_pen();
  drawing_state() = DrawingState{};
}

// The cross from the built-in files (no cross without it) and the design's
// drag cursor, which starts as its arrow. Both are stored in the file layout.
void make_cursors() {
  static std::array<uint8_t, 768> buffer;
  buffer.fill(0);
  int32_t size = 0;
  const bool cross = get_builtin_file(kCrossFile, 0, &size, 0, nullptr) && size == int32_t(kCursorImage) &&
                     get_builtin_file(kCrossFile, 1, nullptr, 0, buffer.data());
  if (cross) qe_swap_icon_format(reinterpret_cast<icon_image*>(buffer.data()), 0);
  create_cursor(kCrossCursor, cross ? buffer.data() : nullptr, 8, 24);
  buffer.fill(0);
  if (const DesignRecord* rec = design_record()) {
    const uint8_t* image = rec->mouse_forms[0].icon;
    std::copy(image, image + kCursorImage, buffer.begin());
    qe_swap_icon_format(reinterpret_cast<icon_image*>(buffer.data()), 0);
  }
  create_cursor(kDesignCursor, buffer.data(), 0, 0);
}

}  // namespace

std::array<uint8_t, 16>& icon_color_map() {
  static std::array<uint8_t, 16> map{};
  return map;
}

int open_display(int argc, char** argv) {
  ServerPalette& p = server_palette();
  p.entries = {};
  p.use_counts.fill(0);
  reset_windows_palette();
  if (open_windows_display(argc, argv) != 0) return 0;
  reset_server_palette(screen_state().planes * screen_state().bits);
  realize_palette();
  reset_drawing_state();
  make_cursors();
  for (int i = 0; i < 16; ++i) icon_color_map()[size_t(i)] = uint8_t(i);
  return 0;
}

}  // namespace qe
