#include "server/render/pictures/bitmap_palettes.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "library/core/signals.h"
#include "server/core/memory.h"
#include "server/objects/object.h"
#include "server/render/pictures/bitmap_files.h"
#include "server/render/server_palette.h"
#include "server/win32/windows_palette.h"

namespace qe {

int32_t map_substitute = -1;
bool mapping_busy = false;

namespace {

using Table = std::array<uint8_t, 256>;

constexpr int32_t kSharedModeAnyDepth = 255;

// While alive, the palette searches skip the entries that tasks hold.
class TaskHoldings {
 public:
  TaskHoldings() {
    task_color_holdings(sum_.data());
    server_palette().exclusion_list = sum_.data();
  }
  ~TaskHoldings() { server_palette().exclusion_list = nullptr; }
  TaskHoldings(const TaskHoldings&) = delete;
  TaskHoldings& operator=(const TaskHoldings&) = delete;

 private:
  Table sum_{};
};

void raise_use(int32_t entry) {
  uint8_t& n = server_palette().use_counts[entry];
  if (n < 255) ++n;
}

bool is_grey(int r, int g, int b) { return r == g && g == b; }

// Steps a to c: an entry without taking one; -1 when none fits.
int32_t near_entry(int r, int g, int b, int32_t mode, int32_t last) {
  if (map_substitute != -1 && r == 254 && g == 254 && b == 254) return map_substitute;
  int32_t e = find_palette_near(r, g, b, 0, last + 1);
  if (e >= 0 || mode == 0) return e;
  if (is_grey(r, g, b)) return find_palette_near(r & 0xfc, g & 0xfc, b & 0xfc, 0, last + 1);
  return rgb_to_index(r, g, b);
}

struct Mapping {
  Table map{};
  Table holds{};
  int32_t last = 255;
};

// Gives every used colour of `table` a palette entry; the picture holds each
// entry from 150 on once, however many of its colours share it.
void map_colors(const uint8_t* table, int32_t colors, int32_t mode, Mapping& m) {
  ServerPalette& p = server_palette();
  m.last = 255;
  for (int i = 255; i >= 0; --i)
    if (p.use_counts[i]) {
      m.last = i;
      break;
    }
  for (int32_t i = 0; i < colors; ++i) {
    const int b = table[4 * i], g = table[4 * i + 1], r = table[4 * i + 2];
    int32_t e = near_entry(r, g, b, mode, m.last);
    bool counted = false;  // the search raised the use count itself
    if (e < 0 || e > 255) {
      e = match_palette_color(r, g, b, 1);
      counted = e >= 0;
      if (e < 0) e = rgb_to_index(r, g, b);
      m.last = std::max(m.last, e);
    }
    const bool first = m.holds[e] == 0;
    if (e >= kFixedColors && first && !counted) raise_use(e);
    if (counted && !(e >= kFixedColors && first) && p.use_counts[e] > 1) --p.use_counts[e];
    if (m.holds[e] < 255) ++m.holds[e];
    m.map[i] = uint8_t(e);
  }
}

uint8_t* copy_table(const Table& t) {
  auto* copy = static_cast<uint8_t*>(mem_alloc(256));
  if (copy) std::memcpy(copy, t.data(), 256);
  return copy;
}

// The picture itself takes the mapping: held entries' colours in its table,
// palette indices in its pixels.
void rewrite_picture(uint8_t* picture, BmpLayout& l, const Mapping& m) {
  const ServerPalette& p = server_palette();
  const bool own_header = !bitmap_header_override;
  if (own_header) {
    for (int e = 0; e < 256; ++e) {
      uint8_t* slot = picture + QE_BMP_HEADER_SIZE + 4 * e;
      for (int k = 0; k < 3; ++k) slot[k] = m.holds[e] ? p.entries[e][k] : 0;
      slot[3] = 0;
    }
  }
  for (int64_t y = 0; y < l.rows; ++y) {
    uint8_t* row = picture + l.pixel_offset + y * l.line_bytes;
    for (int64_t x = 0; x < l.line_bytes; ++x) row[x] = m.map[row[x]];
  }
  if (own_header && m.last > 0) {
    l.info.colors_used = l.info.colors_important = uint32_t(m.last + 1);
    qe_write_bitmap_structur(intptr_t(picture), &l.file, &l.info);
  }
}

void store_in_record(image_rec* rec, const Mapping& m) {
  mem_free(rec->color_map);
  mem_free(rec->palette_holds);
  rec->color_map = copy_table(m.map);
  rec->palette_holds = copy_table(m.holds);
}

// The holds of a picture worked out again from its colours: each colour that
// is not pure black counts for the entry showing it.
Table recompute_holds(const uint8_t* picture, const uint8_t* color_map, bool* ok) {
  Table holds{};
  const ServerPalette& p = server_palette();
  std::array<uint8_t, 1024> table{};
  if (color_map || !picture) {
    copy_palette_rgbquad(table.data(), 256);
  } else {
    BmpLayout l{};
    if (!read_bmp_layout(picture, -1, &l) || l.info.bit_count != 8) return *ok = false, holds;
    const uint8_t* from = bitmap_header_override ? bitmap_header_override : picture;
    std::memcpy(table.data(), from + QE_BMP_HEADER_SIZE, size_t(l.table_slots) * 4);
  }
  TaskHoldings held;
  for (int i = 0; i < 256; ++i) {
    const uint8_t* c = &table[4 * (color_map ? color_map[i] : i)];
    if (!c[0] && !c[1] && !c[2]) continue;
    int32_t e = i;
    if (c[0] != p.entries[i][0] || c[1] != p.entries[i][1] || c[2] != p.entries[i][2])
      e = find_palette_near(c[2], c[1], c[0], kFixedColors, 255);
    if (e >= kFixedColors && holds[e] < 255) ++holds[e];
  }
  return holds;
}

// Pixel values the picture uses (bit counts 1, 4 and 8).
Table used_pixel_values(const uint8_t* picture, const BmpLayout& l) {
  Table used{};
  const int bits = l.info.bit_count;
  for (int64_t y = 0; y < l.rows; ++y) {
    const uint8_t* row = picture + l.pixel_offset + y * l.line_bytes;
    for (int64_t x = 0; x < l.info.width; ++x) {
      const int64_t bit = x * bits;
      const int shift = 8 - bits - int(bit % 8);
      used[(row[bit / 8] >> shift) & ((1 << bits) - 1)] = 1;
    }
  }
  return used;
}

// The first slot of the colour table that may take a new colour, -1 when none.
int32_t free_slot(const Table& used, const uint8_t* color_map, int32_t slots) {
  int zeros = 0;
  for (int32_t j = 0; j < slots; ++j) {
    if (!color_map) {
      if (!used[j]) return j;
      continue;
    }
    if (color_map[j] != 0) continue;
    if (!used[0] || zeros >= 1) return j;
    ++zeros;
  }
  return -1;
}

// The palette entry a new slot shows; -1 when there is none.
int32_t entry_for(int32_t colour) {
  int32_t e = colour;
  if (!is_palette_index(colour)) {
    e = rgb_to_index(packed_red(colour), packed_green(colour), packed_blue(colour));
    if (e >= 256) e = 0;
  }
  if (is_palette_index(colour) && colour < kFixedColors) return e;
  const auto& c = server_palette().entries[e];
  const bool packed = !is_palette_index(colour);
  const int r = packed ? packed_red(colour) : c[2], g = packed ? packed_green(colour) : c[1],
            b = packed ? packed_blue(colour) : c[0];
  int32_t taken = match_palette_color(r, g, b, 1);
  if (taken < 0) {
    taken = rgb_to_index(r, g, b);
    if (taken > kFixedColors) raise_use(taken);
  }
  return taken;
}

}  // namespace

int32_t map_bitmap_palette(uint8_t* picture, image_rec* rec, int32_t mode) {
  BmpLayout l{};
  if (!picture || !read_bmp_layout(picture, -1, &l)) return 0;
  const ServerPalette& p = server_palette();
  if ((p.depth > 8 && mode != kSharedModeAnyDepth) || mapping_busy) return 0;
  // Rewriting the picture needs a full table: its pixels may take any index.
  if (l.info.bit_count != 8 || (!rec && l.table_slots < 256)) return 0;
  mapping_busy = true;
  if (p.palette_size < 256) mode = 1;
  if (rec && (rec->flags & kImageMapNoFree)) mode = 0;
  std::array<uint8_t, 1024> table{};
  const uint8_t* from = bitmap_header_override ? bitmap_header_override : picture;
  std::memcpy(table.data(), from + QE_BMP_HEADER_SIZE, size_t(l.table_slots) * 4);
  Mapping m;
  {
    TaskHoldings held;
    map_colors(table.data(), l.colors, mode, m);
  }
  if (rec)
    store_in_record(rec, m);
  else
    rewrite_picture(picture, l, m);
  windows_palette().changed = true;
  realize_palette();
  letWindowsWork();
  mapping_busy = false;
  return 1;
}

int32_t release_bitmap_palette(const uint8_t* picture, const uint8_t* color_map, const uint8_t* palette_holds) {
  Table holds{};
  if (palette_holds) {
    std::memcpy(holds.data(), palette_holds, 256);
  } else {
    if (server_palette().depth != 8) return 0;
    bool ok = true;
    holds = recompute_holds(picture, color_map, &ok);
    if (!ok) return 0;
  }
  for (int e = kFixedColors; e < 256; ++e)
    if (holds[e]) free_palette_entry(e);
  return 0;
}

int32_t bitmap_color_index(image_rec* rec, int32_t colour) {
  BmpLayout l{};
  if (!rec || !rec->pixels || (rec->flags & kImageSharedModule)) return colour;
  if (!read_bmp_layout(rec->pixels, -1, &l, false) || l.info.bit_count > 8) return colour;
  uint8_t* table = rec->pixels + QE_BMP_HEADER_SIZE;
  // The fourth byte is reserved in a picture but alpha in the server palette.
  const uint32_t want = palette_entry(colour) & 0xffffffu;
  for (int32_t j = 0; j < l.table_slots; ++j) {
    const uint32_t have = uint32_t(table[4 * j]) | uint32_t(table[4 * j + 1]) << 8 | uint32_t(table[4 * j + 2]) << 16;
    if (have == want) return j;
  }
  Table used{};
  if (rec->palette_holds)
    std::memcpy(used.data(), rec->palette_holds, 256);
  else
    used = used_pixel_values(rec->pixels, l);
  // Only slots the table has room for, and pixels can name.
  const int32_t slots = std::min<int32_t>(l.table_slots, 1 << l.info.bit_count);
  const int32_t j = free_slot(used, rec->color_map, slots);
  if (j < 0) return 0;
  const int32_t e = entry_for(colour);
  if (e < 0) return 0;
  if (rec->color_map) rec->color_map[j] = uint8_t(e);
  const auto& c = server_palette().entries[e];
  table[4 * j] = c[0], table[4 * j + 1] = c[1], table[4 * j + 2] = c[2], table[4 * j + 3] = 0;
  // A count of 0 stands for the whole table and stays so.
  if (l.info.colors_used && l.info.colors_used <= uint32_t(j)) l.info.colors_used = uint32_t(j + 1);
  if (l.info.colors_important && l.info.colors_important <= uint32_t(j)) l.info.colors_important = uint32_t(j + 1);
  qe_write_bitmap_structur(intptr_t(rec->pixels), &l.file, &l.info);
  return j;
}

}  // namespace qe
