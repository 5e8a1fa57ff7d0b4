// Row scaling. The nearest-neighbour step tables live between calls so that
// icon lists and animated pictures of one size do not rebuild them.
#include "server/render/pictures/stretch_image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "server/core/memory.h"
#include "server/core/server_proto.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
// After the server headers: it names a pool kind as a macro.
#include "library/images/bitmap.h"

namespace qe {

namespace {

constexpr int kFlagDrawProtocol = 214;
constexpr char kEntryMarker = 0x0C, kExitMarker = char(0x9D);
constexpr int64_t kLargestBlock = INT32_MAX;

// Entry i is step * floor(i * source / destination); remade only when one of
// its three keys changes.
struct StepTable {
  int32_t source = -1, destination = -1, step = -1;
  std::vector<int32_t> offsets;

  const int32_t* get(int32_t s, int32_t d, int32_t b) {
    if (s != source || d != destination || b != step) {
      offsets.resize(size_t(d));
      for (int32_t i = 0; i < d; ++i) offsets[size_t(i)] = b * int32_t(int64_t(i) * s / d);
      source = s, destination = d, step = b;
    }
    return offsets.data();
  }
};
StepTable g_columns, g_rows;

void copy_row_nearest(const uint8_t* src, uint8_t* dst, int32_t depth, int32_t dst_w, const int32_t* col,
                      int32_t dst_bpl) {
  switch (depth) {
    case 32:
      for (int32_t x = 0; x < dst_w; ++x) std::memcpy(dst + size_t(x) * 4, src + size_t(col[x]) * 4, 4);
      break;
    case 15:
    case 16:
      for (int32_t x = 0; x < dst_w; ++x) std::memcpy(dst + size_t(x) * 2, src + size_t(col[x]) * 2, 2);
      break;
    case 24:
      for (int32_t x = 0; x < dst_w; ++x) std::memcpy(dst + size_t(x) * 3, src + col[x], 3);
      break;
    case 4:
      for (int32_t x = 0; x < dst_w; ++x) {
        const int32_t t = col[x];
        const uint8_t nibble = (t & 1) ? src[t / 2] & 0x0f : src[t / 2] >> 4;
        uint8_t& d = dst[x / 2];
        d = (x & 1) ? uint8_t((d & 0xf0) | nibble) : uint8_t(nibble << 4);
      }
      break;
    case 1:
      std::memset(dst, 0, size_t(dst_bpl));
      for (int32_t x = 0; x < dst_w; ++x)
        if (src[col[x] / 8] & (1u << (col[x] % 8))) dst[x / 8] |= uint8_t(1u << (x % 8));
      break;
    default:  // 8 bits and anything of one byte
      for (int32_t x = 0; x < dst_w; ++x) dst[x] = src[col[x]];
      break;
  }
}

// Whole factor k of 32-bit pixels: each pixel k times, each row k times.
void block_copy(const uint8_t* pixels, int32_t src_w, int32_t src_bpl, int32_t src_h, int32_t k, uint8_t* out,
                int32_t dst_bpl) {
  for (int32_t y = 0; y < src_h; ++y) {
    const uint8_t* s = pixels + int64_t(y) * src_bpl;
    uint8_t* d = out + int64_t(y) * k * dst_bpl;
    for (int32_t x = 0; x < src_w; ++x) {
      uint32_t v;
      std::memcpy(&v, s + size_t(x) * 4, 4);
      for (int32_t r = 0; r < k; ++r) std::memcpy(d + (size_t(x) * k + r) * 4, &v, 4);
    }
    for (int32_t r = 1; r < k; ++r) std::memcpy(d + int64_t(r) * dst_bpl, d, size_t(dst_bpl));
  }
}

void stretch_nearest(const uint8_t* pixels, int32_t depth, int32_t src_w, int32_t src_bpl, int32_t src_h,
                     int32_t dst_w, int32_t dst_h, uint8_t* out, int32_t dst_bpl) {
  const int32_t k = dst_w / src_w;
  if (depth == 32 && k >= 2 && k < 5 && dst_w == k * src_w && dst_h == k * src_h) {
    block_copy(pixels, src_w, src_bpl, src_h, k, out, dst_bpl);
    return;
  }
  const int32_t step = std::max(depth / 8, 1);
  const int32_t* col = g_columns.get(src_w, dst_w, depth == 32 || depth == 16 || depth == 15 ? 1 : step);
  const int32_t* row = g_rows.get(src_h, dst_h, src_bpl);
  for (int32_t y = 0; y < dst_h; ++y) {
    uint8_t* d = out + int64_t(y) * dst_bpl;
    if (y > 0 && row[y] == row[y - 1]) std::memcpy(d, d - dst_bpl, size_t(dst_bpl));
    else copy_row_nearest(pixels + row[y], d, depth, dst_w, col, dst_bpl);
  }
}

// One pass of smooth scaling along one extent s -> d. Shrinking averages the
// covered source pixels in 1/256 units (w0 and w1 weigh the partly covered
// end pixels); enlarging interpolates between a pixel and the next, the last
// pixel standing in for the one beyond the edge.
struct PassTable {
  bool shrink = false;
  std::vector<int32_t> first, last, w0, w1, divisor;  // shrinking
  std::vector<int32_t> a, b, fraction;                // enlarging

