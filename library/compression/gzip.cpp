// The library's gzip streams: memory-to-memory gzip members on zlib's raw DEFLATE.
// One stream per process; its blocks come from the C heap, not the checked heap.
#include "library/compression/gzip.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "library/compression/gzip_internal.h"

namespace qe::gz {
namespace {

constexpr int kStreamFlags =
    GZIP_ALLOC | GZIP_EXTERNAL_BUF | GZIP_NO_CRC | GZIP_MULTIPLE_BLOCKS | GZIP_DECOMPRESS_INCOMPLETE;
// Chunked decoding collects input until the queue holds more than this.
constexpr size_t kInputQueueLimit = 32768;
// Chunked decoding suspends once this much output waits to be fetched.
constexpr size_t kPendingLimit = 65536;
// Output beyond the caller's buffer of a one-shot decode passes through this window.
constexpr size_t kWindowSize = 65536;
constexpr size_t kGrowStep = 16384;
// zlib counts in 32 bits; larger pieces are fed in parts.
constexpr size_t kMaxZlibPiece = size_t(1) << 30;

// Bytes with a read position.
class ByteQueue {
 public:
  ByteQueue() = default;
  ByteQueue(const ByteQueue&) = delete;
  ByteQueue& operator=(const ByteQueue&) = delete;
  ~ByteQueue() { std::free(data_); }

  size_t size() const { return end_ - begin_; }
  bool empty() const { return begin_ == end_; }
  const uint8_t* data() const { return data_ + begin_; }
  void consume(size_t n) {
    begin_ += n;
    if (begin_ == end_) begin_ = end_ = 0;
  }
  void clear() { begin_ = end_ = 0; }
  // Room for at least n more bytes at the tail; null when memory runs out.
  uint8_t* reserve(size_t n) {
    if (cap_ - end_ >= n) return data_ + end_;
    if (begin_ > 0) {
      std::memmove(data_, data_ + begin_, size());
      end_ -= begin_;
      begin_ = 0;
      if (cap_ - end_ >= n) return data_ + end_;
    }
    const size_t want = std::max(cap_ * 2, end_ + n);
    void* p = std::realloc(data_, want);
    if (!p) return nullptr;
    data_ = static_cast<uint8_t*>(p);
    cap_ = want;
    return data_ + end_;
  }
  size_t room() const { return cap_ - end_; }
  void commit(size_t n) { end_ += n; }
  [[nodiscard]] bool append(const uint8_t* p, size_t n) {
    uint8_t* tail = reserve(n);
    if (!tail) return false;
    std::memcpy(tail, p, n);
    commit(n);
    return true;
  }

 private:
  uint8_t* data_ = nullptr;
  size_t begin_ = 0, end_ = 0, cap_ = 0;
};

// CRC-32 and size of the data of one member.
struct Checksum {
  uint32_t crc = 0;
  uint32_t size = 0;
  void add(const uint8_t* p, size_t n) {
    size += static_cast<uint32_t>(n);  // the trailer keeps the size modulo 2^32
    while (n > 0) {
      const size_t piece = std::min(n, kMaxZlibPiece);
      crc = static_cast<uint32_t>(crc32(crc, p, static_cast<uInt>(piece)));
      p += piece;
      n -= piece;
    }
  }
};

// What happens to output that does not fit into the caller's buffer.
enum class Overflow {
  queue,  // kept for the following calls
  drop,   // coded (and checked) but not delivered
  stop,   // the coder stops
};

// Output of one call: the caller's buffer first, then the overflow.
class Sink {
 public:
  Sink(uint8_t* out, size_t cap, Overflow mode, ByteQueue* pending, uint8_t* window, Checksum* sum)
      : out_(out), cap_(cap), mode_(mode), pending_(pending), window_(window), sum_(sum) {}

