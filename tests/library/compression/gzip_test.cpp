#include "library/compression/gzip.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "library/compression/gzip_internal.h"
#include "tests/support/deflate.h"
#include "tests/support/fixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes text_data(size_t n) {
  static const char* words[] = {"panel ", "server ", "object ", "window ", "value\n", "alarm ", "42 ", "Sarvint9 "};
  std::mt19937 rng(7);
  Bytes out;
  while (out.size() < n) {
    const char* w = words[rng() % 8];
    out.insert(out.end(), w, w + std::strlen(w));
  }
  out.resize(n);
  return out;
}

Bytes random_data(size_t n, unsigned seed = 1) {
  std::mt19937 rng(seed);
  Bytes out(n);
  for (auto& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

// A member through a one-shot stream set up with the given flags.
Bytes compress_once(const Bytes& data, int flags = GZIP_ALLOC, int level = -1) {
  gzip_ctrl(flags, level);
  Bytes out(data.size() + data.size() / 100 + 64);
  long status = 0;
  const long n = gzip_compress(&status, static_cast<long>(data.size()), data.data(), static_cast<long>(data.size()),
                               out.data(), static_cast<long>(out.size()));
  gzip_ctrl(GZIP_FREE, -1);
  EXPECT_EQ(status, GZIP_DONE);
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

// The one-shot loop of the resource loaders; *result gets the first failing or final call's result.
Bytes decompress_once(const Bytes& member, size_t size, int flags = GZIP_ALLOC, long* result = nullptr,
                      long* status_out = nullptr) {
  gzip_ctrl(flags, -1);
  Bytes out(size);
  long status = 0;
  size_t got = 0;
  long n = gzip_decompress(&status, static_cast<long>(member.size()), member.data(),
                           static_cast<long>(member.size()), out.data(), static_cast<long>(out.size()));
  while (!(status & (GZIP_INPUT_DATA_REQUIRED | GZIP_DONE)) && n > 0) {
    got += static_cast<size_t>(n);
    n = gzip_decompress(&status, static_cast<long>(size), nullptr, 0, out.data() + got,
                        static_cast<long>(size - got));
  }
  if (n > 0) got += static_cast<size_t>(n);
  gzip_ctrl(GZIP_FREE, -1);
  if (result) *result = n;
  if (status_out) *status_out = status;
  out.resize(got);
  return out;
}

// The chunked protocol: blocks of `block` bytes, output buffers of `cap` bytes, until GZIP_DONE.
// *final_status gets the status of the last call.
Bytes decompress_chunked(const Bytes& member, size_t block, size_t cap, long* final_status = nullptr) {
  gzip_ctrl(GZIP_ALLOC | GZIP_MULTIPLE_BLOCKS, -1);
  Bytes result, out(cap);
  long status = 0;
  size_t pos = 0;
  auto take = [&](long n) {
    EXPECT_GE(n, 0);
    if (n > 0) result.insert(result.end(), out.begin(), out.begin() + n);
  };
  for (int guard = 0; guard < 100000 && !(status & GZIP_DONE); guard++) {
    const size_t m = std::min(block, member.size() - pos);
    take(gzip_decompress(&status, static_cast<long>(member.size()), m ? member.data() + pos : nullptr,
                         static_cast<long>(m), out.data(), static_cast<long>(cap)));
    pos += m;
    while (!(status & (GZIP_INPUT_DATA_REQUIRED | GZIP_DONE)))
      take(gzip_decompress(&status, static_cast<long>(member.size()), nullptr, 0, out.data(),
                           static_cast<long>(cap)));
  }
  gzip_ctrl(GZIP_FREE, -1);
  if (final_status) *final_status = status;
  return result;
}

// The archiver's use: blocks of `block` bytes, an empty block ends the stream.
Bytes compress_chunked(const Bytes& data, size_t block, size_t cap, int level = -1) {
  gzip_ctrl(GZIP_ALLOC | GZIP_MULTIPLE_BLOCKS, level);
  Bytes result, out(cap);
  long status = 0;
  size_t pos = 0;
  for (;;) {
    const size_t m = std::min(block, data.size() - pos);
    const long n = gzip_compress(&status, static_cast<long>(data.size()), m ? data.data() + pos : nullptr,
                                 static_cast<long>(m), out.data(), static_cast<long>(cap));
    EXPECT_GE(n, 0);
    pos += m;
    result.insert(result.end(), out.begin(), out.begin() + n);
    while (!(status & GZIP_INPUT_DATA_REQUIRED)) {
      const long k = gzip_compress(&status, 0, nullptr, 0, out.data(), static_cast<long>(cap));
      EXPECT_GE(k, 0);
      result.insert(result.end(), out.begin(), out.begin() + k);
    }
    if (m == 0) break;
  }
  EXPECT_TRUE(status & GZIP_DONE);
  gzip_ctrl(GZIP_FREE, -1);
  return result;
}

Bytes raw_deflate(const Bytes& data) { return qe::test::zlib_deflate(data, 6, -MAX_WBITS); }

Bytes raw_inflate(const uint8_t* p, size_t n, size_t size) {
  z_stream z{};
  inflateInit2(&z, -MAX_WBITS);
  Bytes out(size + 1);
  z.next_in = const_cast<Bytef*>(p);
  z.avail_in = static_cast<uInt>(n);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&z, Z_FINISH);
  out.resize(rc == Z_STREAM_END ? z.total_out : 0);
  inflateEnd(&z);
  return out;
}

uint32_t crc_of(const Bytes& data) { return static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size()))); }

