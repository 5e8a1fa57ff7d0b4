// Turning the loaded design into the server's drawing state: the header settings by
// version, the style tables, the 3-D colours and the resolved design colours.
#pragma once
#include <array>
#include <cstdint>

#include "library/resources/design_file.h"

namespace qe {

struct Rgb {
  uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const Rgb&) const = default;
};

// A design file's packed colour (bit 31 set, red in bits 16..23) and back.
inline bool is_packed_color(int32_t value) { return value < -1; }
inline Rgb unpack_rgb(int32_t value) {
  auto v = uint32_t(value);
  return {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}
inline int32_t pack_design_color(Rgb c) {
  return int32_t(0x80000000u | uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue);
}

inline constexpr int kPaletteSize = 256;
inline constexpr int kFirstAllocatedEntry = 150;  // entries below are fixed

// Palette entries of the 3-D colours.
inline constexpr int kFaceEntry = 35;
inline constexpr int kMiddleLightEntry = 77;
inline constexpr int kMiddleDarkEntry = 78;
inline constexpr int kLightEntry = 79;
inline constexpr int kDarkEntry = 80;

inline constexpr int32_t kPaletteIndexErrorWord = 0x27005C03;

// System colour ids that have a colour word of their own.
inline constexpr int kSystemColourSlots = 37;

// A design colour whose 3-D shades are fixed by the design instead of looked up.
struct DesignShadePair {
  int32_t colour = -1;  // the packed colour value; -1 unused
  int32_t light = -1;
  int32_t dark = -1;
  bool needs_both = false;  // the pair holds only while neither shade is -1
};

struct DesignState {
  // The header as applied: words a file's version does not carry keep their former
  // (at first the built-in) values.
  design_header settings{};
  int32_t effective_flags = 0;  // flags_b bits 0..2 and 20..30 with design style 0's flags
  int32_t frame_inset = 0;      // the deepest 3-D frame of the styles
  // Palette indices of the resolved design colours.
  int32_t text_color = -1;
  int32_t select_color = -1;
  int32_t select_text_color = -1;
  int32_t highlight_text_color = -1;
  // Tooltips: the design's default text colour on its window colour, unless
  // the system look gives the platform's tooltip colours.
  int32_t tooltip_text_color = -1;
  int32_t tooltip_back_color = -1;
  int32_t current_colors[3] = {};
  // The packed face colour draws with the design's own 3-D shades; the other
  // slots wait for design settings that carry pairs.
  DesignShadePair shade_pairs[4];
  // Labels on the design's window colour take the design's label value (-1: none).
  int32_t label_color = -1;
  int32_t label_value = -1;
  bool keyboard_valid = false;
  keyboard_style keyboard{};
  // Edit texts and list cells: text and background with the keyboard focus,
  // the input background and the disabled text (palette indices, -1 none).
  int32_t focus_text_color = -1;
  int32_t focus_back_color = -1;
  int32_t input_back_color = -1;
  int32_t disabled_text_color = -1;
  // One label colour per palette entry, 0 none.
  std::array<uint8_t, 256> label_table{};
  // One colour word per system colour id (256..260, 263..292, 295, 296), as
  // clients read them with qe_get_color(-2, id); 0 until set.
  int32_t system_colours[kSystemColourSlots] = {};
};

DesignState& design_state();

// The colour word of system colour id `id`; null for an id without one.
int32_t* system_colour_slot(int32_t id);

// The built-in values: the drawing state and the style tables take the whole header.
void seed_design_state(const design_header& builtin);

// Applies the design record (when there is one) to the drawing state.
void apply_design_colors();

// A design colour value to a palette index. variant 1 lightens, 2 darkens a packed
// colour; with an index (0..255) that palette entry is set instead of one allocated.
// light and dark (when given) receive the value's 3-D shades.
int32_t resolve_design_color(int32_t value, int variant, int32_t* light, int32_t* dark, int32_t index);

// The three low bytes of value become the three current colour indices.
void unpack_color_triple(int32_t value);

}  // namespace qe
