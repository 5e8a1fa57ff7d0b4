// Pixels read back from the screen as the windows show them, or from the
// drawing target while one is read instead.
#pragma once
#include <array>
#include <cstdint>

namespace qe {

// Bytes of one DIB row of w pixels at `bits`, padded to 4.
int64_t dib_line_bytes(int32_t w, int32_t bits);
// Reads the rectangle {x, y, w, h} (server coordinates, y the bottom row) into
// `buffer` as bottom-up DIB rows: 32 or 24 bits, or at 8 bits server palette
// indices (the collection's indices while one is open). A null buffer is
// allocated; parts off the source read black. The source is the screen, or
// the current target's own pixels: while drawing is suspended, while a paint
// is served and while a shadow bitmap is drawn. The buffer, or null without a
// display or memory.
uint8_t* read_screen_pixels(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t* buffer, int32_t depth);

// The colour table of 8-bit screen copies: the server palette's first 16
// colours, then each further colour in the order the reads meet it; once all
// 256 are taken, pixels get the nearest entry. Entries are blue, green, red, 0.
struct ScreenColours {
  std::array<std::array<uint8_t, 4>, 256> table{};
  int32_t count = 0;
};
// While one lives, 8-bit reads collect their colours into it and give its
// indices. One at a time.
class ScreenColourCollection {
 public:
  ScreenColourCollection();
  ~ScreenColourCollection();
  ScreenColourCollection(const ScreenColourCollection&) = delete;
  ScreenColourCollection& operator=(const ScreenColourCollection&) = delete;
  const ScreenColours& colours() const { return colours_; }

 private:
  ScreenColours colours_;
};

}  // namespace qe