bool gzip_program() { return std::system("command -v gzip >/dev/null 2>&1") == 0; }

// `gzip -t` on the member.
bool gzip_accepts(const Bytes& member) {
  qe::test::TempDir dir;
  const std::string path = dir.file("member.gz");
  qe::test::write_file(path, member);
  return std::system(("gzip -t " + path + " 2>/dev/null").c_str()) == 0;
}

class GzipTest : public ::testing::Test {
 protected:
  void TearDown() override {
    gzip_ctrl(GZIP_ALLOC, 6);  // the level lasts for the process
    gzip_ctrl(GZIP_FREE, -1);
  }
};

TEST_F(GzipTest, EmptyInputGivesHeaderEmptyBlockAndZeroTrailer) {
  const Bytes member = compress_once({}, GZIP_ALLOC, 6);
  const Bytes expected = {0x1F, 0x8B, 0x08, 0x00, 0, 0, 0, 0, 0x00, 0x0B,  // header
                          0x03, 0x00,                                      // empty final block
                          0, 0, 0, 0, 0, 0, 0, 0};                         // CRC 0, size 0
  EXPECT_EQ(member, expected);
}

TEST_F(GzipTest, ExtraFlagsFollowTheLevelAndTheLevelLasts) {
  const Bytes data = text_data(5000);
  const struct {
    int level;
    uint8_t xfl;
  } cases[] = {{1, 4}, {9, 2}, {6, 0}, {-1, 0}, {0, 0}, {10, 0}, {9, 2}, {-1, 2}};
  for (const auto& c : cases) {
    const Bytes member = compress_once(data, GZIP_ALLOC, c.level);
    ASSERT_GE(member.size(), 18u);
    EXPECT_EQ(member[8], c.xfl) << "level " << c.level;
    EXPECT_EQ(member[9], 0x0B);
  }
}

TEST_F(GzipTest, MembersPassTheGzipProgram) {
  if (!gzip_program()) GTEST_SKIP() << "no gzip program";
  const Bytes inputs[] = {{}, text_data(1), text_data(70000), random_data(100000)};
  for (const Bytes& data : inputs) {
    for (int level : {1, 6, 9}) {
      const Bytes once = compress_once(data, GZIP_ALLOC, level);
      EXPECT_TRUE(gzip_accepts(once)) << data.size() << " bytes, level " << level;
      EXPECT_EQ(decompress_once(once, data.size()), data);
    }
    const Bytes chunked = compress_chunked(data, 32768, 32768);
    EXPECT_TRUE(gzip_accepts(chunked)) << data.size() << " bytes, chunked";
    // A small output buffer leaves output pending between blocks.
    EXPECT_EQ(compress_chunked(data, 32768, 777), chunked);
    EXPECT_EQ(decompress_once(chunked, data.size()), data);
  }
}

