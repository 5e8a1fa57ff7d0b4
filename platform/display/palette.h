// The system palette of the 8-bit display and the logical palettes mapped
// into it, as a palette device has them: 256 hardware slots, some static,
// the others handed to logical palettes when they are realized.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "platform/display.h"

namespace qe::platform {

class SystemPalette {
 public:
  SystemPalette();

  // Changes which slots are static. True when a slot's colour changed.
  bool set_use(PaletteUse use);
  const std::array<Rgb, 256>& colors() const { return colors_; }
  bool in_use(int slot) const { return static_[slot] || users_[slot] > 0; }
  // The colour table of backing stores: slots not in use read as slot 0, so
  // that the nearest-colour search of a store only ever picks slots in use.
  std::array<Rgb, 256> store_table() const;
  // The slot in use nearest to `c`, the lowest of equals (the rule a store's
  // own nearest-colour search follows over store_table()).
  uint8_t nearest_slot(Rgb c) const;

  PaletteId create(std::span<const PaletteEntry> entries);  // 0 when refused
  bool destroy(PaletteId p);
  bool exists(PaletteId p) const { return palettes_.count(p) != 0; }
  // Maps the entries to slots; the number of entries that got a slot.
  // *changed tells whether a slot's colour changed.
  int realize(PaletteId p, bool* changed);
  // New colours for entries first..; reserved entries change their slot too.
  bool animate(PaletteId p, uint32_t first, std::span<const PaletteEntry> entries, bool* changed);
  // The slot for PALETTEINDEX(entry): the default palette (the 20 static
  // colours) without a logical palette; entry 0 beyond the palette's entries;
  // the nearest slot for an entry that got none (a full system palette).
  uint8_t slot_for(PaletteId p, uint32_t entry) const;
  // The colour of an entry, entry 0 beyond the end; black without a palette.
  Rgb entry_color(PaletteId p, uint32_t entry) const;

 private:
  struct Logical {
    std::vector<PaletteEntry> entries;
    std::vector<int16_t> slots;  // -1: not mapped
  };
  void release(Logical& l);
  int free_slot() const;
  void take(int slot, Rgb c, bool* changed);

  std::array<Rgb, 256> colors_{};
  std::array<bool, 256> static_{};
  std::array<bool, 256> reserved_{};
  std::array<uint16_t, 256> users_{};
  std::map<PaletteId, Logical> palettes_;
  PaletteId next_id_ = 1;
};

}  // namespace qe::platform
