#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "library/compression/gzip.h"
#include "library/compression/gzip_internal.h"
#include "tests/support/fixtures.h"
#include "tests/support/lzw_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

using qe::test::LzwWriter;

Bytes sample_text(size_t n) {
  std::mt19937 rng(3);
  static const char* words[] = {"alpha ", "beta ", "gamma ", "delta\n", "epsilon ", "zeta ", "eta ", "theta "};
  Bytes out;
  while (out.size() < n) {
    std::string w = words[rng() % 8];
    if (rng() % 5 == 0) w += std::to_string(rng() % 1000);
    out.insert(out.end(), w.begin(), w.end());
  }
  out.resize(n);
  return out;
}

// Mode 0 into a buffer of `cap` bytes.
Bytes decode_once(Bytes stream, size_t cap, long* result = nullptr) {
  Bytes out(cap);
  long count = -7;
  const long r = decompress(0, static_cast<long>(stream.size()), static_cast<long>(stream.size()), stream.data(),
                            out.data(), static_cast<long>(cap), &count);
  if (result) *result = r;
  out.resize(r < 0 ? 0 : static_cast<size_t>(count));
  return out;
}

// A stream in chunks of `chunk` bytes into buffers of `cap` bytes, as a loader does it.
Bytes decode_chunked(const Bytes& stream, size_t chunk, size_t cap) {
  Bytes result, out(cap);
  size_t pos = 0;
  long mode = -1;
  for (int guard = 0; guard < 1000000; guard++) {
    const size_t m = std::min(chunk, stream.size() - pos);
    Bytes piece(stream.begin() + static_cast<long>(pos), stream.begin() + static_cast<long>(pos + m));
    piece.reserve(1);  // an empty chunk still has an address
    long count = 0;
    const long taken = decompress(mode, static_cast<long>(stream.size()), static_cast<long>(m), piece.data(),
                                  out.data(), static_cast<long>(cap), &count);
    EXPECT_GE(taken, 0);
    if (taken < 0) break;
    result.insert(result.end(), out.begin(), out.begin() + count);
    pos += static_cast<size_t>(taken);
    mode = 1;
    if (pos >= stream.size() && count == 0) break;
  }
  decompress(-3, 0, 0, nullptr, nullptr, 0, nullptr);
  return result;
}

TEST(LzwTest, WidthChangeFromNineToTenBitsDecodes) {
  const Bytes source = sample_text(3000);
  LzwWriter writer;
  const Bytes stream = writer.encode(source);
  ASSERT_EQ(writer.widest, 10);
  long result = 0;
  EXPECT_EQ(decode_once(stream, 5000, &result), source);
  EXPECT_EQ(result, static_cast<long>(stream.size()));
}

TEST(LzwTest, WriterMatchesTheCompressProgramFormat) {
  // gzip reads compress files: an independent check of the groups and widths above.
  if (std::system("command -v gzip >/dev/null 2>&1") != 0) GTEST_SKIP() << "no gzip program";
  const Bytes source = sample_text(200000);
  LzwWriter writer;
  const Bytes stream = writer.encode(source);
  EXPECT_GE(writer.widest, 14);
  qe::test::TempDir dir;
  qe::test::write_file(dir.file("data.Z"), stream);
  ASSERT_EQ(std::system(("gzip -dc " + dir.file("data.Z") + " > " + dir.file("data")).c_str()), 0);
  EXPECT_EQ(qe::test::read_file(dir.file("data")), source);
  EXPECT_EQ(decode_once(stream, source.size()), source);
}

TEST(LzwTest, ChunksAndSmallBuffers) {
  const Bytes source = sample_text(100000);
  const Bytes stream = LzwWriter().encode(source);
  const struct {
    size_t chunk, cap;
  } cases[] = {{1, 200000}, {7, 200000}, {4096, 33768}, {32768, 2500}, {stream.size(), 1500}, {13, 100}};
  for (const auto& c : cases) EXPECT_EQ(decode_chunked(stream, c.chunk, c.cap), source) << c.chunk << "/" << c.cap;
}

