// Register (tab) objects: the layout record of tabs, frame, page and scroll
// bars, and the drawing of tabs, frame and the current page.
#pragma once
#include <cstdint>

#include "library/resources/design_file.h"
#include "server/objects/area_rec.h"
#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;

// Register attr bits (the slider bits come with the object API).
inline constexpr uint32_t kRegisterBottom = 0x4;
inline constexpr uint32_t kRegisterContainer = 0x40;
inline constexpr uint32_t kRegisterNoFrame = 0x800;
inline constexpr uint32_t kRegisterSliders = 0x800000 | 0x1000000;

// Page state bits of a register's state entries; the low 12 bits are the page code.
inline constexpr int32_t kPageHidden = 0x2000;
inline constexpr int32_t kPageDisabled = 0x1000;

struct register_tab {
  int32_t x, y, w, h;
  int32_t page;  // index of the page the tab selects
};

// Hangs off the register's run-time pointer; rectangles in screen
// coordinates (drawing origin 0, 0), y upwards.
struct register_layout {
  register_tab* tabs;  // first: the object's data release frees the block it names
  QeRect frame_rect;   // the body without the tab row
  QeRect page_rect;    // inside the frame
  QeRect view_rect;    // the page less its scroll bars
  QeRect bar_rects[6]; // arrows and tracks, as the window areas 10..15
  QeRect button_rect;  // the tab-scroll button, 0 wide when none
  int32_t origin_x, origin_y;
  int32_t flags;
  int32_t tab_count;   // at least one record is always allocated
};

// The register's layout record, null before its first layout.
register_layout* register_layout_of(const obj_rec* reg);
// Lays the register out (tabs, frame, page, view, scroll bars) and clamps
// its scroll position, shifting the page objects along.
void layout_register(obj_rec* reg);
// The page area of the register in window coordinates: from its layout when
// it has one, else its own rectangle.
void layout_register(const obj_rec* reg, QeRect* page);
// Lays the register out anew and answers its layout, null when it could not be.
const register_layout* laid_out_register(obj_rec* reg);
// A rectangle of the layout in the window's coordinates of the drawing origin
// the layout was made with.
inline QeRect in_window(const register_layout& l, const QeRect& r) {
  return {r.x - l.origin_x, r.y - l.origin_y, r.w, r.h};
}
// Lays out every register of the window's tree.
void layout_window_registers(obj_rec* window);
// The register's areas: page in kAreaObject, view in kAreaClient, the bars in
// 10..15. Allocated (mem_free it); null when allocation fails.
area_rec* register_tab_rects(obj_rec* reg);

// Modes: 0 whole, 1 page changing (as 0), 2 current tab only, 3 tabs and
// frame without page contents and scroll bars. Colour -1: the object's.
void draw_register(obj_rec* reg, int32_t mode, int32_t colour);
void draw_register_tab(obj_rec* reg, int32_t x, int32_t y, int32_t right, int32_t bottom, int32_t colour,
                       int32_t current, int32_t position);
void draw_register_frame(obj_rec* reg, int32_t colour, int32_t mode);
// obj_draw's drawer of type 35.
int32_t draw_register_obj(obj_rec* reg, obj_rec* window, const frame_style& f, int32_t back, int32_t text);

}  // namespace qe
