// What design loading needs of the display layer: the palette with its 3-D slots, the
// display depth, the pointer shapes and the icon grid. The display layer installs its own
// implementation; until then the server runs on MemoryPalette.
#pragma once
#include <cstdint>

namespace qe {

struct Rgb {
  uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const Rgb&) const = default;
};

// A packed colour value (bit 31 set, red in bits 16..23) and back.
inline bool is_packed_color(int32_t value) { return value < -1; }
inline Rgb unpack_rgb(int32_t value) {
  auto v = uint32_t(value);
  return {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}
inline int32_t pack_rgb(Rgb c) {
  return int32_t(0x80000000u | uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue);
}

inline constexpr int kPaletteSize = 256;
inline constexpr int kFirstAllocatedEntry = 150;  // entries below are fixed

class DisplayPalette {
 public:
  virtual ~DisplayPalette() = default;
  // True colour without a changeable palette: allocated entries need no release.
  virtual bool fixed() const = 0;
  virtual int depth() const = 0;  // bits per pixel
  virtual Rgb entry(int index) const = 0;
  // alloc_palette_entry: an entry for the colour (a matching one or a new one of
  // 150..255), or -1 when none is free.
  virtual int alloc_entry(Rgb colour) = 0;
  // free_palette_entry: releases one use of an allocated entry.
  virtual void free_entry(int index) = 0;
  // set_color_nr: entry index takes the colour.
  virtual void set_entry(int index, Rgb colour) = 0;
  // shade_colors: the light and dark 3-D shades of a palette colour.
  virtual void shade(int index, int* light, int* dark) = 0;
  // create_cursor for pointer shape `number` from a 766-byte icon image.
  virtual void create_cursor(int number, const uint8_t* icon, int hot_x, int hot_y) = 0;
  virtual void set_icon_grid() = 0;
};

// The palette of the display in use.
DisplayPalette& display_palette();
// The display layer's palette from now on (null: the memory palette again).
void install_display_palette(DisplayPalette* palette);

// A palette in memory: the 16 standard colours, fixed entries 16..149 and allocated
// entries 150..255 with use counts. It records the pointer shapes it was given.
class MemoryPalette final : public DisplayPalette {
 public:
  explicit MemoryPalette(int depth = 32, bool fixed = false);
  bool fixed() const override { return fixed_; }
  int depth() const override { return depth_; }
  Rgb entry(int index) const override;
  int alloc_entry(Rgb colour) override;
  void free_entry(int index) override;
  void set_entry(int index, Rgb colour) override;
  void shade(int index, int* light, int* dark) override;
  void create_cursor(int number, const uint8_t* icon, int hot_x, int hot_y) override;
  void set_icon_grid() override { ++icon_grid_sets_; }

  int uses(int index) const { return index >= 0 && index < kPaletteSize ? uses_[index] : 0; }
  int cursors_created() const { return cursors_created_; }
  int icon_grid_sets() const { return icon_grid_sets_; }

 private:
  int nearest(Rgb colour) const;

  int depth_;
  bool fixed_;
  Rgb colours_[kPaletteSize];
  int uses_[kPaletteSize] = {};
  int cursors_created_ = 0;
  int icon_grid_sets_ = 0;
};

}  // namespace qe
