// Decoder of the Unix compress (LZW) format, working on memory chunks.
// Codes are packed least significant bit first in groups of as many bytes as the
// code width (eight codes); a width change starts a new group.
#include <algorithm>
#include <cstring>

#include "library/compression/gzip.h"
#include "library/compression/gzip_internal.h"
#include "library/core/heap.h"

namespace qe::lzw {
namespace {

constexpr int kHeaderSize = 3;  // magic and flags, not checked
constexpr int kFirstWidth = 9;
constexpr int kMaxWidth = 16;
constexpr uint32_t kClear = 256;
constexpr uint32_t kFirstFree = 257;
constexpr uint32_t kTableSize = 65536;
// Longer strings are refused rather than unwound past this stack.
constexpr size_t kStackSize = 1024;
constexpr long kMinInternalOut = 10240;
// With a buffer smaller than the input, a call stops this close to its end.
constexpr long kOutMargin = 1000;

enum class Mode : long { start = -1, start_once = 0, release_all = -3, release_tables = -4 };

struct Tables {
  uint8_t suffix[kTableSize];
  uint16_t prefix[kTableSize];
};

struct State {
  Tables* tables = nullptr;
  bool broken = false;
  int width = kFirstWidth;
  uint32_t max_code = (1u << kFirstWidth) - 1;
  uint32_t free_entry = kFirstFree;
  bool literal_next = true;
  uint32_t prev = 0;
  uint8_t first = 0;  // first byte of the previous string
  uint8_t group[kMaxWidth];
  size_t group_bits = 0;
  size_t bit_pos = 0;
  uint8_t held[kMaxWidth];  // start of a group that straddled the end of a chunk
  size_t held_count = 0;
  long header_left = kHeaderSize;
  long taken_before = 0;  // chunk bytes taken by earlier calls
  uint8_t carry[kStackSize];  // string bytes that did not fit into the caller's buffer
  size_t carry_count = 0;
};

State g_state;
uint8_t* g_out = nullptr;  // output of calls without a buffer, reused across calls
long g_out_size = 0;

void release_tables() {
  if (g_state.tables) qe_free(g_state.tables);
  g_state.tables = nullptr;
}

void release_all() {
  release_tables();
  if (g_out) qe_free(g_out);
  g_out = nullptr;
  g_out_size = 0;
}

void reset_codes(State& s) {
  s.width = kFirstWidth;
  s.max_code = (1u << kFirstWidth) - 1;
  s.free_entry = kFirstFree;
  s.literal_next = true;
}

enum class Next { code, need_input, end };

// The current call's view of its chunk.
struct Chunk {
  const uint8_t* data;
  long size;
  long pos = 0;
  bool last;  // the chunk ends the input
};

Next next_code(State& s, Chunk& c, uint32_t* code) {
  const size_t width = static_cast<size_t>(s.width);
  if (s.bit_pos + width > s.group_bits) {
    // Load the next group.
    const size_t need = width;
    const size_t in_chunk = static_cast<size_t>(c.size - c.pos);
    const size_t avail = s.held_count + in_chunk;
    if (avail < need && !c.last) {
      std::memcpy(s.held + s.held_count, c.data + c.pos, in_chunk);
      s.held_count += in_chunk;
      c.pos = c.size;
      return Next::need_input;
    }
    const size_t n = std::min(avail, need);
    std::memcpy(s.group, s.held, s.held_count);
    std::memcpy(s.group + s.held_count, c.data + c.pos, n - s.held_count);
    c.pos += static_cast<long>(n - s.held_count);
    s.held_count = 0;
    s.group_bits = n * 8;
    s.bit_pos = 0;
    if (s.group_bits < width) {
      s.group_bits = 0;
      return Next::end;
    }
  }
  uint32_t value = 0;
  for (size_t i = 0; i < width; i++) {
    const size_t bit = s.bit_pos + i;
    value |= uint32_t((s.group[bit >> 3] >> (bit & 7)) & 1) << i;
  }
  s.bit_pos += width;
  *code = value;
  return Next::code;
}

bool input_remains(const State& s, const Chunk& c) {
  return s.bit_pos + static_cast<size_t>(s.width) <= s.group_bits || c.pos < c.size || s.held_count > 0;
}

// Where the decoded bytes go.
struct Output {
  uint8_t* data;
  long cap;
  long count = 0;
  bool spill;  // bytes beyond cap wait in the carry; otherwise they are an error
};

void flush_carry(State& s, Output& o) {
  const size_t m = std::min(s.carry_count, static_cast<size_t>(o.cap - o.count));
  std::memcpy(o.data + o.count, s.carry, m);
  std::memmove(s.carry, s.carry + m, s.carry_count - m);
  s.carry_count -= m;
  o.count += static_cast<long>(m);
}

// Writes the unwound string (stored last byte first).
[[nodiscard]] bool emit(State& s, Output& o, const uint8_t* stack, size_t n) {
  size_t i = n;
  while (i > 0 && o.count < o.cap) o.data[o.count++] = stack[--i];
  if (i == 0) return true;
  if (!o.spill) {
    gz::report("lzw: output larger than %ld bytes\n", o.cap);
    return false;
  }
  while (i > 0) s.carry[s.carry_count++] = stack[--i];
  return true;
}

[[nodiscard]] bool decode_code(State& s, Output& o, uint32_t code) {
  uint8_t stack[kStackSize];
  size_t sp = 0;
  if (s.literal_next) {
    if (code > 255) {
      gz::report("lzw: invalid code %lu\n", static_cast<unsigned long>(code));
      return false;
    }
    s.literal_next = false;
    s.prev = code;
    s.first = static_cast<uint8_t>(code);
    stack[sp++] = s.first;
    return emit(s, o, stack, sp);
  }
  if (code > s.free_entry) {
    gz::report("lzw: invalid code %lu\n", static_cast<unsigned long>(code));
    return false;
  }
  uint32_t cur = code;
  if (code == s.free_entry) {  // the string that begins with its own first byte
    stack[sp++] = s.first;
    cur = s.prev;
  }
  const Tables& t = *s.tables;
  while (cur > 255) {
    if (sp == kStackSize) {
      gz::report("lzw: string longer than %d bytes\n", static_cast<int>(kStackSize));
      return false;
    }
    stack[sp++] = t.suffix[cur];
    cur = t.prefix[cur];
  }
  if (sp == kStackSize) {
    gz::report("lzw: string longer than %d bytes\n", static_cast<int>(kStackSize));
    return false;
  }
  stack[sp++] = static_cast<uint8_t>(cur);
  s.first = static_cast<uint8_t>(cur);
  if (!emit(s, o, stack, sp)) return false;
  if (s.free_entry < kTableSize) {
    s.tables->prefix[s.free_entry] = static_cast<uint16_t>(s.prev);
    s.tables->suffix[s.free_entry] = s.first;
    if (s.free_entry == s.max_code && s.width < kMaxWidth) {
      s.width++;
      s.max_code = 2 * s.max_code + 1;
      s.bit_pos = s.group_bits;  // the next code starts a new group
    }
    s.free_entry++;
  }
  s.prev = code;
  return true;
}

// Decodes the chunk; with stop_early the call ends when the buffer is (nearly) full.
[[nodiscard]] bool run(State& s, Chunk& c, Output& o, long total, bool stop_early) {
  const long skip = std::min(s.header_left, c.size);
  c.pos += skip;
  s.header_left -= skip;
  flush_carry(s, o);
  for (;;) {
    if (stop_early && o.count > 0 && input_remains(s, c) &&
        (o.count >= o.cap || (o.cap < total && o.count >= o.cap - kOutMargin)))
      return true;
    if (s.carry_count > 0) return true;  // the buffer is full
    uint32_t code = 0;
    if (next_code(s, c, &code) != Next::code) return true;
    if (code == kClear && !s.literal_next) {
      if (s.width != kFirstWidth) s.bit_pos = s.group_bits;
      reset_codes(s);
      continue;
    }
    if (!decode_code(s, o, code)) return false;
  }
}

}  // namespace
}  // namespace qe::lzw

