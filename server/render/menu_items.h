// Menu items and menu-bar entries in the server's own look: the items of a
// popup drawn from their sub-menu objects, bar entries from their main-menu
// objects. Both draw into whatever target the caller has made current.
#pragma once
#include <cstdint>

#include "library/resources/design_file.h"

namespace qe {

struct obj_rec;

// The design's menu colours as palette indices, with their defaults filled in.
struct MenuColours {
  int32_t menu = 7, back = 7, text = 0, bar = 7;
  int32_t select_back = 1, select_text = 15, highlight = 1, frame = 1;
};
MenuColours menu_colours();

// Menu flag bits of the design.
inline constexpr int32_t kMenu3dFrames = 0x8;
inline constexpr int32_t kMenuFrameEntry2 = 0x1000000;
inline constexpr int32_t kMenuFlatLook = 0x2000000;
// Look flag: gradients on menus and bars.
inline constexpr int32_t kLookGradients = 0x20000;

// A sub-menu item in its rectangle (x, y, width, height); 1 drawn, 0 nothing
// to draw (hidden, or an item without text that is no separator).
int32_t draw_menu_item(obj_rec* item, int32_t highlighted);

// A bar entry or selection-look entry: mode 0 normal, 1 pressed, 2 selected.
inline constexpr int32_t kItemNormal = 0, kItemPressed = 1, kItemSelected = 2;
void draw_item_text(obj_rec* o, int32_t mode);

// Object drawing's drawer of a main-menu entry shown in the form: its text in
// the menu font on the menu colours, selected entries in the selection look.
int32_t draw_main_menu_obj(obj_rec* o, obj_rec* window, const frame_style& entry, int32_t background,
                           int32_t text_colour);

}  // namespace qe
