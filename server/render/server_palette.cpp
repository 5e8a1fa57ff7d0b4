// The server palette and its colour lookups.
#include "server/render/server_palette.h"

#include <algorithm>

#include "server/core/design_colors.h"
#include "server/forms/draw_env.h"
#include "server/objects/lookup.h"
#include "server/win32/windows_palette.h"

namespace qe {
namespace {

// The fixed colours: 0..15 are the display's standard colours, 16..149 are
// allocated in this order at start-up.
constexpr std::array<std::array<uint8_t, 3>, kFixedColors> kFixed{{
    {0, 0, 0}, {191, 0, 0}, {0, 191, 0}, {178, 178, 0}, {0, 0, 191}, {191, 0, 191}, {0, 191, 191},
    {128, 128, 128}, {191, 191, 191}, {255, 0, 0}, {0, 255, 0}, {248, 248, 0}, {0, 0, 255}, {255, 0, 255},
    {0, 255, 255}, {255, 255, 255}, {102, 0, 0}, {0, 102, 0}, {102, 102, 0}, {0, 0, 102}, {102, 0, 102},
    {0, 102, 102}, {255, 153, 153}, {153, 255, 153}, {255, 255, 153}, {153, 153, 255}, {255, 153, 255},
    {153, 255, 255}, {230, 115, 0}, {255, 204, 153}, {191, 95, 0}, {102, 51, 0}, {230, 230, 230},
    {76, 76, 76}, {244, 244, 244}, {210, 208, 200}, {255, 230, 230}, {230, 255, 230}, {255, 255, 230},
    {230, 230, 255}, {255, 230, 255}, {230, 255, 255}, {255, 242, 230}, {255, 204, 204}, {204, 255, 204},
    {255, 255, 204}, {204, 204, 255}, {255, 204, 255}, {204, 255, 255}, {255, 102, 102}, {102, 255, 102},
    {204, 204, 0}, {102, 102, 255}, {255, 102, 255}, {102, 255, 255}, {153, 0, 0}, {0, 153, 0}, {153, 153, 0},
    {0, 0, 153}, {153, 0, 153}, {0, 153, 153}, {51, 51, 51}, {102, 102, 102}, {153, 153, 153},
    {176, 176, 176}, {204, 204, 204}, {153, 76, 0}, {255, 178, 102}, {255, 230, 204}, {0, 51, 102},
    {0, 76, 153}, {0, 95, 191}, {0, 127, 255}, {51, 153, 255}, {102, 178, 255}, {153, 204, 255},
    {204, 230, 255}, {230, 230, 230}, {153, 153, 153}, {255, 255, 255}, {100, 100, 100}, {230, 0, 0},
    {0, 230, 0}, {230, 230, 0}, {51, 51, 255}, {230, 0, 230}, {0, 230, 230}, {255, 127, 0}, {230, 242, 255},
    {0, 102, 51}, {0, 153, 76}, {0, 191, 95}, {0, 230, 115}, {0, 255, 127}, {102, 255, 178}, {153, 255, 204},
    {204, 255, 230}, {230, 255, 242}, {51, 102, 0}, {76, 153, 0}, {95, 191, 0}, {115, 230, 0}, {127, 255, 0},
    {178, 255, 102}, {204, 255, 153}, {230, 255, 204}, {242, 255, 230}, {102, 0, 51}, {153, 0, 76},
    {191, 0, 95}, {230, 0, 115}, {255, 0, 127}, {255, 102, 178}, {255, 153, 204}, {255, 204, 230},
    {255, 230, 242}, {51, 0, 102}, {76, 0, 153}, {95, 0, 191}, {127, 0, 255}, {153, 51, 255}, {178, 102, 255},
    {204, 153, 255}, {230, 204, 255}, {242, 230, 255}, {64, 0, 0}, {0, 64, 0}, {0, 0, 64}, {0, 32, 64},
    {0, 64, 64}, {64, 0, 64}, {64, 32, 0}, {64, 64, 0}, {0, 64, 32}, {32, 64, 0}, {64, 0, 32}, {32, 0, 64},
    {32, 32, 32}, {32, 0, 0}, {0, 32, 0}, {0, 0, 32}, {0, 16, 32}, {0, 32, 32}, {32, 0, 32}, {32, 16, 0},
    {32, 32, 0}, {0, 32, 16}, {16, 32, 0}, {32, 0, 16}, {16, 0, 32},
}};
constexpr std::array<uint8_t, kFixedColors> kLight{
    62, 81, 82, 51, 12, 85, 86, 63, 32, 49, 50, 24, 84, 53, 54, 32, 55, 56, 57, 58, 59, 60, 43, 44, 45, 46,
    47, 48, 87, 68, 28, 66, 15, 62, 15, 77, 15, 15, 15, 15, 15, 15, 15, 36, 37, 38, 39, 40, 41, 22, 23, 83,
    25, 26, 27, 1, 2, 3, 4, 5, 6, 33, 7, 64, 65, 32, 30, 29, 42, 70, 71, 72, 73, 74, 75, 76, 88, 79, 35, 15,
    78, 9, 10, 11, 52, 13, 14, 67, 15, 90, 91, 92, 93, 94, 95, 96, 97, 15, 99, 100, 101, 102, 103, 104, 105,
    106, 15, 108, 109, 110, 111, 112, 113, 114, 115, 15, 117, 118, 119, 120, 121, 122, 123, 124, 15, 16, 17,
    19, 69, 21, 20, 31, 18, 89, 98, 107, 116, 61, 16, 17, 19, 69, 21, 20, 31, 18, 89, 98, 107, 116,
};
constexpr std::array<uint8_t, kFixedColors> kDark{
    61, 55, 56, 57, 58, 59, 60, 62, 63, 81, 82, 83, 4, 85, 86, 8, 125, 126, 132, 127, 130, 129, 49, 50, 11,
    52, 53, 54, 30, 67, 66, 131, 65, 61, 65, 78, 43, 44, 45, 46, 47, 48, 68, 22, 23, 24, 25, 26, 27, 9, 10, 3,
    84, 13, 14, 16, 17, 18, 19, 20, 21, 137, 33, 7, 63, 64, 31, 87, 29, 128, 69, 70, 71, 72, 73, 74, 75, 35,
    80, 77, 0, 1, 2, 51, 12, 5, 6, 28, 76, 133, 89, 90, 91, 92, 93, 94, 95, 96, 134, 98, 99, 100, 101, 102,
    103, 104, 105, 135, 107, 108, 109, 110, 111, 112, 113, 114, 136, 116, 117, 118, 119, 120, 121, 122, 123,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
constexpr std::array<uint8_t, kFixedColors> kDim{
    33, 55, 56, 57, 58, 59, 60, 33, 63, 81, 82, 83, 4, 85, 86, 34, 55, 56, 57, 58, 59, 60, 49, 50, 11, 52, 53,
    54, 30, 67, 66, 66, 65, 62, 65, 255, 43, 32, 45, 46, 47, 48, 68, 22, 23, 24, 25, 26, 27, 9, 10, 3, 84, 13,
    14, 1, 2, 3, 4, 5, 6, 33, 33, 7, 63, 64, 30, 87, 29, 70, 71, 70, 71, 72, 73, 74, 75, 255, 255, 255, 255,
    1, 2, 51, 12, 5, 6, 28, 75, 90, 91, 90, 91, 92, 93, 94, 95, 96, 99, 100, 99, 100, 101, 102, 103, 104, 105,
    108, 109, 108, 109, 110, 111, 112, 113, 114, 117, 118, 117, 118, 119, 120, 121, 122, 123, 55, 56, 58, 70,
    60, 59, 66, 57, 90, 99, 108, 117, 33, 55, 56, 58, 70, 60, 59, 66, 57, 90, 99, 108, 117,
};

// Shades of entries 125..149 are 0, as above; the state flags that steer lookups.
constexpr int kFixedOnlyFlag = 6;
constexpr int kBatchFlag = 154;
constexpr int kLabelFlagA = 285, kLabelFlagB = 286;

constexpr int kCacheSide = 64;
constexpr uint8_t kUnknown = 255;

size_t bucket(int r, int g, int b) {
  return size_t(r >> 2) * kCacheSide * kCacheSide + size_t(g >> 2) * kCacheSide + size_t(b >> 2);
}

std::array<uint8_t, 3> rgb_of(int32_t index) {
  const auto& e = server_palette().entries[uint8_t(index)];
  return {e[2], e[1], e[0]};
}

// Runs f with state flag 6 set (lookups give fixed colours only), restored after.
template <class F>
auto with_fixed_colors(F&& f) {
  const int was = test_state_flag(kFixedOnlyFlag);
  set_state_flag(kFixedOnlyFlag);
  auto result = f();
  if (!was) clear_state_flag(kFixedOnlyFlag);
  return result;
}

// The index a packed colour or an index names.
int32_t index_of(int32_t colour) {
  if (is_palette_index(colour)) return colour;
  return rgb_to_index(packed_red(colour), packed_green(colour), packed_blue(colour));
}

// The design's fixed shade pair of a packed colour, or null.
const DesignShadePair* design_pair(int32_t colour) {
  for (const DesignShadePair& pair : design_state().shade_pairs) {
    if (pair.colour == -1 || pair.colour != colour) continue;
    if (pair.needs_both && (pair.light == -1 || pair.dark == -1)) continue;
    return &pair;
  }
  return nullptr;
}

}  // namespace

ServerPalette& server_palette() {
  static ServerPalette p;
  return p;
}

std::array<uint8_t, 3> fixed_color(int i) { return kFixed[size_t(std::clamp(i, 0, kFixedColors - 1))]; }

void set_palette_entry(int32_t index, int r, int g, int b) {
  if (index < 0 || index > 255) return;
  log_palette_entry(index, r, g, b);
  server_palette().entries[index] = {uint8_t(b), uint8_t(g), uint8_t(r), 255};
  if (index >= kFixedColors) update_shades(index, r, g, b);
}

void update_shades(int32_t index, int r, int g, int b) {
  if (index < kFixedColors || index > 255) return;
  ServerPalette& p = server_palette();
  p.shade_dark[index] = uint8_t(find_palette_rgb(3 * r / 4, 3 * g / 4, 3 * b / 4, 0));
  p.shade_light[index] =
      uint8_t(find_palette_rgb(r + 3 * (255 - r) / 4, g + 3 * (255 - g) / 4, b + 3 * (255 - b) / 4, 0));
  p.shade_dim[index] = uint8_t(find_palette_rgb(7 * r / 8, 7 * g / 8, 7 * b / 8, 0));
}

void reset_server_palette(int depth) {
  ServerPalette& p = server_palette();
  p.entries = {};
  p.use_counts.fill(0);
  for (int i = 0; i < 16; ++i) p.use_counts[i] = 1;
  for (int i = 0; i < 256; ++i) p.index_map[i] = uint8_t(i);
  p.depth = depth;
  p.palette_size = depth == 4 ? 16 : 256;
  p.shade_light.fill(0), p.shade_dark.fill(0), p.shade_dim.fill(0);
  std::copy(kLight.begin(), kLight.end(), p.shade_light.begin());
  std::copy(kDark.begin(), kDark.end(), p.shade_dark.begin());
  std::copy(kDim.begin(), kDim.end(), p.shade_dim.begin());
  for (int i = 0; i < 16; ++i) set_palette_entry(i, kFixed[i][0], kFixed[i][1], kFixed[i][2]);
  set_state_flag(kBatchFlag);
  if (depth > 4) {
    p.allocation_mode = true;
    for (int i = 16; i < kFixedColors; ++i) alloc_palette_entry(kFixed[i][0], kFixed[i][1], kFixed[i][2]);
    p.allocation_mode = false;
  }
  p.default_background = 35;
  if (depth > 8) p.white_index = alloc_palette_entry(255, 255, 255);
  if (p.white_index == -1) p.white_index = 15;
  clear_state_flag(kBatchFlag);
}

namespace {

// Gives the first unused entry from 16 below `end` the colour; -1 when none is free.
int32_t take_free_entry(ServerPalette& p, int end, int r, int g, int b) {
  for (int i = 16; i < end; ++i) {
    if (p.use_counts[i]) continue;
    p.use_counts[i] = 1;
    p.index_map[i] = uint8_t(i);
    note_new_palette_entry(i);
    set_palette_entry(i, r, g, b);
    return i;
  }
  return -1;
}

}  // namespace

int32_t match_palette_color(int r, int g, int b, int search) {
  ServerPalette& p = server_palette();
  if (p.palette_size == 16) return -1;
  auto near = [](int have, int want) { return have >= want - 1 && have <= want + 1; };
  if (search) {
    for (int i = 16; i < 256; ++i) {
      const auto& e = p.entries[i];
      if (p.use_counts[i] && near(e[2], r) && near(e[1], g) && near(e[0], b) && p.use_counts[i] < 255) {
        ++p.use_counts[i];
        return i;
      }
    }
  }
  return take_free_entry(p, 256, r, g, b);
}

int32_t alloc_palette_entry(int r, int g, int b) {
  ServerPalette& p = server_palette();
  bool any_free = false;
  for (int i = 0; i < p.palette_size && !any_free; ++i) any_free = p.use_counts[i] == 0;
  if (!any_free) return -1;
  if (!p.allocation_mode) return match_palette_color(r, g, b, 2);
  if (p.palette_size == 16) return -1;
  return take_free_entry(p, p.palette_size, r, g, b);
}

int32_t free_palette_entry(int32_t index) {
  if (index < 16 || index > 255) return -1;
  if (index < kFixedColors) return index;  // the fixed colours stay
  ServerPalette& p = server_palette();
  if (p.use_counts[index] > 0 && --p.use_counts[index] == 0) p.index_map[index] = 0;
  return index;
}

int32_t find_palette_rgb(int r, int g, int b, int flags) {
  const ServerPalette& p = server_palette();
  r = (r & 0xfc) + 2, g = (g & 0xfc) + 2, b = (b & 0xfc) + 2;
  const int end = (flags & 1) ? kFixedColors : p.palette_size;
  int best = 0, best_d = 195076;
  for (int i = 0; i < end; ++i) {
    if ((flags & 2) && (i == 35 || (i >= 77 && i <= 80))) continue;
    const auto& e = p.entries[i];
    const int dr = e[2] - r, dg = e[1] - g, db = e[0] - b;
    const int d = dr * dr + dg * dg + db * db;
    if (d < best_d) best_d = d, best = i;
  }
  return best;
}

int32_t rgb_to_index(int r, int g, int b) {
  ServerPalette& p = server_palette();
  r &= 0xff, g &= 0xff, b &= 0xff;
  if (p.rgb_index_cache.empty()) {
    p.rgb_index_cache.assign(size_t(kCacheSide) * kCacheSide * kCacheSide, kUnknown);
    for (int i = 0; i < kFixedColors; ++i) {
      const auto& e = p.entries[i];
      uint8_t& slot = p.rgb_index_cache[bucket(e[2], e[1], e[0])];
      if (slot == kUnknown) slot = uint8_t(i);
    }
  }
  uint8_t& slot = p.rgb_index_cache[bucket(r, g, b)];
  if (slot == kUnknown) slot = uint8_t(find_palette_rgb(r, g, b, test_state_flag(kFixedOnlyFlag) ? 1 : 0));
  return slot;
}

uint32_t palette_entry(int32_t colour) {
  int32_t index = index_of(colour);
  if (index < 0 || index > 255) index = 0;
  const auto& e = server_palette().entries[index];
  return uint32_t(e[0]) | uint32_t(e[1]) << 8 | uint32_t(e[2]) << 16 | uint32_t(e[3]) << 24;
}

int32_t find_palette_near(int r, int g, int b, int first, int end) {
  const ServerPalette& p = server_palette();
  const bool grey = r == g && g == b;
  const int tolerance = grey ? 0 : 2;
  if (!grey) {
    if (r == 192) r = 191;
    if (g == 192) g = 191;
    if (b == 192) b = 191;
  }
  auto within = [tolerance](int have, int want) { return have >= want - tolerance && have <= want + tolerance; };
  for (int i = std::max(first, 0); i < std::min(end, 256); ++i) {
    if (!p.use_counts[i] || (p.exclusion_list && p.exclusion_list[i])) continue;
    const auto& e = p.entries[i];
    if (within(e[2], r) && within(e[1], g) && within(e[0], b)) return i;
  }
  return -1;
}

void copy_palette_rgbquad(uint8_t* destination, int count) {
  const ServerPalette& p = server_palette();
  for (int i = 0; destination && i < std::min(count, 256); ++i) {
    destination[4 * i] = p.entries[i][0];
    destination[4 * i + 1] = p.entries[i][1];
    destination[4 * i + 2] = p.entries[i][2];
    destination[4 * i + 3] = 0;
  }
}

int shade_colors(int32_t colour, int32_t* light, int32_t* dark) {
  const ServerPalette& p = server_palette();
  int32_t l = 0, d = 0;
  if (colour == 254) {
    l = d = 254;
  } else if (is_palette_index(colour)) {
    l = p.shade_light[colour], d = p.shade_dark[colour];
  } else if (colour == -1 || colour == -2) {
    // The current 3-D colours.
    l = drawing_state().light_shade, d = drawing_state().dark_shade;
  } else if (const DesignShadePair* pair = design_pair(colour)) {
    l = pair->light, d = pair->dark;
  } else {
    const int r = packed_red(colour), g = packed_green(colour), b = packed_blue(colour);
    with_fixed_colors([&] {
      l = rgb_to_index(r + (255 - r) / 2, g + (255 - g) / 2, b + (255 - b) / 2);
      d = rgb_to_index(r * 7 / 8, g * 7 / 8, b * 7 / 8);
      return 0;
    });
  }
  if (light) *light = l;
  if (dark) *dark = d;
  return 0;
}

int make_shade_colors(int32_t index, uint8_t* row) {
  const ServerPalette& p = server_palette();
  index &= 0xff;
  uint8_t own = uint8_t(index);
  if (index >= kFixedColors) {
    const auto c = rgb_of(index);
    own = uint8_t(with_fixed_colors([&] { return rgb_to_index(c[0], c[1], c[2]); }));
  }
  row[5] = own;
  for (int k = 6; k <= 8; ++k) row[k] = row[k - 1] == 0 ? 0 : row[k - 1] == 15 ? 15 : p.shade_light[row[k - 1]];
  int repeated = 0;
  for (int k = 4; k >= 1; --k) {
    const uint8_t prev = row[k + 1];
    uint8_t next = prev == 0 ? 0 : p.shade_dark[prev];
    if (next == 0 && prev != 0 && p.shade_dark[own] != 0) {
      next = prev;  // a step into black that is not the colour's own: repeat
      repeated = 1;
    }
    row[k] = next;
  }
  return repeated;
}

int32_t shade_color_of(int32_t colour, int kind) {
  const ServerPalette& p = server_palette();
  const int32_t index = index_of(colour) & 0xff;
  const auto c = is_palette_index(colour)
                     ? rgb_of(index)
                     : std::array<uint8_t, 3>{packed_red(colour), packed_green(colour), packed_blue(colour)};
  const bool labels_marked = test_state_flag(kLabelFlagA) || test_state_flag(kLabelFlagB);
  const bool dark = c[0] <= 102 && c[1] <= 102 && c[2] <= 102 && c[0] + c[1] + c[2] <= 102;
  const bool light = c[0] >= 230 && c[1] >= 230 && c[2] >= 230;
  if ((kind != 2 && dark) || (kind == 2 && !light)) {
    int32_t r = p.shade_light[index];
    for (int guard = 0; guard < 256; ++guard) {
      const int32_t next = p.shade_dark[r];
      if (next == index || next == 0) break;
      r = next;
    }
    const auto rc = rgb_of(r);
    if (c[0] >= rc[0] && c[1] >= rc[1] && c[2] >= rc[2])
      r = rgb_to_index((c[0] + 255) / 2, (c[1] + 255) / 2, (c[2] + 255) / 2);
    if (r == index) r = p.shade_light[index];
    if (kind != 1) return r;
    if (r == 15) return test_state_flag(kLabelFlagB) ? 73 : 15;
    return labels_marked ? 73 : p.shade_light[r];
  }
  if (c[0] == 255 && c[1] == 255 && c[2] == 255) {
    switch (kind) {
      case 0:
      case 2: return 34;
      case 1: return labels_marked ? 73 : 64;
      case 3: return 65;
      default: return 32;
    }
  }
  const int32_t d = p.shade_dark[index];
  if (kind != 1) return d;
  if (labels_marked) return 73;
  return d ? p.shade_dark[d] : d;
}

int32_t lighten_color(int r, int g, int b) {
  auto up = [](int c) { return c + (9180 - 36 * c) / 50; };
  r = up(r), g = up(g), b = up(b);
  if (server_palette().depth <= 8) return rgb_to_index(r, g, b);
  return match_palette_color(r, g, b, 1);
}

int32_t label_color_for(int32_t index) {
  const ServerPalette& p = server_palette();
  const DesignState& design = design_state();
  if (index == design.label_color && design.label_value != -1) return design.label_value;
  if (index == p.default_background) return 77;
  const auto c = rgb_of(index);
  int32_t r = with_fixed_colors([&] { return rgb_to_index(c[0], c[1], c[2]); });
  for (int i = 0; i < 9; ++i)
    if (p.shade_light[r] != 15) r = p.shade_light[r];
  return r;
}

}  // namespace qe