  // Where the coder writes next and how much fits; null when output must stop.
  uint8_t* space(size_t* room) {
    const bool queued = pending_ && !pending_->empty();  // keep the order once output waits
    if (!queued && used_ < cap_) {
      *room = cap_ - used_;
      to_caller_ = true;
      return out_ + used_;
    }
    to_caller_ = false;
    switch (mode_) {
      case Overflow::queue: {
        uint8_t* tail = pending_->reserve(kGrowStep);
        if (!tail) {
          out_of_memory_ = true;
          return nullptr;
        }
        *room = pending_->room();
        return tail;
      }
      case Overflow::drop:
        *room = kWindowSize;
        return window_;
      case Overflow::stop:
        return nullptr;
    }
    return nullptr;
  }
  // The coder wrote n bytes at 'at', the pointer the last space() returned.
  void commit(const uint8_t* at, size_t n) {
    if (sum_) sum_->add(at, n);
    if (to_caller_)
      used_ += n;
    else if (mode_ == Overflow::queue)
      pending_->commit(n);
  }
  [[nodiscard]] bool write(const uint8_t* p, size_t n) {
    while (n > 0) {
      size_t room = 0;
      uint8_t* dst = space(&room);
      if (!dst) return false;
      const size_t m = std::min(n, room);
      std::memcpy(dst, p, m);
      commit(dst, m);
      p += m;
      n -= m;
    }
    return true;
  }
  // Hands waiting output over first.
  void deliver_pending() {
    if (!pending_) return;
    const size_t m = std::min(pending_->size(), cap_ - used_);
    if (m == 0) return;
    std::memcpy(out_ + used_, pending_->data(), m);
    pending_->consume(m);
    used_ += m;
  }
  size_t delivered() const { return used_; }
  bool out_of_memory() const { return out_of_memory_; }
  size_t pending() const { return pending_ ? pending_->size() : 0; }
  void set_checksum(Checksum* sum) { sum_ = sum; }

