// Theme style records: the ten 132-byte design styles the server keeps
// (core_tables().design_styles), read through named accessors, and the small
// rules derived from them: caption height, menu insets, shading, caption and
// frame colours, the shade table and the scaling of scaled windows.
#pragma once
#include <array>
#include <cstdint>

#include "library/resources/design_file.h"

namespace qe {

struct obj_rec;

inline constexpr int32_t kThemeStyles = 10;
inline constexpr int32_t kRegisterStyle = 4;  // registers and style bytes outside 0..9

// Flag word bits (offset 112).
inline constexpr uint32_t kStyleOwnActiveFrame = 0x400;
inline constexpr uint32_t kStyleOwnInactiveFrame = 0x800;
inline constexpr uint32_t kStyleBoxCaptionActive = 0x1000;
inline constexpr uint32_t kStyleBoxCaptionInactive = 0x2000;
inline constexpr uint32_t kStyleOwnCaptionActive = 0x4000;
inline constexpr uint32_t kStyleOwnCaptionInactive = 0x8000;
inline constexpr uint32_t kStyleSymbolsActive = 0x10000;
inline constexpr uint32_t kStyleSymbolsInactive = 0x20000;
inline constexpr uint32_t kStyleFlat = 0x80000;
inline constexpr uint32_t kStyleShadeTable = 0x400000;
inline constexpr uint32_t kStyleTransparentSymbols = 0x40000000;
inline constexpr uint32_t kStyleOwnColours = 0x80000000;

// Design style flags bit: menus and bands drawn flat.
inline constexpr uint32_t kDesignFlatMenus = 0x1000000;
// Touch sizes for captions while the touch task runs.
inline constexpr int kFlagTouchSizes = 201;

// Record `index` (0..9) of the table; null outside or before the table exists.
design_style* theme_style(int32_t index);
// The style an object selects: its design byte, record 4 for registers and
// for bytes outside 0..9.
int32_t object_style_index(const obj_rec* obj);

// Fields of a record by their offsets. Colours are palette indices.
inline int32_t style_word(const design_style& s, int offset) { return s.word[offset / 4]; }
inline uint8_t style_byte(const design_style& s, int offset) {
  return uint8_t(uint32_t(s.word[offset / 4]) >> (8 * (offset % 4)));
}
inline int32_t border_kind(const design_style& s) { return s.word[0]; }
inline int32_t border_width(const design_style& s) { return s.word[1]; }
inline int32_t active_frame_colour(const design_style& s) { return s.word[2] & 0xffff; }
inline int32_t inactive_frame_colour(const design_style& s) { return int32_t(uint32_t(s.word[2]) >> 16); }
inline uint32_t extra_flags(const design_style& s) { return uint32_t(s.word[3]); }
inline const frame_style& caption_text_style(const design_style& s) {
  return *reinterpret_cast<const frame_style*>(&s.word[4]);
}
inline int32_t caption_text_look(const design_style& s) { return s.word[4]; }
inline int32_t caption_edge_depth(const design_style& s) { return s.word[5]; }
inline int32_t caption_colour(const design_style& s, bool active) {
  return active ? s.word[6] & 0xffff : int32_t(uint32_t(s.word[6]) >> 16);
}
inline const frame_style& symbol_frame(const design_style& s) {
  return *reinterpret_cast<const frame_style*>(&s.word[8]);
}
inline const frame_style& border_style(const design_style& s) {
  return *reinterpret_cast<const frame_style*>(&s.word[12]);
}
inline int32_t list_caption_colour(const design_style& s, bool active) {
  return active ? s.word[14] & 0xffff : int32_t(uint32_t(s.word[14]) >> 16);
}
inline int32_t state_background_kind(const design_style& s) { return s.word[20]; }
// Words 68 and 84 both 0: pressed and hover shades come from the object colour.
inline bool has_own_backgrounds(const design_style& s) { return s.word[17] != 0 || s.word[21] != 0; }
inline int32_t plain_box_caption_colour(const design_style& s) { return s.word[26]; }
inline uint32_t style_flag_word(const design_style& s) { return uint32_t(s.word[28]); }
// Low half active, high half inactive.
inline int32_t band_colour(const design_style& s, bool active) {
  return active ? s.word[30] & 0xffff : int32_t(uint32_t(s.word[30]) >> 16);
}
inline int32_t menu_band_colour(const design_style& s) { return s.word[31]; }
inline uint32_t caption_and_band(const design_style& s) { return uint32_t(s.word[32]); }
inline int32_t menu_band_inset(const design_style& s) { return int32_t((caption_and_band(s) >> 16) & 0xf); }
inline int32_t menu_band_kind(const design_style& s) {
  const int32_t k = int32_t((caption_and_band(s) >> 20) & 0xf);
  return k == 2 ? 8 : k;
}

// The design's style flags and second flag word, as design loading keeps them.
uint32_t design_style_flags();
uint32_t design_second_flags();
// The extra flags that apply to a style: the record's own for styles 7 and 9,
// the design's style flags for the others.
uint32_t style_extra_flags(int32_t style);

// Caption height of a style in pixels, -1 when the style has no caption (or
// is outside the table). Scaled windows get it scaled; with touch sizes on
// (the touch task connected and flag 201) it is at least the touch minimum.
int32_t style_caption_height(const obj_rec* obj, int32_t style);
// The touch minimum of captions; 0 until the design gives one.
int32_t& touch_caption_minimum();
// The frame of menu separators and menu lines of the theme, in the layout of
// the frame-style table. 0 when nothing was written, else 1.
int32_t theme_frame_insets(frame_style* out);
// 0 flat, 1 outline, 2 filled band, 3 filled band with separating lines.
int32_t style_shade_mode(int32_t style);
// The fill colour of an object's caption.
int32_t style_text_color(const obj_rec* obj, int32_t active);
// The caption text colour of a window in a drawing state (0..5).
int32_t caption_text_color(const obj_rec* window, int32_t state);
// The fill colour of the caption row of a themed box.
int32_t box_caption_color(const obj_rec* obj, int32_t state);
int32_t style_symbols_transparent(const obj_rec* obj);
// The frame colour of a box in a state, and its light and dark shades (either
// may be null). `own` is the object whose own frame colour may apply, `obj`
// the object of a style-9 box.
int32_t style_frame_color(const obj_rec* own, int32_t state, const obj_rec* obj, int32_t style, int32_t* light,
                          int32_t* dark);
// The sixteen shades of 3-D edges, filled from a base colour.
std::array<uint8_t, 16>& shade_table();
void fill_shade_table(int32_t base);

int32_t window_is_scaled(const obj_rec* obj);
int32_t in_scaled_group(const obj_rec* obj);
// value x percentage / 100; unchanged without a percentage.
int32_t scale_percent(int32_t value);

// Mean of the red, green and blue components of a palette colour.
int32_t colour_brightness(int32_t colour);
// A design colour (palette index or packed RGB) as a palette index, -1 kept.
int32_t design_colour_index(int32_t value);

}  // namespace qe