TEST_F(GzipTest, ShortMemberHasFourByteHeaderAndNoTrailer) {
  const Bytes data = text_data(20000);
  const int flags = GZIP_ALLOC | GZIP_EXTERNAL_BUF | GZIP_NO_CRC;
  EXPECT_EQ(gzip_ctrl(flags, -1), flags);
  const Bytes member = compress_once(data, flags);
  ASSERT_GT(member.size(), 4u);
  EXPECT_EQ(Bytes(member.begin(), member.begin() + 4), (Bytes{0x1F, 0x8B, 0x08, 0x00}));
  const Bytes deflated(member.begin() + 4, member.end());
  EXPECT_EQ(raw_inflate(deflated.data(), deflated.size(), data.size()), data);
  // Nothing follows the DEFLATE data.
  EXPECT_EQ(deflated.size(), raw_deflate(data).size());
  EXPECT_EQ(decompress_once(member, data.size(), flags), data);
}

TEST_F(GzipTest, FilesOfTheGzipProgramDecompress) {
  if (!gzip_program()) GTEST_SKIP() << "no gzip program";
  qe::test::TempDir dir;
  const Bytes data = text_data(50000);
  qe::test::write_file(dir.file("a_rather_long_stored_name.txt"), data);
  for (const char* options : {"-n", "-N", "-9 -N", "-1 -n"}) {
    const std::string gz = dir.file("out.gz");
    ASSERT_EQ(std::system(("gzip -c " + std::string(options) + " " + dir.file("a_rather_long_stored_name.txt") +
                           " > " + gz)
                              .c_str()),
              0);
    const Bytes member = qe::test::read_file(gz);
    ASSERT_GT(member.size(), 10u);
    EXPECT_EQ((member[3] & 0x08) != 0, std::string(options).find('N') != std::string::npos) << options;
    EXPECT_EQ(decompress_once(member, data.size()), data) << options;
    EXPECT_EQ(decompress_chunked(member, 4096, 5000), data) << options;
  }
}

// Header with every optional field, as other programs may write it.
Bytes member_with_fields(const Bytes& data, uint8_t flags) {
  Bytes m = {0x1F, 0x8B, 8, flags, 1, 2, 3, 4, 0, 3};
  if (flags & 0x04) {
    m.insert(m.end(), {5, 0, 'A', 'B', 3, 0, 'x'});
  }
  if (flags & 0x08) {
    for (char c : std::string("name.bmp")) m.push_back(static_cast<uint8_t>(c));
    m.push_back(0);
  }
  if (flags & 0x10) {
    for (char c : std::string("a comment")) m.push_back(static_cast<uint8_t>(c));
    m.push_back(0);
  }
  if (flags & 0x02) {
    const uint32_t crc = static_cast<uint32_t>(crc32(0, m.data(), static_cast<uInt>(m.size())));
    m.push_back(static_cast<uint8_t>(crc));
    m.push_back(static_cast<uint8_t>(crc >> 8));
  }
  const Bytes body = raw_deflate(data);
  m.insert(m.end(), body.begin(), body.end());
  uint8_t trailer[8];
  qe::gz::write_trailer(trailer, crc_of(data), static_cast<uint32_t>(data.size()));
  m.insert(m.end(), trailer, trailer + 8);
  return m;
}

TEST_F(GzipTest, OptionalHeaderFieldsAreSkipped) {
  const Bytes data = text_data(3000);
  for (uint8_t flags : {0x01, 0x02, 0x04, 0x08, 0x10, 0x1F, 0x1E}) {
    const Bytes member = member_with_fields(data, flags);
    if (gzip_program()) {
      EXPECT_TRUE(gzip_accepts(member)) << int(flags);
    }
    EXPECT_EQ(decompress_once(member, data.size()), data) << int(flags);
  }
}

