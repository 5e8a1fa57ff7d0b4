#include "server/vector/gbox/bmp_data.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "library/compression/gzip.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"

namespace qe {
namespace {

inline constexpr int64_t kHeaderBytes = 54, kFirstRead = 100, kLargestTable = 1024, kSlack = 1000;
inline constexpr int64_t kGzipShift = 2, kDeflateRatio = 1032;

bool is_gzip(const uint8_t* d, int32_t n) { return n >= 2 && d[0] == 0x1f && d[1] == 0x8b; }

uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Decodes the input from its start into out (at most `room` bytes); the bytes
// placed, or -1 for damaged data. The caller's gzip stream is kept aside.
int64_t decode(const uint8_t* data, int32_t size, uint8_t* out, int64_t room) {
  if (is_gzip(data, size)) {
    const intptr_t saved = gzip_ctrl(GZIP_SAVE, 0);
    gzip_ctrl(GZIP_ALLOC, -1);
    long status = 0;
    int64_t got = 0;
    long n = gzip_decompress(&status, size, data, size, out, long(room));
    while (n > 0 && !(status & (GZIP_INPUT_DATA_REQUIRED | GZIP_DONE)) && got + n < room) {
      got += n;
      n = gzip_decompress(&status, size, nullptr, 0, out + got, long(room - got));
    }
    if (n > 0) got += n;
    gzip_ctrl(GZIP_FREE, -1);
    if (saved > 0) gzip_ctrl(GZIP_RESTORE, saved);
    return n < 0 ? -1 : got;
  }
  long count = 0;
  const long taken = decompress(-1, size, size, const_cast<uint8_t*>(data), out, long(room), &count);
  decompress(-4, 0, 0, nullptr, nullptr, 0, nullptr);
  return taken < 0 ? -1 : count;
}

// Colour-table bytes by depth; other depths keep the first read's allowance.
int64_t table_bytes(int32_t bits) {
  switch (bits) {
    case 4: return 64;
    case 8: return 1024;
    case 24: return 0;
    default: return kFirstRead;
  }
}

struct Header {
  int64_t width, height, bits, table, row, total;
};

// The picture's sizes from its info header; false for sizes no picture has.
bool read_header(const uint8_t* p, Header* h) {
  if (p[0] != 'B' || p[1] != 'M') return false;
  const int32_t w = int32_t(get32(p + 18)), hh = int32_t(get32(p + 22));
  h->bits = p[28] | p[29] << 8;
  if (w <= 0 || hh == 0 || hh == INT32_MIN || h->bits == 0 || h->bits > 32) return false;
  h->width = w, h->height = std::llabs(hh);
  h->table = table_bytes(int32_t(h->bits));
  h->row = (h->width * h->bits + 31) / 32 * 4;
  if (h->row > INT32_MAX / std::max<int64_t>(h->height, 1)) return false;
  h->total = h->table + h->row * h->height + kHeaderBytes;
  return h->total + kSlack <= INT32_MAX;
}

bool outside(const Header& h, int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t cw, int32_t ch) {
  if (cw == kNoClip && ch == kNoClip) return false;
  return int64_t(x) + h.width < cx || int64_t(cx) + cw < x || int64_t(y) + h.height < cy || int64_t(cy) + ch < y;
}

}  // namespace

uint8_t* load_bmp_data(const uint8_t* data, int32_t size, int32_t x, int32_t y, int32_t clip_x, int32_t clip_y,
                       int32_t clip_w, int32_t clip_h, int32_t* out_size, bool header_only) {
  if (out_size) *out_size = 0;
  if (!data || size <= 0) return nullptr;
  // The header from a short prefix before the whole picture is allocated.
  const int64_t first_room = std::max<int64_t>(kHeaderBytes + kLargestTable, std::min<int64_t>(size + kFirstRead, 4096));
  auto* first = static_cast<uint8_t*>(mem_alloc(long(first_room)));
  if (!first) return nullptr;
  const int64_t got = decode(data, size, first, first_room);
  Header h{};
  if (got < kHeaderBytes || !read_header(first, &h)) {
    mem_free(first);
    return nullptr;
  }
  if (header_only) {
    if (out_size) *out_size = int32_t(got);
    return first;
  }
  mem_free(first);
  if (outside(h, x, y, clip_x, clip_y, clip_w, clip_h)) return nullptr;
  const bool gz = is_gzip(data, size);
  // DEFLATE gives at most 1,032 bytes a byte: a larger picture is cut short for sure.
  if (gz && h.total > int64_t(size) * kDeflateRatio + kHeaderBytes + kLargestTable) return nullptr;
  const int64_t room = h.total + kSlack;
  auto* out = static_cast<uint8_t*>(mem_alloc(long(room)));
  if (!out) {
    std::fprintf(stderr, "Sarvint9: calloc(size=%ld) failed\n", long(room));
    error_word = kAllocErrorWord;
    return nullptr;
  }
  const int64_t shift = gz ? kGzipShift : 0;
  const int64_t n = decode(data, size, out + shift, room - shift);
  if (n < h.total) {  // cut short or damaged
    mem_free(out);
    return nullptr;
  }
  if (gz) {
    // Headers and table move back; the rows stay 2 bytes on, on a 4-byte boundary.
    const int64_t head = std::min<int64_t>(kHeaderBytes + h.table, n);
    std::memmove(out, out + shift, size_t(head));
    put32(out + 2, get32(out + 2) + uint32_t(shift));
    put32(out + 10, get32(out + 10) + uint32_t(shift));
  }
  if (out_size) *out_size = int32_t(h.total + shift);
  return out;
}

uint8_t* load_bmp_data(const uint8_t* data, int32_t size, int32_t) {
  int32_t n = 0;
  return load_bmp_data(data, size, 0, 0, kNoClip, kNoClip, kNoClip, kNoClip, &n, false);
}

}  // namespace qe
