// Stand-ins of the rendering layer: the display opening of the server
// palette without the parts that later issues bring (fill colours, character
// cell and origin of the drawing state, the design's pointer shapes, the icon
// colour map).
#include "server/render/standin_render.h"

#include "server/core/palette.h"
#include "server/render/server_palette.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/display_open.h"
#include "server/win32/windows_palette.h"

namespace qe {
namespace {

// Design loading reaches the server palette through this interface.
class ServerPaletteView final : public DisplayPalette {
 public:
  bool fixed() const override { return false; }
  int depth() const override { return screen_state().bits; }
  Rgb entry(int index) const override {
    if (index < 0 || index > 255) return {};
    const auto& e = server_palette().entries[index];
    return {e[2], e[1], e[0]};
  }
  int alloc_entry(Rgb c) override { return alloc_palette_entry(c.red, c.green, c.blue); }
  void free_entry(int index) override { free_palette_entry(index); }
  void set_entry(int index, Rgb c) override { set_palette_entry(index, c.red, c.green, c.blue); }
  void shade(int index, int* light, int* dark) override {
    int32_t l = 0, d = 0;
    shade_colors(index & 0xff, &l, &d);
    if (light) *light = l;
    if (dark) *dark = d;
  }
  void create_cursor(int, const uint8_t*, int, int) override {}
  void set_icon_grid() override {}
};

}  // namespace

int open_display(int argc, char** argv) {
  static ServerPaletteView view;
  ServerPalette& p = server_palette();
  p.use_counts.fill(0);
  reset_windows_palette();
  if (open_windows_display(argc, argv) == 0) {
    reset_server_palette(screen_state().planes * screen_state().bits);
    realize_palette();
    install_display_palette(&view);
    // The drawing state starts over: line style 0, colour 0, colour index 15.
    line_state() = LineState{};
    select_pen();
  }
  return 0;
}

}  // namespace qe