using namespace qe::lzw;

extern "C" QE_API long decompress(long mode, long total_size, long chunk_size, unsigned char* chunk,
                                  unsigned char* out, long out_size, long* out_count) {
  qe::gz::clear_error();
  if (out_count) *out_count = 0;
  if (mode == static_cast<long>(Mode::release_all)) {
    release_all();
    return 0;
  }
  if (mode == static_cast<long>(Mode::release_tables)) {
    release_tables();
    return 0;
  }
  State& s = g_state;
  const bool start = mode == static_cast<long>(Mode::start) || mode == static_cast<long>(Mode::start_once);
  if (!chunk || chunk_size < 0 || out_size < 0) {
    qe::gz::report("lzw: no input\n");
    return -1;
  }
  if (start) {
    Tables* tables = s.tables;
    s = State{};
    s.tables = tables ? tables : static_cast<Tables*>(qe_alloc(-static_cast<long>(sizeof(Tables))));
    if (!s.tables) {
      qe::gz::report("lzw: out of memory\n");
      return -1;
    }
  } else if (!s.tables || s.broken) {
    qe::gz::report("lzw: no stream\n");
    return -1;
  }

  Chunk c{chunk, chunk_size, 0, s.taken_before + chunk_size >= total_size};
  long result = -1;
  if (out) {
    Output o{out, out_size, 0, true};
    if (run(s, c, o, total_size, true)) {
      result = c.pos;
      if (out_count) *out_count = o.count;
    }
  } else {
    const long want = std::max(out_size, kMinInternalOut);
    if (want > g_out_size) {
      if (g_out) qe_free(g_out);
      g_out = static_cast<uint8_t*>(qe_alloc(-want));
      g_out_size = g_out ? want : 0;
    }
    if (!g_out) {
      qe::gz::report("lzw: out of memory\n");
    } else {
      // The output replaces the input, so it may not outgrow the caller's buffer.
      Output o{g_out, std::min(out_size, g_out_size), 0, false};
      if (run(s, c, o, total_size, false)) {
        std::memcpy(chunk, g_out, static_cast<size_t>(o.count));
        result = o.count;
        if (out_count) *out_count = o.count;
      }
    }
  }
  s.taken_before += c.pos;
  if (result < 0) s.broken = true;
  if (mode == static_cast<long>(Mode::start_once)) release_tables();
  return result;
}