TEST(LzwTest, ClearCodeRestartsTheTable) {
  const Bytes source = sample_text(60000);
  for (size_t at : {100, 40000}) {  // a clear at 9 bits keeps the group, a wider one pads it
    const Bytes stream = LzwWriter().encode(source, at);
    EXPECT_EQ(decode_once(stream, source.size()), source) << at;
    EXPECT_EQ(decode_chunked(stream, 1000, 4000), source) << at;
  }
}

TEST(LzwTest, WithoutBufferTheOutputReplacesTheInput) {
  const Bytes source = sample_text(5000);
  Bytes buffer = LzwWriter().encode(source);
  const long size = static_cast<long>(buffer.size());
  buffer.resize(8000);
  long count = 0;
  EXPECT_EQ(decompress(0, size, size, buffer.data(), nullptr, 8000, &count), 5000);
  EXPECT_EQ(count, 5000);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 5000), source);
  // Output beyond the caller's buffer is refused instead of written over it.
  Bytes small = LzwWriter().encode(source);
  EXPECT_EQ(decompress(0, size, size, small.data(), nullptr, static_cast<long>(small.size()), &count), -1);
  decompress(-3, 0, 0, nullptr, nullptr, 0, nullptr);
}

TEST(LzwTest, BadStreamsAreRefused) {
  Bytes out(100);
  long count = 0;
  // Header, literal 'a', then code 300 while the next free entry is 257.
  Bytes bad = {0x1F, 0x9D, 0x90, 'a', 0x58, 0x02, 0, 0};  // 97 | 300 << 9
  EXPECT_EQ(decompress(0, 8, 8, bad.data(), out.data(), 100, &count), -1);
  EXPECT_STREQ(qe::gz::last_error(), "lzw: invalid code 300\n");
  // A first code that is no byte.
  Bytes first = {0x1F, 0x9D, 0x90, 0x00, 0x01};  // 256
  EXPECT_EQ(decompress(0, 5, 5, first.data(), out.data(), 100, &count), -1);
  EXPECT_EQ(decompress(-1, 5, 5, nullptr, out.data(), 100, &count), -1);
  EXPECT_STREQ(qe::gz::last_error(), "lzw: no input\n");
  decompress(-3, 0, 0, nullptr, nullptr, 0, nullptr);
  EXPECT_EQ(decompress(1, 5, 5, first.data(), out.data(), 100, &count), -1);
  EXPECT_STREQ(qe::gz::last_error(), "lzw: no stream\n");
}

TEST(LzwTest, StringsLongerThanTheStackAreRefused) {
  // A long run makes every string one byte longer than the one before.
  const Bytes run(700000, 'x');
  const Bytes stream = LzwWriter().encode(run);
  long result = 0;
  decode_once(stream, run.size(), &result);
  EXPECT_EQ(result, -1);
  EXPECT_STREQ(qe::gz::last_error(), "lzw: string longer than 1024 bytes\n");
  // Shorter runs decode.
  const Bytes shorter(400000, 'x');
  EXPECT_EQ(decode_once(LzwWriter().encode(shorter), shorter.size()), shorter);
}

TEST(LzwTest, DamagedStreamsNeverCrash) {
  std::mt19937 rng(5);
  const Bytes good = LzwWriter().encode(sample_text(20000));
  for (int i = 0; i < 300; i++) {
    Bytes stream = good;
    stream.resize(1 + rng() % stream.size());
    for (int k = 0; k < 4; k++) stream[rng() % stream.size()] = static_cast<uint8_t>(rng());
    long result = 0;
    decode_once(stream, 1 + rng() % 30000, &result);
  }
  decompress(-3, 0, 0, nullptr, nullptr, 0, nullptr);
}

}  // namespace
