#include "server/render/flood_fill.h"

#include <cstring>

#include "server/core/memory.h"
#include "server/render/display_rec.h"
#include "server/render/server_palette.h"

namespace qe {
namespace {

constexpr int32_t kChunkEntries = 65536;

// The stack of pixels still to look around: chunks of pixel numbers
// (y * width + x) with a parallel chunk of the next direction to try.
struct FillStack {
  uint32_t** cells = nullptr;
  uint8_t** dirs = nullptr;
  long chunks = 0, used = 0;
  long top = 0;  // entries on the stack

  bool init(long table) {
    chunks = table;
    cells = static_cast<uint32_t**>(mem_alloc(table * long(sizeof(void*))));
    dirs = static_cast<uint8_t**>(mem_alloc(table * long(sizeof(void*))));
    return cells && dirs;
  }
  bool push(uint32_t cell) {
    const long chunk = top / kChunkEntries;
    if (chunk >= used) {
      if (chunk >= chunks) return false;
      cells[chunk] = static_cast<uint32_t*>(mem_alloc(kChunkEntries * long(sizeof(uint32_t))));
      dirs[chunk] = static_cast<uint8_t*>(mem_alloc(kChunkEntries));
      used = chunk + 1;
      if (!cells[chunk] || !dirs[chunk]) return false;
    }
    cells[chunk][top % kChunkEntries] = cell;
    dirs[chunk][top % kChunkEntries] = 0;
    ++top;
    return true;
  }
  ~FillStack() {
    for (long i = 0; i < used; ++i) mem_free(cells[i]), mem_free(dirs[i]);
    mem_free(cells);
    mem_free(dirs);
  }
};

struct FillTarget {
  display_rec* d;
  uint8_t value[3];
  uint8_t old[3];
  int32_t bytes;
  int32_t next_row;  // +1 when the next line of the buffer is the next y, else -1

  uint8_t* at(int32_t x, int32_t y) const {
    const int64_t off = d->rows[y] + int64_t(x) * bytes;
    if (off < 0 || off + bytes > d->pixels_size) return nullptr;
    return d->pixels + off;
  }
  // Takes the fill value when the pixel holds the old one.
  bool take(int32_t x, int32_t y) const {
    uint8_t* p = at(x, y);
    if (!p || std::memcmp(p, old, size_t(bytes)) != 0) return false;
    std::memcpy(p, value, size_t(bytes));
    return true;
  }
};

void fill_value(const display_rec* d, int32_t colour, uint8_t out[3]) {
  if (d->bytes_per_pixel == 1) {
    out[0] = uint8_t(colour);
    return;
  }
  if (is_palette_index(colour)) {
    const uint32_t e = palette_entry(colour);
    out[0] = uint8_t(e), out[1] = uint8_t(e >> 8), out[2] = uint8_t(e >> 16);
  } else {
    out[0] = packed_blue(colour), out[1] = packed_green(colour), out[2] = packed_red(colour);
  }
}

}  // namespace

void flood_fill(display_rec* d, int32_t x, int32_t y, int32_t colour) {
  if (!d || !d->pixels || !d->rows) return;
  if (d->bits_per_pixel != 8 && d->bits_per_pixel != 24) return;
  if (x < 0 || y < 0 || x >= d->width || y >= d->height) return;
  FillTarget t{d, {}, {}, d->bytes_per_pixel, 1};
  if (d->height > 1 && d->rows[1] < d->rows[0]) t.next_row = -1;
  fill_value(d, colour, t.value);
  const uint8_t* start = t.at(x, y);
  if (!start) return;
  std::memcpy(t.old, start, size_t(t.bytes));
  if (std::memcmp(t.old, t.value, size_t(t.bytes)) == 0) return;

  FillStack stack;
  const long w = d->width;
  if (!stack.init(w * d->height * 2 / kChunkEntries + 4)) return;
  t.take(x, y);
  if (!stack.push(uint32_t(y * w + x))) return;
  // Right, next line of the buffer, left, previous line; never across a row end.
  const int32_t dx[4] = {1, 0, -1, 0};
  const int32_t dy[4] = {0, t.next_row, 0, -t.next_row};
  while (stack.top > 0) {
    const long i = stack.top - 1;
    uint8_t& dir = stack.dirs[i / kChunkEntries][i % kChunkEntries];
    if (dir >= 4) {
      --stack.top;
      continue;
    }
    const uint32_t cell = stack.cells[i / kChunkEntries][i % kChunkEntries];
    const int32_t nx = int32_t(cell % w) + dx[dir], ny = int32_t(cell / w) + dy[dir];
    ++dir;
    if (nx < 0 || ny < 0 || nx >= d->width || ny >= d->height) continue;
    if (t.take(nx, ny) && !stack.push(uint32_t(ny * w + nx))) return;
  }
}

}  // namespace qe
