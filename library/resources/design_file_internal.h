// Helpers shared by the design-file reader, writer and default builder.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qe::design {

inline uint32_t load_le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint32_t load_be32(const uint8_t* p) {
  return uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
}
inline uint16_t load_le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint16_t load_be16(const uint8_t* p) { return uint16_t(p[1] | p[0] << 8); }
inline void store_le32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
inline void store_le16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// Length of an image from its own header, bounded by avail: 0 not an image we can
// measure, -1 an image that reaches beyond avail (or whose header is impossible).
[[nodiscard]] int64_t image_length(const uint8_t* data, size_t avail);

// The first 126 bytes of a 766-byte, 32 x 32, 16-colour icon_image: directory, entry,
// bitmap header and the standard 16-colour palette.
void default_icon_header(uint8_t* out);

}  // namespace qe::design