TEST_F(GzipTest, TwoSmallMembersDecodeInOneCall) {
  const Bytes a = text_data(1000), b = random_data(700);
  Bytes both = compress_once(a);
  const Bytes second = compress_once(b);
  both.insert(both.end(), second.begin(), second.end());
  ASSERT_LT(both.size(), 8192u);
  gzip_ctrl(GZIP_ALLOC, -1);
  Bytes out(a.size() + b.size());
  long status = 0;
  const long n = gzip_decompress(&status, static_cast<long>(both.size()), both.data(), static_cast<long>(both.size()),
                                 out.data(), static_cast<long>(out.size()));
  EXPECT_EQ(n, static_cast<long>(out.size()));
  EXPECT_EQ(status, GZIP_DONE);
  Bytes expected = a;
  expected.insert(expected.end(), b.begin(), b.end());
  EXPECT_EQ(out, expected);
  // The follow-up call of the one-shot loop brings nothing.
  EXPECT_EQ(gzip_decompress(&status, static_cast<long>(both.size()), nullptr, 0, out.data(), 10), 0);
}

TEST_F(GzipTest, OneShotDropsOutputBeyondTheBufferButChecksTheMember) {
  const Bytes data = random_data(200000);
  const Bytes member = compress_once(data);
  long result = 0;
  const Bytes head = decompress_once(member, 1000, GZIP_ALLOC, &result);
  EXPECT_EQ(head, Bytes(data.begin(), data.begin() + 1000));
  // With GZIP_DECOMPRESS_INCOMPLETE decoding stops at the buffer's end (the bitmap header read).
  const Bytes first = decompress_once(member, 100, GZIP_ALLOC | GZIP_DECOMPRESS_INCOMPLETE);
  EXPECT_EQ(first, Bytes(data.begin(), data.begin() + 100));
}

TEST_F(GzipTest, MemberThatDoesNotFitIsNotDelivered) {
  const Bytes data = random_data(5000);
  gzip_ctrl(GZIP_ALLOC, -1);
  Bytes out(4000);
  long status = 0;
  EXPECT_EQ(gzip_compress(&status, 5000, data.data(), 5000, out.data(), 4000), 0);
}

TEST_F(GzipTest, CallWithoutStreamSetsUpItsOwn) {
  const Bytes data = text_data(10000);
  gzip_ctrl(GZIP_FREE, -1);
  Bytes out(20000);
  long status = 0;
  const long n = gzip_compress(&status, 10000, data.data(), 10000, out.data(), 20000);
  ASSERT_GT(n, 0);
  out.resize(static_cast<size_t>(n));
  EXPECT_EQ(gzip_ctrl(0, 0), 0);  // and released it
  EXPECT_EQ(decompress_once(out, data.size()), data);
}

// Zip local file entry with the given method and flags, built by hand.
Bytes zip_entry(const Bytes& data, uint16_t method, uint16_t flags, int32_t size_error = 0) {
  const Bytes body = method == 8 ? raw_deflate(data) : data;
  const std::string name = "dir/file.txt";
  const uint32_t crc = crc_of(data);
  const bool descriptor = flags & 0x08;
  Bytes m(30 + name.size());
  qe::gz::put_le32(m.data(), 0x04034B50);
  m[4] = 20;
  m[6] = static_cast<uint8_t>(flags);
  m[8] = static_cast<uint8_t>(method);
  qe::gz::put_le32(m.data() + 14, descriptor ? 0 : crc);
  qe::gz::put_le32(m.data() + 18, descriptor ? 0 : static_cast<uint32_t>(body.size()));
  qe::gz::put_le32(m.data() + 22, static_cast<uint32_t>(descriptor && method == 8 ? 0 : data.size() + size_error));
  m[26] = static_cast<uint8_t>(name.size());
  m[28] = 4;
  std::copy(name.begin(), name.end(), m.begin() + 30);
  m.insert(m.end(), {0xAA, 0xBB, 0, 0});  // extra field
  m.insert(m.end(), body.begin(), body.end());
  if (descriptor) {
    uint8_t d[16];
    qe::gz::put_le32(d, 0x08074B50);
    qe::gz::put_le32(d + 4, crc);
    qe::gz::put_le32(d + 8, static_cast<uint32_t>(body.size()));
    qe::gz::put_le32(d + 12, static_cast<uint32_t>(data.size()));
    m.insert(m.end(), d, d + 16);
  }
  // A following entry ends the decoding.
  m.insert(m.end(), {0x50, 0x4B, 0x03, 0x04, 0, 0, 0, 0});
  return m;
}

