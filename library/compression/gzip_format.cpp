// Gzip member framing and the failure texts of the compression streams.
#include <zlib.h>

#include <cstdarg>
#include <cstdio>
#include <initializer_list>

#include "library/trace/debug_channel.h"
#include "library/compression/gzip_internal.h"

namespace qe::gz {
namespace {

// Header fields (RFC 1952); the short header stops after the flags.
constexpr size_t kOffMethod = 2;
constexpr size_t kOffFlags = 3;
constexpr size_t kOffMtime = 4;
constexpr size_t kOffXfl = 8;
constexpr size_t kOffOs = 9;
static_assert(kOffFlags + 1 == kShortHeaderSize);
static_assert(kOffOs + 1 == kHeaderSize);

constexpr uint8_t kDeflate = 8;
constexpr uint8_t kFlagHcrc = 0x02;
constexpr uint8_t kFlagExtra = 0x04;
constexpr uint8_t kFlagName = 0x08;
constexpr uint8_t kFlagComment = 0x10;
constexpr uint8_t kFlagReserved = 0xE0;

char g_last_error[256];

}  // namespace

size_t write_header(uint8_t* out, int level, bool short_header) {
  out[0] = 0x1F;
  out[1] = 0x8B;
  out[kOffMethod] = kDeflate;
  out[kOffFlags] = 0;
  if (short_header) return kShortHeaderSize;
  put_le32(out + kOffMtime, 0);
  out[kOffXfl] = level == 9 ? 2 : level == 1 ? 4 : 0;
  out[kOffOs] = kOsByte;
  return kHeaderSize;
}

void write_trailer(uint8_t* out, uint32_t crc, uint32_t size) {
  put_le32(out, crc);
  put_le32(out + 4, size);
}

bool is_gzip_magic(const uint8_t* p) { return p[0] == 0x1F && (p[1] == 0x8B || p[1] == 0x9E); }

Parse read_header(const uint8_t* p, size_t n, bool short_header, size_t* length) {
  if (n < kShortHeaderSize) return Parse::need_more;
  if (p[kOffMethod] != kDeflate) {
    report("gzip: unsupported compression method %d\n", p[kOffMethod]);
    return Parse::bad;
  }
  if (short_header) {
    *length = kShortHeaderSize;
    return Parse::ok;
  }
  if (n < kHeaderSize) return Parse::need_more;
  const uint8_t flags = p[kOffFlags];
  if (flags & kFlagReserved) {
    report("gzip: bad header flags 0x%02x\n", flags);
    return Parse::bad;
  }
  // Optional fields of files written by other programs.
  size_t pos = kHeaderSize;
  if (flags & kFlagExtra) {
    if (n < pos + 2) return Parse::need_more;
    pos += 2 + get_le16(p + pos);
    if (n < pos) return Parse::need_more;
  }
  for (uint8_t text : {kFlagName, kFlagComment}) {
    if (!(flags & text)) continue;
    while (pos < n && p[pos] != 0) pos++;
    if (pos == n) return Parse::need_more;
    pos++;
  }
  if (flags & kFlagHcrc) {
    if (n < pos + 2) return Parse::need_more;
    const uint32_t crc = static_cast<uint32_t>(crc32(0, p, static_cast<uInt>(pos)));
    if (get_le16(p + pos) != (crc & 0xFFFF)) {
      report("gzip: header checksum error\n");
      return Parse::bad;
    }
    pos += 2;
  }
  *length = pos;
  return Parse::ok;
}

void report(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(g_last_error, sizeof g_last_error, format, ap);
  va_end(ap);
  qe_dll_printf("%s", g_last_error);
}

const char* last_error() { return g_last_error; }
void clear_error() { g_last_error[0] = 0; }

}  // namespace qe::gz
