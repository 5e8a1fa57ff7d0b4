// The system look: the platform's system colours, metrics and interface font
// taken into the design's colour slots, with theme colours that imitate the
// Windows visual style when menus are flat.
#pragma once
#include <cstdint>
#include <string>

namespace qe {

// Windows colour indices.
enum SystemColorIndex : int {
  kColorScrollbar = 0, kColorBackground = 1, kColorActiveCaption = 2, kColorInactiveCaption = 3,
  kColorMenu = 4, kColorWindow = 5, kColorMenuText = 7, kColorCaptionText = 9, kColorActiveBorder = 10,
  kColorInactiveBorder = 11, kColorHighlight = 13, kColorHighlightText = 14, kColorBtnFace = 15,
  kColorBtnShadow = 16, kColorInactiveCaptionText = 19, kColorBtnHighlight = 20, kColor3dDkShadow = 21,
  kColor3dLight = 22, kColorInfoText = 23, kColorInfoBack = 24, kColorMenuBar = 30,
};

// The colour slots and numbers the system look writes (palette indices; -1
// for a colour that could not be read).
struct SystemLook {
  int32_t design_style = 0;  // the design's style number: 14 and 2 take the system's 3D shades
  int32_t look_flags = 0;    // 0x10000 keeps the design's colours on Vista and 7; 0x20 no theme colours
  int32_t menu_flags = 0;    // 0x6000000 flat menus
  bool accent_enabled = false;
  int32_t depth_class = 0;
  int32_t language = -1;
  int32_t menu_colour = -1, menubar[2] = {-1, -1}, window_colour[3] = {-1, -1, -1};
  int32_t menu_text = -1, active_caption = -1, caption_bar = -1, inactive_caption = -1;
  int32_t caption_text = -1, inactive_caption_text = -1, active_border = -1, inactive_border = -1;
  int32_t tooltip_text = -1, tooltip_back = -1, highlight[2] = {-1, -1}, highlight_text[2] = {-1, -1}, highlight_light = -1;
  int32_t desktop = -1, selection_light[2] = {-1, -1}, selection_background = -1, scroll_bar = -1;
  int32_t theme_border[2] = {-1, -1}, theme_dark = -1, theme_colour = -1, accent = -1;
  int32_t menu_background = -1, menu_shade = -1, menu_shade_7_8 = -1, menubar_border = -1;
  int32_t menubar_border_dark = -1, contrast = -1, contrast_2 = -1;
  int32_t highlight_index = -1, dark_shadow_index = -1;
  int32_t menu_height = 0, caption_height = 0, menu_item_height = 0;
  int32_t font_type = 0, font_height = 12;
  int32_t interface_font_height = 0, interface_font_slot = -1;
  std::string interface_face;
};
SystemLook& system_look();

// The system colour of an index as packed red | green << 8 | blue << 16,
// nearest to what the display shows; -1 for an unknown index.
int32_t get_system_color(int index);
// The slot takes the palette index of a system colour: an allocated entry it
// held is released first; an entry near the colour, else a matched one; -1
// when the colour cannot be read.
void update_system_colour_slot(int32_t* slot, int index);
// Tests: the profile's colour of an index replaced (-1 puts it back).
void override_system_color(int index, int32_t rgb);

// The user's language number from LC_ALL, LC_MESSAGES and LANG.
int32_t user_language_number();
// Takes the platform's look into the design's slots; marks the palette
// changed and realizes it.
void apply_system_colors();

}  // namespace qe