 private:
  uint8_t* out_;
  size_t cap_;
  size_t used_ = 0;
  Overflow mode_;
  ByteQueue* pending_;
  uint8_t* window_;
  Checksum* sum_;
  bool out_of_memory_ = false;
  bool to_caller_ = false;
};

enum class Run { done, need_input, suspended, failed };

enum class Phase { member, gzip_header, zip_header, deflate, trailer, zip_stored, zip_descriptor, end };

struct Decoder {
  Phase phase = Phase::member;
  bool zip = false;
  bool failed = false;
  int members = 0;
  ZipEntry entry;
  uint32_t stored_left = 0;
  Checksum sum;
  long received = 0;  // chunked input accepted so far
};

struct Encoder {
  bool started = false;
  bool finished = false;
  bool failed = false;
  Checksum sum;
};

struct Stream {
  int flags = 0;
  int level = 6;
  z_stream def{};
  z_stream inf{};
  bool def_ready = false;
  bool inf_ready = false;
  uint8_t* window = nullptr;  // one-shot decoding past the caller's buffer
  ByteQueue input;            // chunked decoding
  ByteQueue pending;          // output waiting for the caller
  Decoder dec;
  Encoder enc;
  Stream* next_saved = nullptr;
};

int g_level = 6;  // lasts for the process
Stream* g_stream = nullptr;
Stream* g_saved = nullptr;  // detached streams, so that only real handles are restored

Stream* create_stream(int flags) {
  Stream* s = new (std::nothrow) Stream;
  if (!s) {
    report("gzip: out of memory\n");
    return nullptr;
  }
  s->flags = flags & kStreamFlags;
  s->level = g_level;
  return s;
}

void destroy_stream(Stream* s) {
  if (!s) return;
  if (s->def_ready) deflateEnd(&s->def);
  if (s->inf_ready) inflateEnd(&s->inf);
  std::free(s->window);
  delete s;
}

bool no_crc(const Stream& s) { return s.flags & GZIP_NO_CRC; }

// Hands zlib the next part of in[0..n) once it has used the last one.
void feed(z_stream& z, const uint8_t* in, size_t n, size_t* fed) {
  if (z.avail_in > 0 || *fed == n) return;
  const size_t piece = std::min(n - *fed, kMaxZlibPiece);
  z.next_in = const_cast<Bytef*>(in + *fed);
  z.avail_in = static_cast<uInt>(piece);
  *fed += piece;
}

// ---- decoding ----

// Inflates until the DEFLATE data end, the input runs out or output must wait.
Run inflate_some(Stream& s, const uint8_t* in, size_t n, size_t* used, Sink& sink, bool limit_pending) {
  z_stream& z = s.inf;
  size_t fed = 0;
  Run result = Run::need_input;
  z.avail_in = 0;
  for (;;) {
    feed(z, in, n, &fed);
    if (limit_pending && sink.pending() >= kPendingLimit) {
      result = Run::suspended;
      break;
    }
    size_t room = 0;
    uint8_t* dst = sink.space(&room);
    if (!dst) {
      if (sink.out_of_memory()) {
        report("gzip: out of memory\n");
        result = Run::failed;
      } else {
        result = Run::suspended;
      }
      break;
    }
    z.next_out = dst;
    z.avail_out = static_cast<uInt>(std::min(room, kMaxZlibPiece));
    const uInt before = z.avail_out;
    const int rc = inflate(&z, Z_NO_FLUSH);
    sink.commit(dst, before - z.avail_out);
    if (rc == Z_STREAM_END) {
      result = Run::done;
      break;
    }
    if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT || rc == Z_STREAM_ERROR) {
      report("gzip: corrupt data (%s)\n", z.msg ? z.msg : "invalid stream");
      result = Run::failed;
      break;
    }
    if (rc == Z_MEM_ERROR) {
      report("gzip: out of memory\n");
      result = Run::failed;
      break;
    }
    // No progress possible without more input.
    if (z.avail_in == 0 && fed == n && (rc == Z_BUF_ERROR || z.avail_out > 0)) break;
  }
  *used = fed - z.avail_in;
  return result;
}

[[nodiscard]] bool start_inflate(Stream& s) {
  const int rc = s.inf_ready ? inflateReset(&s.inf) : inflateInit2(&s.inf, -MAX_WBITS);
  if (rc != Z_OK) {
    report("gzip: out of memory\n");
    return false;
  }
  s.inf_ready = true;
  return true;
}

Run truncated(bool final) {
  if (!final) return Run::need_input;
  report("gzip: unexpected end of data\n");
  return Run::failed;
}

// Decodes members from in[0..n); *used gets the bytes taken. final: no more input follows.
Run decode(Stream& s, const uint8_t* in, size_t n, bool final, size_t* used, Sink& sink, bool limit_pending) {
  Decoder& d = s.dec;
  size_t pos = 0;
  Run run = Run::done;
  for (bool going = true; going;) {
    const uint8_t* p = in + pos;
    const size_t avail = n - pos;
    switch (d.phase) {
      case Phase::member:
        if (d.members > 0) {
          // A further gzip member decodes in the same call; other trailing bytes are ignored.
          d.phase = avail >= 2 && is_gzip_magic(p) ? Phase::gzip_header : Phase::end;
          break;
        }
        if (avail < 2 || (p[0] == 0x50 && avail < 4)) {
          run = truncated(final);
          going = false;
        } else if (is_gzip_magic(p)) {
          d.phase = Phase::gzip_header;
        } else if (is_zip_magic(p)) {
          d.phase = Phase::zip_header;
        } else {
          report("gzip: unknown format (%02x %02x)\n", p[0], p[1]);
          run = Run::failed;
          going = false;
        }
        break;
      case Phase::gzip_header: {
        size_t length = 0;
        const Parse parse = read_header(p, avail, no_crc(s), &length);
        if (parse != Parse::ok) {
          run = parse == Parse::bad ? Run::failed : truncated(final);
          going = false;
          break;
        }
        if (!start_inflate(s)) {
          run = Run::failed;
          going = false;
          break;
        }
        pos += length;
        d.zip = false;
        d.sum = Checksum{};
        sink.set_checksum(no_crc(s) ? nullptr : &d.sum);
        d.phase = Phase::deflate;
        break;
      }
      case Phase::zip_header: {
        const Parse parse = read_zip_header(p, avail, &d.entry);
        if (parse != Parse::ok) {
          run = parse == Parse::bad ? Run::failed : truncated(final);
          going = false;
          break;
        }
        if (d.entry.method == 8 && !start_inflate(s)) {
          run = Run::failed;
          going = false;
          break;
        }
        pos += d.entry.header_length;
        d.zip = true;
        d.sum = Checksum{};
        sink.set_checksum(&d.sum);
        d.stored_left = d.entry.size;
        d.phase = d.entry.method == 0 ? Phase::zip_stored : Phase::deflate;
        break;
      }
      case Phase::deflate: {
        size_t taken = 0;
        const Run r = inflate_some(s, p, avail, &taken, sink, limit_pending);
        pos += taken;
        if (r == Run::done) {
          if (d.zip)
            d.phase = d.entry.flags & kZipDescriptor ? Phase::zip_descriptor : Phase::end;
          else if (no_crc(s))
            d.members++, d.phase = Phase::member;
          else
            d.phase = Phase::trailer;
        } else {
          run = r == Run::need_input ? truncated(final) : r;
          going = false;
        }
        break;
      }
      case Phase::trailer:
        if (avail < kTrailerSize) {
          run = truncated(final);
          going = false;
          break;
        }
        if (get_le32(p) != d.sum.crc || get_le32(p + 4) != d.sum.size) {
          report(get_le32(p) != d.sum.crc ? "gzip: crc error\n" : "gzip: length error\n");
          run = Run::failed;
          going = false;
          break;
        }
        pos += kTrailerSize;
        d.members++;
        d.phase = Phase::member;
        break;
      case Phase::zip_stored: {
        const size_t m = std::min<size_t>(avail, d.stored_left);
        size_t written = 0;
        while (written < m) {
          size_t room = 0;
          uint8_t* dst = sink.space(&room);
          if (!dst) break;
          const size_t k = std::min(room, m - written);
          std::memcpy(dst, p + written, k);
          sink.commit(dst, k);
          written += k;
        }
        pos += written;
        d.stored_left -= static_cast<uint32_t>(written);
        if (d.stored_left == 0) {
          d.phase = d.entry.flags & kZipDescriptor ? Phase::zip_descriptor : Phase::end;
        } else if (written < m) {
          if (sink.out_of_memory()) report("gzip: out of memory\n");
          run = sink.out_of_memory() ? Run::failed : Run::suspended;
          going = false;
        } else {
          if (final) report("gzip: zip entry larger than its data\n");
          run = final ? Run::failed : Run::need_input;
          going = false;
        }
        break;
      }
      case Phase::zip_descriptor: {
        size_t length = 0;
        if (read_zip_descriptor(p, avail, &d.entry, &length) != Parse::ok) {
          run = truncated(final);
          going = false;
          break;
        }
        pos += length;
        d.phase = Phase::end;
        break;
      }
      case Phase::end:
        // Only the first zip entry is read; its check comes once its sizes are known.
        if (d.zip && d.members == 0) {
          if (d.entry.crc != d.sum.crc || d.entry.size != d.sum.size) {
            report(d.entry.crc != d.sum.crc ? "gzip: crc error\n" : "gzip: length error\n");
            run = Run::failed;
            going = false;
            break;
          }
          d.members = 1;
        }
        run = Run::done;
        going = false;
        break;
    }
  }
  *used = pos;
  if (run == Run::failed) d.failed = true;
  return run;
}

long fail(long* status) {
  *status = GZIP_ERROR | GZIP_INPUT_DATA_REQUIRED;
  return -1;
}

// A damaged stream ends the call like its end: the output so far, GZIP_DONE,
// and GZIP_ERROR to tell the two apart.
long end_damaged(long* status, size_t delivered) {
  *status = GZIP_DONE | GZIP_ERROR | (delivered ? GZIP_OUTPUT_DATA_VALID : 0);
  return static_cast<long>(delivered);
}

long decompress_once(Stream& s, long* status, const uint8_t* in, size_t n, uint8_t* out, size_t cap) {
  if (n == 0) return 0;  // a follow-up call: everything was delivered by the first
  const bool incomplete = s.flags & GZIP_DECOMPRESS_INCOMPLETE;
  if (!incomplete && !s.window) {
    s.window = static_cast<uint8_t*>(std::malloc(kWindowSize));
    if (!s.window) {
      report("gzip: out of memory\n");
      return end_damaged(status, 0);
    }
  }
  s.dec = Decoder{};
  Sink sink(out, cap, incomplete ? Overflow::stop : Overflow::drop, nullptr, s.window, nullptr);
  size_t used = 0;
  const Run run = decode(s, in, n, true, &used, sink, false);
  if (run == Run::failed) return end_damaged(status, sink.delivered());
  // suspended: the buffer is full and the rest is dropped as asked.
  *status = GZIP_DONE;
  return static_cast<long>(sink.delivered());
}

long decompress_chunked(Stream& s, long* status, long total, const uint8_t* in, size_t n, uint8_t* out,
                        size_t cap) {
  Decoder& d = s.dec;
  if (*status == 0 || (*status & GZIP_DONE)) {
    d = Decoder{};
    s.input.clear();
    s.pending.clear();
  }
  if (d.failed) return end_damaged(status, 0);
  if (n > 0 && d.received < total) {
    // The block that completes the input is queued too; decoding starts at the next call.
    if (!s.input.append(in, n)) {
      report("gzip: out of memory\n");
      d.failed = true;
      return end_damaged(status, 0);
    }
    d.received += static_cast<long>(n);
    if (s.pending.empty() && s.input.size() <= kInputQueueLimit) {
      *status = GZIP_INPUT_DATA_REQUIRED;
      return 0;
    }
  }
  const bool incomplete = s.flags & GZIP_DECOMPRESS_INCOMPLETE;
  Sink sink(out, cap, incomplete ? Overflow::stop : Overflow::queue, &s.pending, nullptr, nullptr);
  if (d.phase == Phase::deflate || d.phase == Phase::zip_stored)
    sink.set_checksum(d.zip || !no_crc(s) ? &d.sum : nullptr);
  sink.deliver_pending();
  Run run = Run::suspended;
  if (s.pending.empty()) {
    size_t used = 0;
    run = decode(s, s.input.data(), s.input.size(), d.received >= total, &used, sink, true);
    s.input.consume(used);
    if (run == Run::failed) return end_damaged(status, sink.delivered());
  }
  const bool waiting = !s.pending.empty();
  *status = GZIP_OUTPUT_DATA_VALID | (waiting ? 0 : GZIP_INPUT_DATA_REQUIRED) |
            (run == Run::done && !waiting ? GZIP_DONE : 0);
  return static_cast<long>(sink.delivered());
}

// ---- encoding ----

// Feeds the input to the encoder; finish ends the DEFLATE data.
Run deflate_some(Stream& s, const uint8_t* in, size_t n, bool finish, Sink& sink) {
  z_stream& z = s.def;
  size_t fed = 0;
  z.avail_in = 0;
  for (;;) {
    feed(z, in, n, &fed);
    size_t room = 0;
    uint8_t* dst = sink.space(&room);
    if (!dst) {
      if (!sink.out_of_memory()) return Run::suspended;
      report("gzip: out of memory\n");
      return Run::failed;
    }
    z.next_out = dst;
    z.avail_out = static_cast<uInt>(std::min(room, kMaxZlibPiece));
    const uInt before = z.avail_out;
    const int rc = deflate(&z, finish && fed == n ? Z_FINISH : Z_NO_FLUSH);
    sink.commit(dst, before - z.avail_out);
    if (rc == Z_STREAM_END) return Run::done;
    if (rc == Z_STREAM_ERROR) {
      report("gzip: compression failed\n");
      return Run::failed;
    }
    if (!finish && z.avail_in == 0 && fed == n && z.avail_out > 0) return Run::done;
  }
}

// Codes one piece of a member: the header first, the trailer when finish is set.
Run encode(Stream& s, const uint8_t* in, size_t n, bool finish, Sink& sink) {
  Encoder& e = s.enc;
  if (!e.started) {
    const int rc = s.def_ready ? deflateReset(&s.def)
                               : deflateInit2(&s.def, s.level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    if (rc != Z_OK) {
      report("gzip: out of memory\n");
      return Run::failed;
    }
    s.def_ready = true;
    uint8_t header[kHeaderSize];
    if (!sink.write(header, write_header(header, s.level, no_crc(s)))) return Run::suspended;
    e.started = true;
    e.sum = Checksum{};
  }
  if (!no_crc(s)) e.sum.add(in, n);
  const Run run = deflate_some(s, in, n, finish, sink);
  if (run != Run::done || !finish) return run;
  if (!no_crc(s)) {
    uint8_t trailer[kTrailerSize];
    write_trailer(trailer, e.sum.crc, e.sum.size);
    if (!sink.write(trailer, sizeof trailer)) return sink.out_of_memory() ? Run::failed : Run::suspended;
  }
  e.finished = true;
  return Run::done;
}

long compress_once(Stream& s, long* status, const uint8_t* in, size_t n, uint8_t* out, size_t cap) {
  if (n == 0 && *status != 0) return 0;  // a follow-up call
  s.enc = Encoder{};
  Sink sink(out, cap, Overflow::stop, nullptr, nullptr, nullptr);
  const Run run = encode(s, in, n, true, sink);
  s.enc.started = false;
  if (run == Run::failed) return fail(status);
  *status = GZIP_DONE;
  // A member that does not fit is not delivered at all.
  return run == Run::done ? static_cast<long>(sink.delivered()) : 0;
}

long compress_chunked(Stream& s, long* status, const uint8_t* in, size_t n, uint8_t* out, size_t cap) {
  Encoder& e = s.enc;
  if (*status == 0 || (*status & GZIP_DONE)) {
    e = Encoder{};
    s.pending.clear();
  }
  if (e.failed) return fail(status);
  const bool fetch = !s.pending.empty();
  Sink sink(out, cap, Overflow::queue, &s.pending, nullptr, nullptr);
  sink.deliver_pending();
  Run run = Run::done;
  if (n > 0)
    run = encode(s, in, n, false, sink);
  else if (!fetch && !e.finished)
    run = encode(s, nullptr, 0, true, sink);  // an empty block ends the stream
  if (run == Run::failed) {
    e.failed = true;
    return fail(status);
  }
  const bool waiting = !s.pending.empty();
  *status = GZIP_OUTPUT_DATA_VALID | (waiting ? 0 : GZIP_INPUT_DATA_REQUIRED) |
            (e.finished && !waiting ? GZIP_DONE : 0);
  return static_cast<long>(sink.delivered());
}

using Coder = long (*)(Stream&, long*, long, const uint8_t*, size_t, uint8_t*, size_t);

long run_call(Coder coder, long* status, long total, const void* in, long in_size, void* out, long out_size) {
  clear_error();
  long scratch = 0;
  if (!status) status = &scratch;
  if (in_size < 0 || out_size < 0 || (in_size > 0 && !in) || (out_size > 0 && !out)) {
    report("gzip: invalid buffer\n");
    return fail(status);
  }
  // Without a stream the call sets one up for itself.
  Stream* own = g_stream ? nullptr : create_stream(GZIP_ALLOC);
  Stream* s = g_stream ? g_stream : own;
  if (!s) return fail(status);
  const long n = coder(*s, status, total, static_cast<const uint8_t*>(in), static_cast<size_t>(in_size),
                       static_cast<uint8_t*>(out), static_cast<size_t>(out_size));
  destroy_stream(own);
  return n;
}

long compress_call(Stream& s, long* status, long, const uint8_t* in, size_t n, uint8_t* out, size_t cap) {
  return s.flags & GZIP_MULTIPLE_BLOCKS ? compress_chunked(s, status, in, n, out, cap)
                                        : compress_once(s, status, in, n, out, cap);
}

long decompress_call(Stream& s, long* status, long total, const uint8_t* in, size_t n, uint8_t* out,
                     size_t cap) {
  return s.flags & GZIP_MULTIPLE_BLOCKS ? decompress_chunked(s, status, total, in, n, out, cap)
                                        : decompress_once(s, status, in, n, out, cap);
}

}  // namespace
}  // namespace qe::gz