  PassTable(int32_t s, int32_t d) : shrink(d < s) {
    if (shrink) {
      first.resize(size_t(d)), last.resize(size_t(d)), w0.resize(size_t(d)), w1.resize(size_t(d));
      divisor.assign(size_t(d), int32_t(int64_t(256) * s / d));
      for (int32_t i = 0; i < d; ++i) {
        first[size_t(i)] = int32_t(int64_t(i) * s / d);
        last[size_t(i)] = int32_t((int64_t(i + 1) * s - 1) / d);
        w0[size_t(i)] = 255 - int32_t((int64_t(i) * s * 256 / d) % 256);
        w1[size_t(i)] = int32_t(((int64_t(i + 1) * s * 256 - 1) / d) % 256);
      }
    } else {
      a.resize(size_t(d)), b.resize(size_t(d)), fraction.resize(size_t(d));
      for (int32_t i = 0; i < d; ++i) {
        const int64_t p = int64_t(i) * s * 256 / d;
        a[size_t(i)] = int32_t(p >> 8);
        b[size_t(i)] = std::min(a[size_t(i)] + 1, s - 1);
        fraction[size_t(i)] = int32_t(p & 255);
      }
    }
  }
};

inline uint8_t interpolate(int32_t a, int32_t b, int32_t f) { return uint8_t(a + (((b - a) * f) >> 8)); }

// Along a row: `bytes` per source pixel (3 or 4), four bytes per work pixel.
void smooth_row(const uint8_t* src, int32_t bytes, const PassTable& t, int32_t x0, int32_t x1, uint8_t* work) {
  for (int32_t i = x0; i < x1; ++i) {
    uint8_t* w = work + size_t(i) * 4;
    if (t.shrink) {
      const uint8_t* p = src + int64_t(t.first[size_t(i)]) * bytes;
      const uint8_t* q = src + int64_t(t.last[size_t(i)]) * bytes;
      for (int32_t c = 0; c < bytes; ++c) {
        uint32_t sum = uint32_t(t.w0[size_t(i)] * p[c] + t.w1[size_t(i)] * q[c]);
        for (const uint8_t* m = p + bytes; m < q; m += bytes) sum += 256u * m[c];
        w[c] = uint8_t(sum / uint32_t(t.divisor[size_t(i)]));
      }
    } else {
      const uint8_t* p = src + int64_t(t.a[size_t(i)]) * bytes;
      const uint8_t* q = src + int64_t(t.b[size_t(i)]) * bytes;
      for (int32_t c = 0; c < bytes; ++c) w[c] = interpolate(p[c], q[c], t.fraction[size_t(i)]);
    }
  }
}

// Along the columns: destination row j from the work rows, then written out
// in the picture's depth.
void smooth_column_row(const uint8_t* work, int32_t work_bpl, const PassTable& t, int32_t j, int32_t dst_w,
                       int32_t bytes, std::vector<uint32_t>& sum, uint8_t* out) {
  const int32_t n = dst_w * 4;
  if (t.shrink) {
    const uint8_t* p = work + int64_t(t.first[size_t(j)]) * work_bpl;
    const uint8_t* q = work + int64_t(t.last[size_t(j)]) * work_bpl;
    const uint32_t w0 = uint32_t(t.w0[size_t(j)]), w1 = uint32_t(t.w1[size_t(j)]);
    for (int32_t c = 0; c < n; ++c) sum[size_t(c)] = w0 * p[c] + w1 * q[c];
    for (const uint8_t* m = p + work_bpl; m < q; m += work_bpl)
      for (int32_t c = 0; c < n; ++c) sum[size_t(c)] += 256u * m[c];
    const uint32_t div = uint32_t(t.divisor[size_t(j)]);
    for (int32_t x = 0; x < dst_w; ++x)
      for (int32_t c = 0; c < bytes; ++c) out[x * bytes + c] = uint8_t(sum[size_t(x * 4 + c)] / div);
  } else {
    const uint8_t* p = work + int64_t(t.a[size_t(j)]) * work_bpl;
    const uint8_t* q = work + int64_t(t.b[size_t(j)]) * work_bpl;
    const int32_t f = t.fraction[size_t(j)];
    for (int32_t x = 0; x < dst_w; ++x)
      for (int32_t c = 0; c < bytes; ++c) out[x * bytes + c] = interpolate(p[x * 4 + c], q[x * 4 + c], f);
  }
}

bool stretch_smooth(const uint8_t* pixels, int32_t depth, int32_t src_w, int32_t src_bpl, int32_t src_h,
                    int32_t dst_w, int32_t dst_h, uint8_t* out, int32_t dst_bpl) {
  const int32_t bytes = depth / 8;
  const int32_t work_bpl = dst_w * 4;
  auto* work = static_cast<uint8_t*>(mem_alloc(long(int64_t(work_bpl) * src_h)));
  if (!work) return false;
  const PassTable across(src_w, dst_w), down(src_h, dst_h);
  int32_t x0 = 0, x1 = dst_w;
  if (!across.shrink && stretch_window)
    x0 = std::clamp(stretch_window[0], 0, dst_w), x1 = std::clamp(stretch_window[2], x0, dst_w);
  for (int32_t y = 0; y < src_h; ++y)
    smooth_row(pixels + int64_t(y) * src_bpl, bytes, across, x0, x1, work + int64_t(y) * work_bpl);
  std::vector<uint32_t> sum(static_cast<size_t>(work_bpl));
  for (int32_t j = 0; j < dst_h; ++j)
    smooth_column_row(work, work_bpl, down, j, dst_w, bytes, sum, out + int64_t(j) * dst_bpl);
  mem_free(work);
  return true;
}

void protocol(char marker, const char* text) {
  if (!test_state_flag(kFlagDrawProtocol)) return;
  char line[96];
  std::snprintf(line, sizeof line, "%c%s", marker, text);
  write_protocol_line(line);
}

}  // namespace

int32_t row_bytes(int32_t width, int32_t depth) {
  return int32_t(qe_calculate_bytesperline(width, depth == 15 ? 16 : depth));
}

uint8_t* StretchImage(const uint8_t* pixels, int32_t depth, int32_t src_w, int32_t src_bytes_per_line,
                      int32_t src_h, int32_t dst_w, int32_t dst_h, uint8_t* out) {
  if (!pixels || src_w < 1 || src_h < 1 || dst_w < 1 || dst_h < 1) return nullptr;
  if (src_bytes_per_line < (int64_t(src_w) * (depth == 15 ? 16 : depth) + 7) / 8) return nullptr;
  const int32_t dst_bpl = row_bytes(dst_w, depth);
  if (dst_bpl <= 0 || int64_t(dst_bpl) * dst_h > kLargestBlock || int64_t(src_bytes_per_line) * src_h > kLargestBlock)
    return nullptr;
  char line[80];
  std::snprintf(line, sizeof line, "StretchImage(%d,%d) -> (%d,%d)\n", src_w, src_h, dst_w, dst_h);
  protocol(kEntryMarker, line);
  const bool own = !out;
  if (own) out = static_cast<uint8_t*>(mem_alloc(long(dst_bpl) * dst_h));
  if (!out) return nullptr;
  if ((depth == 24 || depth == 32) && test_state_flag(kFlagSmoothScaling)) {
    if (!stretch_smooth(pixels, depth, src_w, src_bytes_per_line, src_h, dst_w, dst_h, out, dst_bpl)) {
      if (own) mem_free(out);
      return nullptr;
    }
  } else {
    stretch_nearest(pixels, depth, src_w, src_bytes_per_line, src_h, dst_w, dst_h, out, dst_bpl);
  }
  protocol(kExitMarker, "StretchImage() done");
  return out;
}

uint8_t* stretch_bitmap(const uint8_t* bmp, int32_t width, int32_t height, long* size_out) {
  if (size_out) *size_out = 0;
  if (!bmp || width < 1 || height < 1) return nullptr;
  qe_bitmap_fileheader fh{};
  qe_bitmap_infoheader ih{};
  if (qe_read_bitmap_structur(reinterpret_cast<intptr_t>(bmp), &fh, &ih) < 0) return nullptr;
  const int32_t depth = ih.bit_count;
  const int32_t src_h = ih.height < 0 ? -ih.height : ih.height;
  if (ih.width < 1 || src_h < 1 || fh.offset < QE_BMP_HEADER_SIZE || fh.offset > QE_BMP_HEADER_SIZE + 1024 + 16 ||
      (depth != 1 && depth != 4 && depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32))
    return nullptr;
  const int32_t src_bpl = row_bytes(ih.width, depth);
  // A stated file size that cannot hold the pixels means a damaged header.
  const uint32_t stated = uint32_t(bmp[2]) | uint32_t(bmp[3]) << 8 | uint32_t(bmp[4]) << 16 | uint32_t(bmp[5]) << 24;
  if (stated != 0 && int64_t(stated) < int64_t(fh.offset) + int64_t(src_bpl) * src_h) return nullptr;
  const int64_t dst_bpl = row_bytes(width, depth);
  const int64_t size = dst_bpl * height + fh.offset;
  if (size > kLargestBlock) return nullptr;
  // Cleared: the padding of the new rows must not carry old heap bytes.
  auto* out = static_cast<uint8_t*>(mem_alloc(long(size)));
  if (!out) return nullptr;
  std::memcpy(out, bmp, fh.offset);
  if (!StretchImage(bmp + fh.offset, depth, ih.width, src_bpl, src_h, width, height, out + fh.offset)) {
    mem_free(out);
    return nullptr;
  }
  fh.size = uint32_t(size);
  ih.width = width;
  ih.height = ih.height < 0 ? -height : height;
  ih.image_size = uint32_t(dst_bpl * height);
  qe_write_bitmap_structur(reinterpret_cast<intptr_t>(out), &fh, &ih);
  if (size_out) *size_out = long(size);
  return out;
}

}  // namespace qe
