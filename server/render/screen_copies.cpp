#include "server/render/screen_copies.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "server/core/handlers.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/core/server.h"
#include "server/forms/draw_env.h"
#include "server/objects/client_args.h"
#include "server/objects/lookup.h"
#include "server/render/display_rec.h"
#include "server/render/server_palette.h"
#include "server/win32/display_open.h"
#include "server/win32/screen_pixels.h"

namespace qe {
namespace {

constexpr int32_t kBandBytes = 131072;
constexpr int32_t kResolution = 3780;  // 96 dots per inch

void put16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
void put32(uint8_t* p, uint32_t v) { put16(p, v), put16(p + 2, v >> 16); }

struct BmpLayout {
  int32_t bits, colours;
  int64_t line, image, offset;
};

BmpLayout layout_for(int32_t w, int32_t h, int32_t bits) {
  BmpLayout l{};
  l.bits = bits;
  l.colours = bits == 8 ? 256 : bits < 8 ? 16 : 0;
  l.line = dib_line_bytes(w, bits);
  l.image = int64_t(l.line) * h;
  l.offset = 54 + 4 * int64_t(l.colours);
  return l;
}

// With `collected`, an 8-bit table holds the colours the screen reads
// collected; else it is the server palette's.
std::vector<uint8_t> headers(const BmpLayout& l, int32_t w, int32_t h, const ScreenColours* collected) {
  std::vector<uint8_t> out(size_t(l.offset), 0);
  uint8_t* p = out.data();
  p[0] = 'B', p[1] = 'M';
  put32(p + 2, uint32_t(l.offset + l.image));
  put32(p + 10, uint32_t(l.offset));
  put32(p + 14, 40);
  put32(p + 18, uint32_t(w));
  put32(p + 22, uint32_t(h));
  put16(p + 26, 1);
  put16(p + 28, uint16_t(l.bits));
  put32(p + 34, uint32_t(l.image));
  put32(p + 38, kResolution);
  put32(p + 42, kResolution);
  if (collected && l.colours == 256) std::memcpy(p + 54, collected->table.data(), 4 * 256);
  else if (l.colours) copy_palette_rgbquad(p + 54, l.colours);
  for (int32_t i = 0; i < l.colours; ++i) p[54 + 4 * i + 3] = 0;
  return out;
}

int32_t output_depth(int32_t depth) {
  const int32_t display_bits = screen_state().bits;
  if (depth == -1) return display_bits <= 8 ? 8 : 24;
  if (depth <= 8) return 8;
  return depth > 24 ? 32 : 24;
}

// Where the image goes: a file or one memory block.
class Sink {
 public:
  Sink(const char* target, int32_t mode, int64_t size) {
    if (mode == kScreenCopyMemory) {
      block_ = static_cast<uint8_t*>(size > INT32_MAX ? nullptr : mem_alloc(long(size)));
    } else if (target) {
      file_ = std::fopen(target, "wb");
    }
  }
  ~Sink() {
    if (file_) std::fclose(file_);
  }
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;
  bool ok() const { return file_ || block_; }
  bool write(const uint8_t* p, size_t n) {
    if (block_) {
      std::memcpy(block_ + at_, p, n);
      at_ += n;
      return true;
    }
    return std::fwrite(p, 1, n, file_) == n;
  }
  // Closes the file; false when the data did not all reach it.
  bool finish() {
    if (!file_) return true;
    const bool good = std::fflush(file_) == 0 && !std::ferror(file_);
    std::fclose(file_);
    file_ = nullptr;
    return good;
  }
  // Writes over the start of what was written.
  bool rewrite(const uint8_t* p, size_t n) {
    if (block_) {
      std::memcpy(block_, p, n);
      return true;
    }
    return std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(p, 1, n, file_) == n &&
           std::fseek(file_, 0, SEEK_END) == 0;
  }
  uint8_t* release() { return std::exchange(block_, nullptr); }

 private:
  std::FILE* file_ = nullptr;
  uint8_t* block_ = nullptr;
  size_t at_ = 0;
};

// The screen's rows in bands. The pointer keeps whatever capture it has: the
// reads end before any input is looked at, and an X grab would reach the
// whole session.
bool write_screen_rows(Sink& sink, const BmpLayout& l, int32_t x, int32_t y, int32_t w, int32_t h) {
  const ScreenState& s = screen_state();
  const int32_t f = l.bits == 8 || (s.bits >= 8 && !s.palette_display) ? 1 : 2;
  const int32_t band = int32_t(std::max<int64_t>(1, kBandBytes / (l.line * f)));
  std::vector<uint8_t> buffer(size_t(l.line) * size_t(std::min(band, h)) * size_t(f));
  for (int32_t done = 0; done < h; done += band) {
    const int32_t rows = std::min(band, h - done);
    if (!read_screen_pixels(x, y + done, w, rows, buffer.data(), l.bits)) return false;
    if (!sink.write(buffer.data(), size_t(l.line) * size_t(rows))) return false;
  }
  return true;
}

}  // namespace

intptr_t write_screen_bmp(int32_t x, int32_t y, int32_t w, int32_t h, const char* target, int32_t depth,
                          int32_t mode) {
  if (w < 1 || h < 1) return 0;
  x = std::max(x, 0), y = std::max(y, 0);
  const BmpLayout l = layout_for(w, h, output_depth(depth));
  // The sizes of a BMP's header are 32-bit: a larger copy is not begun.
  if (l.offset + l.image > INT32_MAX) return mode == kScreenCopyMemory ? 0 : -1;
  draw_env* saved = alloc_env();
  Sink sink(target, mode, l.offset + l.image);
  bool good = sink.ok();
  if (good) {
    // A current shadow display of the image's size gives its own pixels,
    // which index the server palette.
    const display_rec* shadow = cur_shadow_display;
    const bool own = shadow && shadow->pixels && shadow->pixels_size == l.image;
    ScreenColourCollection collection;
    const ScreenColours* colours = own ? nullptr : &collection.colours();
    std::vector<uint8_t> head = headers(l, w, h, colours);
    good = sink.write(head.data(), head.size()) &&
           (own ? sink.write(shadow->pixels, size_t(l.image)) : write_screen_rows(sink, l, x, y, w, h));
    if (good && colours && l.bits == 8 && colours->count > 16) {
      head = headers(l, w, h, colours);
      good = sink.rewrite(head.data(), head.size());
    }
  }
  good = sink.finish() && good;
  free_env(saved);
  if (mode == kScreenCopyMemory) {
    uint8_t* block = sink.release();
    if (block && !good) {
      mem_free(block);
      return 0;
    }
    return reinterpret_cast<intptr_t>(block);
  }
  return good ? 0 : -1;
}

namespace handlers {

int32_t hardcopy(Call& call) {
  const int32_t x = call.arg[0], y = call.arg[1], w = call.arg[2], h = call.arg[3];
  const ScreenState& s = screen_state();
  if (x < 0 || y < 0 || int64_t(x) + w > s.width_1 + 1 || int64_t(y) + h > s.height_1 + 1) {
    error_word = kWrongPosition;
    return -1;
  }
  std::string name;
  if (!client_text(call, call.arg[4], &name)) return fail_request(kWrongAddress, __LINE__);
  if (name == "WebDisplay") return -1;
  const int32_t depth = s.bits == 8 ? 8 : call.arg[5];
  set_state_flag(kFlagScreenCopy);
  const intptr_t r = write_screen_bmp(x, y, w, h, name.c_str(), depth, kScreenCopyFile);
  clear_state_flag(kFlagScreenCopy);
  return r == 0 ? 0 : -1;
}

}  // namespace handlers
}  // namespace qe
