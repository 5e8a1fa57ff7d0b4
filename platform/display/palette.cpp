// System palette and logical palettes of the 8-bit display.
#include "platform/display/palette.h"

#include <climits>

namespace qe::platform {
namespace {

// The static colours. Slots 8, 9, 246 and 247 are ours to choose: a pale
// green, a pale blue, an off-white and a medium grey, picked so that panels
// get soft backgrounds without spending a slot of their own.
constexpr std::array<Rgb, 10> kLowStatic{{{0, 0, 0},
                                          {128, 0, 0},
                                          {0, 128, 0},
                                          {128, 128, 0},
                                          {0, 0, 128},
                                          {128, 0, 128},
                                          {0, 128, 128},
                                          {192, 192, 192},
                                          {192, 220, 192},
                                          {166, 202, 240}}};
constexpr std::array<Rgb, 10> kHighStatic{{{255, 251, 240},
                                           {160, 160, 164},
                                           {128, 128, 128},
                                           {255, 0, 0},
                                           {0, 255, 0},
                                           {255, 255, 0},
                                           {0, 0, 255},
                                           {255, 0, 255},
                                           {0, 255, 255},
                                           {255, 255, 255}}};

Rgb rgb_of(const PaletteEntry& e) { return Rgb{e.red, e.green, e.blue, 255}; }

int distance(Rgb a, Rgb b) {
  const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

}  // namespace

SystemPalette::SystemPalette() {
  for (auto& c : colors_) c = Rgb{0, 0, 0, 255};
  set_use(PaletteUse::Static);
}

bool SystemPalette::set_use(PaletteUse use) {
  bool changed = false;
  static_.fill(false);
  auto put = [&](int slot, Rgb c) {
    static_[slot] = true;
    if (!(colors_[slot] == c)) changed = true;
    colors_[slot] = c;
  };
  if (use == PaletteUse::Static) {
    for (int i = 0; i < 10; ++i) put(i, kLowStatic[i]);
    for (int i = 0; i < 10; ++i) put(246 + i, kHighStatic[i]);
  } else {
    put(0, kLowStatic[0]);
    put(255, kHighStatic[9]);
  }
  return changed;
}

std::array<Rgb, 256> SystemPalette::store_table() const {
  std::array<Rgb, 256> t = colors_;
  for (int i = 0; i < 256; ++i)
    if (!in_use(i)) t[i] = colors_[0];
  return t;
}

uint8_t SystemPalette::nearest_slot(Rgb c) const {
  int best = 0, best_d = INT_MAX;
  for (int i = 0; i < 256 && best_d > 0; ++i) {
    if (!in_use(i)) continue;
    const int d = distance(colors_[i], c);
    if (d < best_d) best_d = d, best = i;
  }
  return uint8_t(best);
}

PaletteId SystemPalette::create(std::span<const PaletteEntry> entries) {
  if (entries.empty() || entries.size() > kMaxPaletteEntries) return 0;
  const PaletteId id = next_id_++;
  Logical& l = palettes_[id];
  l.entries.assign(entries.begin(), entries.end());
  l.slots.assign(entries.size(), -1);
  return id;
}

bool SystemPalette::destroy(PaletteId p) {
  auto it = palettes_.find(p);
  if (it == palettes_.end()) return false;
  release(it->second);
  palettes_.erase(it);
  return true;
}

void SystemPalette::release(Logical& l) {
  for (auto& s : l.slots) {
    if (s >= 0 && users_[s] > 0 && --users_[s] == 0) reserved_[s] = false;
    s = -1;
  }
}

int SystemPalette::free_slot() const {
  for (int i = 1; i < 255; ++i)
    if (!in_use(i)) return i;
  return -1;
}

void SystemPalette::take(int slot, Rgb c, bool* changed) {
  if (!(colors_[slot] == c)) *changed = true;
  colors_[slot] = c;
  ++users_[slot];
}

int SystemPalette::realize(PaletteId p, bool* changed) {
  *changed = false;
  auto it = palettes_.find(p);
  if (it == palettes_.end()) return -1;
  Logical& l = it->second;
  release(l);
  int mapped = 0;
  for (size_t i = 0; i < l.entries.size(); ++i) {
    const PaletteEntry& e = l.entries[i];
    const Rgb c = rgb_of(e);
    int slot = -1;
    if (e.flags & kPcExplicit) {
      slot = e.red;
      ++users_[slot];
    } else {
      if (!(e.flags & kPcReserved)) {
        for (int s = 0; s < 256 && slot < 0; ++s)
          if (in_use(s) && !reserved_[s] && colors_[s] == c) slot = s;
        if (slot >= 0) ++users_[slot];
      }
      if (slot < 0 && (slot = free_slot()) >= 0) {
        take(slot, c, changed);
        reserved_[slot] = (e.flags & kPcReserved) != 0;
      }
    }
    l.slots[i] = int16_t(slot);
    if (slot >= 0) ++mapped;
  }
  return mapped;
}

bool SystemPalette::animate(PaletteId p, uint32_t first, std::span<const PaletteEntry> entries,
                            bool* changed) {
  *changed = false;
  auto it = palettes_.find(p);
  if (it == palettes_.end() || entries.empty()) return false;
  Logical& l = it->second;
  if (first >= l.entries.size() || entries.size() > l.entries.size() - first) return false;
  for (size_t k = 0; k < entries.size(); ++k) {
    PaletteEntry& e = l.entries[first + k];
    e.red = entries[k].red, e.green = entries[k].green, e.blue = entries[k].blue;
    const int16_t slot = l.slots[first + k];
    if ((e.flags & kPcReserved) && slot >= 0 && reserved_[slot]) {
      if (!(colors_[slot] == rgb_of(e))) *changed = true;
      colors_[slot] = rgb_of(e);
    }
  }
  return true;
}

uint8_t SystemPalette::slot_for(PaletteId p, uint32_t entry) const {
  auto it = palettes_.find(p);
  if (it == palettes_.end()) {
    if (entry >= 20) entry = 0;
    return uint8_t(entry < 10 ? entry : 236 + entry);
  }
  const Logical& l = it->second;
  if (entry >= l.slots.size()) entry = 0;
  const int16_t slot = l.slots[entry];
  return slot >= 0 ? uint8_t(slot) : nearest_slot(rgb_of(l.entries[entry]));
}

Rgb SystemPalette::entry_color(PaletteId p, uint32_t entry) const {
  auto it = palettes_.find(p);
  if (it == palettes_.end()) return Rgb{0, 0, 0, 255};
  const Logical& l = it->second;
  return rgb_of(l.entries[entry < l.entries.size() ? entry : 0]);
}

}  // namespace qe::platform