TEST_F(GzipTest, ZipLocalEntriesDecode) {
  const Bytes data = text_data(30000);
  const struct {
    uint16_t method, flags;
  } cases[] = {{0, 0}, {8, 0}, {8, 0x08}, {0, 0x08}};
  for (const auto& c : cases) {
    const Bytes entry = zip_entry(data, c.method, c.flags);
    EXPECT_EQ(decompress_once(entry, data.size() + 100), data) << c.method << "/" << c.flags;
    EXPECT_EQ(decompress_chunked(entry, 5000, 3000), data) << c.method << "/" << c.flags;
  }
}

TEST_F(GzipTest, ChunkedStreamAsksForInputThenDecodes) {
  // A member of about 20,000 bytes: random data barely shrinks.
  const Bytes data = random_data(19950);
  const Bytes member = compress_once(data);
  ASSERT_GT(member.size(), 19950u);
  ASSERT_LE(member.size(), 32768u);
  gzip_ctrl(GZIP_ALLOC | GZIP_MULTIPLE_BLOCKS, -1);
  Bytes out(30000);
  long status = 0;
  const long total = static_cast<long>(member.size());
  EXPECT_EQ(gzip_decompress(&status, total, member.data(), total, out.data(), 30000), 0);
  EXPECT_EQ(status, GZIP_INPUT_DATA_REQUIRED);
  // A block once the total is reached is not used.
  const uint8_t junk[4] = {1, 2, 3, 4};
  const long n = gzip_decompress(&status, total, junk, 4, out.data(), 30000);
  EXPECT_EQ(n, static_cast<long>(data.size()));
  EXPECT_EQ(status, GZIP_OUTPUT_DATA_VALID | GZIP_INPUT_DATA_REQUIRED | GZIP_DONE);
  out.resize(data.size());
  EXPECT_EQ(out, data);
}

TEST_F(GzipTest, ChunkedDecodingWithSmallBlocksAndBuffers) {
  const Bytes data = text_data(300000);
  const Bytes member = compress_once(data);
  const struct {
    size_t block, cap;
  } cases[] = {{1, 100000}, {4096, 1000}, {32768, 32768}, {member.size(), 333}, {100000, 1}};
  for (const auto& c : cases) EXPECT_EQ(decompress_chunked(member, c.block, c.cap), data) << c.block << "/" << c.cap;
}

