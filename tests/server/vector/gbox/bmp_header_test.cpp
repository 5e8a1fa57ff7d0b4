// Surface headers against headers made by hand.
#include "server/vector/gbox/bmp_header.h"

#include <gtest/gtest.h>

#include <vector>

#include "server/render/server_palette.h"

namespace qe {
namespace {

std::vector<uint8_t> hand_header(uint32_t width, uint32_t height, uint32_t bits, uint32_t stride, uint32_t offset) {
  std::vector<uint8_t> h(offset, 0);
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) h[at + i] = uint8_t(v >> (8 * i));
  };
  h[0] = 'B', h[1] = 'M';
  put(2, stride * height + offset, 4);
  put(10, offset, 4);
  put(14, 40, 4);
  put(18, width, 4);
  put(22, height, 4);
  put(26, 1, 2);
  put(28, bits, 2);
  put(34, stride * height, 4);
  return h;
}

TEST(BmpHeader, EightAndThirtyTwoBitSurfaces) {
  reset_server_palette(8);
  set_palette_entry(200, 10, 20, 30);
  struct Case {
    int32_t bits, width, height, stride;
    uint32_t offset;
  };
  for (const Case& c : {Case{8, 10, 3, 12, 1078}, Case{32, 10, 3, 40, 54}}) {
    SCOPED_TRACE(c.bits);
    display_rec d{};
    d.bits_per_pixel = c.bits, d.width = c.width, d.height = c.height, d.bytes_per_line = c.stride;
    std::vector<uint8_t> out(1200, 0xEE);
    EXPECT_EQ(write_bmp_header(&d, out.data()), int32_t(c.offset));
    std::vector<uint8_t> want = hand_header(10, 3, uint32_t(c.bits), uint32_t(c.stride), c.offset);
    if (c.bits == 8) {
      for (int i = 0; i < 256; ++i) {
        const auto& e = server_palette().entries[i];
        want[54 + 4 * i] = e[0], want[55 + 4 * i] = e[1], want[56 + 4 * i] = e[2];
      }
      // Blue, green, red, 0 in the table.
      EXPECT_EQ(out[54 + 800], 30);
      EXPECT_EQ(out[54 + 801], 20);
      EXPECT_EQ(out[54 + 802], 10);
      EXPECT_EQ(out[54 + 803], 0);
    }
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + c.offset), want);
    EXPECT_EQ(out[c.offset], 0xEE);  // nothing past the header
  }
}

}  // namespace
}  // namespace qe
