// Inside the compression streams: member framing, zip local entries and failure texts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qe::gz {

enum class Parse { ok, need_more, bad };

// Gzip member as written: 10-byte header (4 bytes with GZIP_NO_CRC), DEFLATE data,
// then CRC-32 and size (absent with GZIP_NO_CRC).
constexpr size_t kHeaderSize = 10;
constexpr size_t kShortHeaderSize = 4;
constexpr size_t kTrailerSize = 8;
constexpr uint8_t kOsByte = 0x0B;

// Writes the header; returns its length (kHeaderSize or kShortHeaderSize).
size_t write_header(uint8_t* out, int level, bool short_header);
void write_trailer(uint8_t* out, uint32_t crc, uint32_t size);

// True when the bytes begin a gzip member (1F 8B or 1F 9E); needs 2 bytes.
bool is_gzip_magic(const uint8_t* p);
// Reads a gzip header, skipping the optional fields of a full header; *length gets its size.
[[nodiscard]] Parse read_header(const uint8_t* p, size_t n, bool short_header, size_t* length);

// Zip local file header: 30 bytes, then the name and the extra field.
constexpr size_t kZipHeaderSize = 30;
constexpr size_t kZipDescriptorSize = 16;
constexpr uint16_t kZipEncrypted = 0x0001;
constexpr uint16_t kZipDescriptor = 0x0008;

struct ZipEntry {
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t crc = 0;
  uint32_t compressed_size = 0;
  uint32_t size = 0;
  size_t header_length = 0;  // 30 + name + extra
};

// True when the bytes begin a zip local header (50 4B 03 04); needs 4 bytes.
bool is_zip_magic(const uint8_t* p);
[[nodiscard]] Parse read_zip_header(const uint8_t* p, size_t n, ZipEntry* entry);
// The descriptor after the data (signature, CRC, sizes) replaces the header's values.
[[nodiscard]] Parse read_zip_descriptor(const uint8_t* p, size_t n, ZipEntry* entry, size_t* length);

inline uint32_t get_le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t get_le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline void put_le32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// Failures go to the debug channel; the last text stays readable.
void report(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* last_error();
void clear_error();

}  // namespace qe::gz
