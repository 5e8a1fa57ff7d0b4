#include "tools/QeArchive/archive_format.h"

#include <cstdio>
#include <cstring>

namespace qe::qez {

// Any fixed permutation does; this one is i * 13 + 7 mod 32.
const uint8_t kScrambleTable[kSlotSize] = {7,  20, 1,  14, 27, 8,  21, 2,  15, 28, 9,  22, 3,  16, 29, 10,
                                           23, 4,  17, 30, 11, 24, 5,  18, 31, 12, 25, 6,  19, 0,  13, 26};

namespace {

uint8_t reverse_bits(uint8_t b) {
  uint8_t r = 0;
  for (int j = 0; j < 8; ++j)
    if (b & (1u << j)) r |= uint8_t(1u << (7 - j));
  return r;
}
uint8_t rotate_left(uint8_t b, unsigned n) { return uint8_t((b << n) | (b >> (8 - n))); }
uint8_t rotate_right(uint8_t b, unsigned n) { return uint8_t((b >> n) | (b << (8 - n))); }

}  // namespace

std::string stamp_text(const ArchiveClock& c) {
  std::string maker = "Varnok Software GmbH";
  maker.resize(kMakerSize, ' ');
  char time[64];
  std::snprintf(time, sizeof time, "%ld/%02ld/%02ld %02ld:%02ld", long(c.year), long(c.month), long(c.day),
                long(c.hour), long(c.minute));
  std::string t(time);
  t.resize(kTimeSize, ' ');  // a year beyond four digits must not shift the layout
  return maker + t;
}

void scramble_password(const char* password, size_t length, uint8_t slot[kSlotSize]) {
  std::memset(slot, 0, kSlotSize);
  for (size_t i = 0; i < length && i < size_t(kSlotSize); ++i) {
    const uint8_t b = uint8_t(password[i]);
    const unsigned r = unsigned(i % 8);
    slot[kScrambleTable[i]] = r == 0 ? reverse_bits(b) : rotate_left(b, r);
  }
}

std::string unscramble_password(const uint8_t slot[kSlotSize], size_t length) {
  std::string out;
  for (size_t i = 0; i < length && i < size_t(kSlotSize); ++i) {
    const uint8_t b = slot[kScrambleTable[i]];
    const unsigned r = unsigned(i % 8);
    out.push_back(char(r == 0 ? reverse_bits(b) : rotate_right(b, r)));
  }
  return out;
}

void encode_header_start(const archive_header& h, uint8_t out[16]) {
  put_le32(out, uint32_t(h.version));
  put_le32(out + 4, uint32_t(h.count));
  put_le32(out + 8, uint32_t(h.header_size));
  put_le32(out + 12, uint32_t(h.directory_size));
}

std::vector<uint8_t> encode_header(const archive_header& header, const std::string& password, bool short_header,
                                   const ArchiveClock& clock) {
  archive_header h = header;
  const bool extended = !short_header && (!password.empty() || h.trailing_length > 0);
  h.password_length = extended ? int32_t(password.size()) : 0;
  h.trailing_length = 0;  // this writer stores no trailing string
  h.header_size = short_header ? kShortHeader
                  : extended   ? kExtendedHeader + (h.password_length ? kSlotSize : 0)
                               : kStandardHeader;
  std::vector<uint8_t> out(size_t(h.header_size), 0);
  encode_header_start(h, out.data());
  if (short_header) return out;
  const std::string stamp = stamp_text(clock);
  if (!extended) {
    std::memcpy(out.data() + kStandardStamp, stamp.data(), kStampSize);
    return out;
  }
  put_le32(out.data() + 16, 0);
  put_le32(out.data() + 20, uint32_t(h.password_length));
  put_le32(out.data() + 24, uint32_t(h.trailing_length));
  put_le32(out.data() + 28, 0);
  std::memcpy(out.data() + kExtendedStamp, stamp.data(), kStampSize);
  if (h.password_length) {
    // Copied, scrambled into the slot and wiped again: the clear text lives no longer than needed.
    char buffer[kPasswordMax + 1] = {};
    std::memcpy(buffer, password.data(), password.size());
    scramble_password(buffer, password.size(), out.data() + kExtendedHeader);
    volatile char* wipe = buffer;
    for (size_t i = 0; i < sizeof buffer; ++i) wipe[i] = 0;
  }
  return out;
}

void append_record(std::vector<uint8_t>& out, const archive_entry& e) {
  const char* name = e.path ? e.path : "";
  out.insert(out.end(), name, name + std::strlen(name) + 1);
  for (int32_t v : {e.size, e.mode, e.date, e.time, e.origin, e.stored_size}) append_le32(out, uint32_t(v));
}

}  // namespace qe::qez
