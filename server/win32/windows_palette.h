// The palette of the 8-bit display kept in step with the server palette: a
// logical palette mirror of it, realized into the system palette, and the
// maps between system slots and server entries. On true-colour displays the
// calls keep only the server palette.
#pragma once
#include <array>
#include <cstdint>

#include "platform/display.h"

namespace qe {

struct WindowsPalette {
  WindowsPalette() {
    slot_to_entry.fill(-1);
    entry_to_slot.fill(-1);
  }
  std::array<platform::PaletteEntry, 256> log{};  // the LOGPALETTE entries
  int32_t log_count = 16;
  std::array<platform::Rgb, 256> system_copy{};
  bool have_copy = false;
  std::array<int16_t, 256> slot_to_entry{};  // -1: none
  std::array<int16_t, 256> entry_to_slot{};
  bool changed = false;
  bool animation = false;  // PC_RESERVED for entries from 16 on
  bool closing = false;
  int nesting = 0;
  platform::PaletteId handle = 0;
};
WindowsPalette& windows_palette();
// Back to the state before the display was opened.
void reset_windows_palette();

// The LOGPALETTE side of set_palette_entry: entry index shows r, g, b.
void log_palette_entry(int32_t index, int r, int g, int b);
// A newly allocated entry: the LOGPALETTE grows to cover it and is due for realizing.
void note_new_palette_entry(int32_t index);
// 1, 0 (display below 8 bits, index beyond the colours) or -1 (index -1 or -2).
int32_t animate_palette_entry(int32_t index, int r, int g, int b);
// 1 when realized, 0 when not run (no palette display, closing, nested).
int32_t realize_palette();
void sync_system_palette();
// Puts the server palette into the window (a palette display only); the
// previous palette, which the server keeps none of: 0.
platform::PaletteId select_palette(platform::WindowId window, platform::PaletteId palette, bool force_background);
void delete_palette_object(platform::PaletteId palette);
platform::PaletteId create_server_palette();
// How a server colour is drawn in a window: a packed colour as its RGB; a
// palette index as PALETTEINDEX(index) on the 8-bit display, else as the
// server palette's RGB of the entry.
platform::Color windows_color(platform::WindowId window, int32_t colour);
// The server palette index of blue/green/red bytes, or of the LOGPALETTE entry's colour.
int32_t palette_color_index(int32_t index, const uint8_t* bgr);

}  // namespace qe