using namespace qe::gz;

extern "C" {

QE_API intptr_t gzip_ctrl(int flags, intptr_t value) {
  if (flags & GZIP_SAVE) {
    Stream* s = g_stream;
    g_stream = nullptr;
    if (s) {
      s->next_saved = g_saved;
      g_saved = s;
    }
    return reinterpret_cast<intptr_t>(s);
  }
  if (flags & GZIP_RESTORE) {
    Stream* s = reinterpret_cast<Stream*>(value);
    if (s) {
      Stream** link = &g_saved;
      while (*link && *link != s) link = &(*link)->next_saved;
      if (!*link) {
        report("gzip: unknown stream handle\n");
        return -1;
      }
      *link = s->next_saved;
      s->next_saved = nullptr;
    }
    destroy_stream(g_stream);
    g_stream = s;
    return g_stream ? g_stream->flags : 0;
  }
  if (flags & (GZIP_FREE | GZIP_ALLOC)) {
    destroy_stream(g_stream);
    g_stream = nullptr;
  }
  if (flags & GZIP_ALLOC) {
    if (value >= 1 && value <= 9) g_level = static_cast<int>(value);
    g_stream = create_stream(flags);
    if (!g_stream) return -1;
  }
  return g_stream ? g_stream->flags : 0;
}

QE_API long gzip_compress(long* status, long total_size, const void* in, long in_size, void* out,
                          long out_size) {
  return run_call(compress_call, status, total_size, in, in_size, out, out_size);
}

QE_API long gzip_decompress(long* status, long total_size, const void* in, long in_size, void* out,
                            long out_size) {
  return run_call(decompress_call, status, total_size, in, in_size, out, out_size);
}

}  // extern "C"
