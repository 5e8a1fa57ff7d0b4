// The bytes of a .qez file: the header forms, directory records, the stamp
// text and the password slot. Every integer is a little-endian int32; readers
// of the other byte order swap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/QeArchive/archive.h"

namespace qe::qez {

constexpr int32_t kShortHeader = 16;
constexpr int32_t kStandardHeader = 64;
constexpr int32_t kExtendedHeader = 80;
constexpr int32_t kSlotSize = 32;
constexpr size_t kStampSize = 48;
constexpr size_t kMakerSize = 32;
constexpr size_t kTimeSize = 16;
constexpr size_t kStandardStamp = 16;  // offset of the stamp in the standard form
constexpr size_t kExtendedStamp = 32;  // and in the extended form
constexpr size_t kRecordWords = 6;     // after the name: size, mode, date, time, origin, stored size
constexpr long kRecordOverhead = 1 + 4 * kRecordWords;  // NUL and the words: 25
constexpr uint8_t kModuleSync0 = 0x4A, kModuleSync1 = 0xFC;
constexpr size_t kModuleOffsetOs9 = 48;
constexpr size_t kModuleOffsetOs9000 = 36;

inline uint32_t get_le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint32_t get_be32(const uint8_t* p) {
  return uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
}
inline uint32_t swap32(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xff00) | ((v << 8) & 0xff0000) | (v << 24);
}
inline void put_le32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24);
}
inline void append_le32(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t b[4];
  put_le32(b, v);
  out.insert(out.end(), b, b + 4);
}

// "Varnok Software GmbH" padded to 32, then "%ld/%02ld/%02ld %02ld:%02ld".
std::string stamp_text(const ArchiveClock& clock);

// The whole header as written: the short form with short_header, the
// extended form with a password, else the standard form. The password must be
// at most kPasswordMax characters.
std::vector<uint8_t> encode_header(const archive_header& header, const std::string& password, bool short_header,
                                   const ArchiveClock& clock);
// The first 16 bytes: version, count, header size, directory size.
void encode_header_start(const archive_header& header, uint8_t out[16]);

// The password slot: L characters scattered through the scramble table.
void scramble_password(const char* password, size_t length, uint8_t slot[kSlotSize]);
std::string unscramble_password(const uint8_t slot[kSlotSize], size_t length);
// The fixed permutation of 0..31 shared by writer and reader.
extern const uint8_t kScrambleTable[kSlotSize];

// One directory record: name, NUL, six words.
void append_record(std::vector<uint8_t>& out, const archive_entry& e);

}  // namespace qe::qez
