// The logical palette mirror of the server palette on the 8-bit display.
#include "server/win32/windows_palette.h"

#include <algorithm>
#include <span>

#include "server/render/server_palette.h"
#include "server/win32/display_open.h"
#include "server/win32/windows.h"

namespace qe {
namespace {

bool palette_display() { return screen_state().palette_display && screen_state().display; }

platform::Rgb entry_rgb(int32_t index) {
  const auto& e = server_palette().entries[uint8_t(index)];
  return platform::Rgb{e[2], e[1], e[0], 255};
}

// The slot showing exactly `c`: among the first 16, else the last 16 (from
// the end), else anywhere; -1 when none does.
int find_slot(const std::array<platform::Rgb, 256>& sys, platform::Rgb c) {
  for (int s = 0; s < 16; ++s)
    if (sys[s] == c) return s;
  for (int s = 255; s >= 240; --s)
    if (sys[s] == c) return s;
  for (int s = 0; s < 256; ++s)
    if (sys[s] == c) return s;
  return -1;
}

void select_into_all_windows(platform::PaletteId palette) {
  const WindowRecords& r = window_records();
  for (int32_t i = 0; i < r.count; ++i) select_palette(r.records[i].window, palette, true);
}

}  // namespace

WindowsPalette& windows_palette() {
  static WindowsPalette p;
  return p;
}

void reset_windows_palette() { windows_palette() = WindowsPalette{}; }

void log_palette_entry(int32_t index, int r, int g, int b) {
  if (index < 0 || index > 255) return;
  WindowsPalette& w = windows_palette();
  platform::PaletteEntry& e = w.log[index];
  e = {uint8_t(r), uint8_t(g), uint8_t(b), 0};
  if (index >= 16) {
    e.flags = w.animation ? platform::kPcReserved : 0;
  } else if (index >= 1 && w.entry_to_slot[index] >= 0) {
    e = {uint8_t(w.entry_to_slot[index]), 0, 0, platform::kPcExplicit};
  }
}

void note_new_palette_entry(int32_t index) {
  WindowsPalette& w = windows_palette();
  w.log_count = std::max(w.log_count, index + 1);
  if (palette_display()) w.changed = true;
}

int32_t animate_palette_entry(int32_t index, int r, int g, int b) {
  if (index == -1 || index == -2) return -1;
  const ScreenState& s = screen_state();
  if (s.planes * s.bits < 8 || index < 0 || index >= s.colors) return 0;
  WindowsPalette& w = windows_palette();
  platform::PaletteEntry& e = w.log[index];
  e.red = uint8_t(r), e.green = uint8_t(g), e.blue = uint8_t(b);
  if (e.flags == platform::kPcReserved && palette_display() && w.handle) {
    if (s.display->animate_palette(w.handle, uint32_t(index), std::span(&e, 1))) {
      w.system_copy = s.display->system_palette();
      w.have_copy = true;
    }
  }
  if (index >= kFixedColors) update_shades(index, r, g, b);
  return 1;
}

platform::PaletteId create_server_palette() {
  const WindowsPalette& w = windows_palette();
  if (!screen_state().display) return 0;
  return screen_state().display->create_palette(std::span(w.log.data(), size_t(w.log_count)));
}

platform::PaletteId select_palette(platform::WindowId window, platform::PaletteId palette, bool) {
  if (palette_display()) screen_state().display->select_palette(window, palette);
  return 0;
}

void delete_palette_object(platform::PaletteId palette) {
  if (palette_display()) screen_state().display->destroy_palette(palette);
}

int32_t realize_palette() {
  WindowsPalette& w = windows_palette();
  if (!palette_display() || w.closing || w.nesting) return 0;
  ++w.nesting;
  for (int round = 0; round < 10; ++round) {
    if (w.changed || !w.handle) {
      const platform::PaletteId fresh = create_server_palette();
      if (fresh) {
        select_into_all_windows(fresh);
        if (w.handle) delete_palette_object(w.handle);
        w.handle = fresh;
      }
    }
    screen_state().display->realize_palette(screen_state().server_window);
    w.changed = false;
    --w.nesting;
    sync_system_palette();
    ++w.nesting;
    if (!w.changed) break;
  }
  --w.nesting;
  return 1;
}

void sync_system_palette() {
  WindowsPalette& w = windows_palette();
  ScreenState& s = screen_state();
  if (!palette_display() || w.nesting) return;
  const std::array<platform::Rgb, 256> sys = s.display->system_palette();
  if (w.have_copy && sys == w.system_copy) return;
  // Windows whose pixels name a slot that changed are drawn again.
  if (w.have_copy) {
    bool mapped_changed = false;
    for (int slot = 0; slot < 256 && !mapped_changed; ++slot) {
      const int16_t entry = w.slot_to_entry[slot];
      mapped_changed = !(sys[slot] == w.system_copy[slot]) && entry >= 0 && server_palette().use_counts[entry];
    }
    const WindowRecords& r = window_records();
    for (int32_t i = 1; mapped_changed && i < r.count; ++i) s.display->invalidate(r.records[i].window);
  }
  w.system_copy = sys;
  w.have_copy = true;
  w.slot_to_entry.fill(-1);
  w.entry_to_slot.fill(-1);
  for (int32_t e = 0; e < w.log_count; ++e) {
    int slot = find_slot(sys, entry_rgb(e));
    if (slot < 0 && e >= 1 && e <= 6) {
      // The dimmer standard colours may show as their 128-level forms.
      const platform::Rgb c = entry_rgb(e);
      auto reduce = [](uint8_t v) { return uint8_t(v >= 128 ? 128 : 0); };
      slot = find_slot(sys, platform::Rgb{reduce(c.r), reduce(c.g), reduce(c.b), 255});
    }
    if (slot < 0) continue;
    w.entry_to_slot[e] = int16_t(slot);
    if (w.slot_to_entry[slot] < 0) w.slot_to_entry[slot] = int16_t(e);
  }
  for (int i = 0; i < 16; ++i) s.color_index_map[i] = uint8_t(i);
  if (s.planes * s.bits < 8) std::swap(s.color_index_map[7], s.color_index_map[8]);
}

platform::Color windows_color(platform::WindowId window, int32_t colour) {
  if (!is_palette_index(colour))
    return platform::Rgb{packed_red(colour), packed_green(colour), packed_blue(colour), 255};
  if (palette_display()) return screen_state().display->palette_color(window, uint32_t(colour));
  return entry_rgb(colour);
}

int32_t palette_color_index(int32_t index, const uint8_t* bgr) {
  if (bgr) return rgb_to_index(bgr[2], bgr[1], bgr[0]);
  const platform::Rgb c = entry_rgb(index);
  return rgb_to_index(c.r, c.g, c.b);
}

}  // namespace qe