TEST_F(GzipTest, SaveParksAStreamWhileAnotherRuns) {
  const Bytes data = text_data(100000);
  const Bytes other = random_data(3000);
  const Bytes other_member = compress_once(other);
  gzip_ctrl(GZIP_ALLOC | GZIP_MULTIPLE_BLOCKS, 9);
  Bytes result, out(65536);
  long status = 0;
  long n = gzip_compress(&status, 0, data.data(), 50000, out.data(), 65536);
  result.insert(result.end(), out.begin(), out.begin() + n);

  const intptr_t saved = gzip_ctrl(GZIP_SAVE, 0);
  ASSERT_NE(saved, 0);
  EXPECT_EQ(gzip_ctrl(0, 0), 0);  // no stream now
  EXPECT_EQ(decompress_once(other_member, other.size(), GZIP_ALLOC | GZIP_DECOMPRESS_INCOMPLETE), other);
  gzip_ctrl(GZIP_ALLOC, -1);
  EXPECT_EQ(gzip_ctrl(GZIP_RESTORE, saved), GZIP_ALLOC | GZIP_MULTIPLE_BLOCKS);
  // A handle is consumed by its restore.
  EXPECT_EQ(gzip_ctrl(GZIP_RESTORE, saved), -1);
  EXPECT_STREQ(qe::gz::last_error(), "gzip: unknown stream handle\n");

  n = gzip_compress(&status, 0, data.data() + 50000, 50000, out.data(), 65536);
  result.insert(result.end(), out.begin(), out.begin() + n);
  n = gzip_compress(&status, 0, nullptr, 0, out.data(), 65536);
  result.insert(result.end(), out.begin(), out.begin() + n);
  EXPECT_TRUE(status & GZIP_DONE);
  EXPECT_EQ(result[8], 2);  // level 9
  EXPECT_EQ(decompress_once(result, data.size()), data);
  EXPECT_EQ(gzip_ctrl(GZIP_RESTORE, 0), 0);  // only releases
}

// ---- damaged input ----

struct Damage {
  const char* name;
  size_t offset;  // from the end when from_end
  bool from_end;
  uint8_t value;
  const char* message;
};

bool is_prefix(const Bytes& part, const Bytes& whole) {
  return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

constexpr int kDamaged = GZIP_DONE | GZIP_ERROR;

// A damaged member ends like a whole one, with the bytes decoded up to the
// damage; GZIP_ERROR tells it apart.
TEST_F(GzipTest, DamagedMembersEndWithTheOutputSoFar) {
  const Bytes data = text_data(40000);
  const Bytes good = compress_once(data);
  const struct {
    const char* name;
    size_t offset;  // from the end when from_end
    bool from_end;
    uint8_t value;
    const char* message;
    bool all_decoded;  // the damage lies behind the data
    bool prefix;       // what was decoded is the data's start (damaged codes decode to anything)
  } cases[] = {
      {"crc", 8, true, 0x5A, "gzip: crc error\n", true, true},
      {"length", 4, true, 0x77, "gzip: length error\n", true, true},
      {"magic", 1, false, 0x07, "gzip: unknown format (1f 8c)\n", false, true},
      {"method", 2, false, 0x0F, "gzip: unsupported compression method 7\n", false, true},
      {"reserved flags", 3, false, 0x20, "gzip: bad header flags 0x20\n", false, true},
      {"deflate data", 10, false, 0xFF, nullptr, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes member = good;
    member[c.from_end ? member.size() - c.offset : c.offset] ^= c.value;
    long result = 0;
    long status = 0;
    const Bytes once = decompress_once(member, data.size(), GZIP_ALLOC, &result, &status);
    EXPECT_EQ(status & kDamaged, kDamaged);
    EXPECT_GE(result, 0);
    if (c.prefix) {
      EXPECT_TRUE(is_prefix(once, data));
    }
    if (c.all_decoded) {
      EXPECT_EQ(once, data);
    }
    if (c.message)
      EXPECT_STREQ(qe::gz::last_error(), c.message);
    else
      EXPECT_STRNE(qe::gz::last_error(), "");
    long chunked_status = 0;
    const Bytes chunked = decompress_chunked(member, 8192, 8192, &chunked_status);
    EXPECT_EQ(chunked_status & kDamaged, kDamaged);
    if (c.prefix) {
      EXPECT_TRUE(is_prefix(chunked, data));
    }
  }
  // Nothing decoded: 0 and the flags, no output flag.
  Bytes member = good;
  member[1] ^= 0x07;
  long result = -5;
  long status = 0;
  decompress_once(member, data.size(), GZIP_ALLOC, &result, &status);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(status, kDamaged);
}

TEST_F(GzipTest, TruncatedMembersEndWithTheOutputSoFar) {
  const Bytes data = text_data(5000);
  const Bytes good = compress_once(data);
  for (size_t n = 1; n < good.size(); n++) {
    SCOPED_TRACE(n);
    // An exact-size copy, so that reading past the end shows under the address sanitizer.
    const Bytes cut(good.begin(), good.begin() + static_cast<long>(n));
    long status = 0;
    EXPECT_TRUE(is_prefix(decompress_once(cut, data.size(), GZIP_ALLOC, nullptr, &status), data));
    EXPECT_EQ(status & kDamaged, kDamaged);
    long chunked_status = 0;
    EXPECT_TRUE(is_prefix(decompress_chunked(cut, 700, 3000, &chunked_status), data));
    EXPECT_EQ(chunked_status & kDamaged, kDamaged);
  }
  EXPECT_STREQ(qe::gz::last_error(), "gzip: unexpected end of data\n");
}

TEST_F(GzipTest, BadZipEntriesAreErrors) {
  const Bytes data = text_data(3000);
  const struct {
    const char* name;
    Bytes entry;
    const char* message;
  } cases[] = {
      {"stored claims more", zip_entry(data, 0, 0, 100000), "gzip: zip entry larger than its data\n"},
      {"stored claims less", zip_entry(data, 0, 0, -1), "gzip: crc error\n"},
      {"deflated wrong size", zip_entry(data, 8, 0, 5), "gzip: length error\n"},
      {"encrypted", zip_entry(data, 8, 0x01), "gzip: encrypted zip entry\n"},
      {"method", zip_entry(data, 12, 0), "gzip: unsupported compression method 12\n"},
  };
  for (const auto& c : cases) {
    long status = 0;
    decompress_once(c.entry, data.size() + 200000, GZIP_ALLOC, nullptr, &status);
    EXPECT_EQ(status & kDamaged, kDamaged) << c.name;
    EXPECT_STREQ(qe::gz::last_error(), c.message) << c.name;
  }
  // A header that claims a longer name than the data holds.
  Bytes entry = zip_entry(data, 0, 0);
  entry.resize(40);
  long result = -5;
  long status = 0;
  decompress_once(entry, 100, GZIP_ALLOC, &result, &status);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(status, kDamaged);
}

TEST_F(GzipTest, ADamagedChunkedStreamEndsAndTheNextStartsAfresh) {
  const Bytes data = text_data(5000);
  Bytes member = compress_once(data);
  member[member.size() - 8] ^= 1;
  gzip_ctrl(GZIP_ALLOC | GZIP_MULTIPLE_BLOCKS, -1);
  Bytes out(10000);
  long status = 0;
  const long total = static_cast<long>(member.size());
  EXPECT_EQ(gzip_decompress(&status, total, member.data(), total, out.data(), 10000), 0);
  // The data decodes whole; the trailer's CRC does not match.
  EXPECT_EQ(gzip_decompress(&status, total, nullptr, 0, out.data(), 10000), 5000);
  EXPECT_EQ(status, kDamaged | GZIP_OUTPUT_DATA_VALID);
  // GZIP_DONE ended the stream: the same status word starts the next one.
  member[member.size() - 8] ^= 1;
  EXPECT_EQ(gzip_decompress(&status, total, member.data(), total, out.data(), 10000), 0);
  EXPECT_EQ(gzip_decompress(&status, total, nullptr, 0, out.data(), 10000), 5000);
  EXPECT_EQ(status & kDamaged, GZIP_DONE);
}

TEST_F(GzipTest, RandomBytesNeverCrash) {
  std::mt19937 rng(11);
  const Bytes good = compress_once(text_data(2000));
  for (int i = 0; i < 300; i++) {
    Bytes member = good;
    member.resize(1 + rng() % member.size());
    for (int k = 0; k < 3; k++) member[rng() % member.size()] = static_cast<uint8_t>(rng());
    long result = 0;
    decompress_once(member, 3000, GZIP_ALLOC, &result);
    decompress_chunked(member, 1 + rng() % 100, 1 + rng() % 3000);
  }
}

}  // namespace
