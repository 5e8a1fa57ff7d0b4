// Frame headers, markers and the field readers both link ends use.
#include "link/frames/frame_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "link/frames/frame_format.h"

namespace qe::link {
namespace {

std::vector<uint8_t> bytes(std::initializer_list<int> list) { return {list.begin(), list.end()}; }

FrameCursor cursor(std::vector<uint8_t>& frame, bool swap = false) {
  return FrameCursor{frame.data(), long(frame.size()), 0, swap};
}

TEST(FrameHeader, KillMarkerIsFoundWhole) {
  for (const char* header : {"000021", "KILxxx", "xILLxx", "LLK000", "99KIL9"})
    EXPECT_FALSE(header_has_kill_marker(reinterpret_cast<const uint8_t*>(header))) << header;
  EXPECT_TRUE(header_has_kill_marker(reinterpret_cast<const uint8_t*>("00KILL")));
}

TEST(FrameHeader, DigitsGiveTheLength) {
  const struct {
    const char* header;
    long length;
  } cases[] = {{"000021", 21}, {"099999", 99999}, {"100000", 100000}, {"000000", 0},
               {"0a1234", -1}, {"00002 ", -1},    {"-00001", -1}};
  for (const auto& c : cases) EXPECT_EQ(header_length(reinterpret_cast<const uint8_t*>(c.header)), c.length) << c.header;
}

// Each reader at the end of a body: what it returns and that it takes nothing.
TEST(FrameCursor, ReadersStopAtTheEndOfTheBody) {
  auto frame = bytes({0, 0, 1, 2, 3, 4, 5, 6});
  struct Case {
    const char* what;
    long left;
    std::function<int64_t(FrameCursor&)> read;
    int64_t expected;
  };
  char sink[8] = {};
  const Case cases[] = {
      {"u32 with 3 left", 3, [](FrameCursor& c) { return int64_t(c.get_u32()); }, 0},
      {"peek with 3 left", 3, [](FrameCursor& c) { return c.peek_u32(); }, -2},
      {"u16 with 1 left", 1, [](FrameCursor& c) { return int64_t(c.get_u16()); }, 0},
      {"u8 with 0 left", 0, [](FrameCursor& c) { return int64_t(c.get_u8()); }, 0},
      {"4 bytes with 3 left", 3, [&](FrameCursor& c) { return int64_t(c.get_bytes(sink, 4)); }, 0},
  };
  for (const Case& c : cases) {
    FrameCursor in = cursor(frame);
    in.pos = in.length - c.left;
    std::memset(sink, 0x55, sizeof sink);
    EXPECT_EQ(c.read(in), c.expected) << c.what;
    EXPECT_EQ(in.pos, in.length - c.left) << c.what;
    EXPECT_EQ(sink[0], 0x55) << c.what;
  }
}

// The same fields written in either byte order read alike.
TEST(FrameCursor, OtherByteOrderReadsAlikeWithTheSwapFlag) {
  auto little = bytes({0, 0, 0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 'A', 0, 0x3A, 0x04, 0, 0});
  auto big = bytes({0, 0, 0x12, 0x34, 0x56, 0x78, 0xFF, 0xFE, 0, 'A', 0x04, 0x3A, 0, 0});
  for (auto [frame, swap] : {std::pair{&little, false}, std::pair{&big, true}}) {
    FrameCursor in = cursor(*frame, swap);
    in.pos = 2;
    EXPECT_EQ(in.peek_u32(), 0x12345678);
    EXPECT_EQ(in.get_u32(), 0x12345678u);
    EXPECT_EQ(in.get_u16(), -2);
    char16_t text[8];
    EXPECT_EQ(in.get_text16(text, 8), 3);
    EXPECT_EQ(std::u16string(text), u"A\u043A");
  }
}

TEST(FrameCursor, TextEndingTheFrameWithTwoZerosConsumesIt) {
  const struct {
    std::vector<uint8_t> frame;
    long pos_after;
  } cases[] = {
      {bytes({0, 0, 'h', 0, 'i', 0, 0, 0, 0, 0}), 10},  // 0,0 left: consumed
      {bytes({0, 0, 'h', 0, 'i', 0, 0, 0, 0, 7}), 8},   // 0,7: a field still to come
      {bytes({0, 0, 'h', 0, 'i', 0, 0, 0}), 8},
      {bytes({0, 0, 'h', 0, 'i', 0}), 6},               // no terminator: the frame's end
  };
  for (const auto& c : cases) {
    auto frame = c.frame;
    FrameCursor in = cursor(frame);
    in.pos = 2;
    char16_t text[8];
    EXPECT_EQ(in.get_text16(text, 8), 3);
    EXPECT_EQ(std::u16string(text), u"hi");
    EXPECT_EQ(in.pos, c.pos_after);
  }
}

TEST(FrameCursor, TextsAreCutToTheCallersBufferButConsumedWhole) {
  auto frame = bytes({0, 0, 'a', 0, 'b', 0, 'c', 0, 0, 0, 'x', 'y', 'z', 0, 9});
  FrameCursor in = cursor(frame);
  in.pos = 2;
  char16_t wide[3];
  EXPECT_EQ(in.get_text16(wide, 3), 3);
  EXPECT_EQ(std::u16string(wide), u"ab");
  char narrow[2];
  EXPECT_EQ(in.get_text8(narrow, 2), 1);
  EXPECT_STREQ(narrow, "x");
  EXPECT_EQ(in.get_u8(), 9);
}

TEST(FrameBuilder, GrowsByTheFieldAndKeepsTheBody) {
  FrameBuilder out(20);
  out.put_u32(0x01020304);
  out.put_bytes("12345678", 8);  // 12 held + 8 = 20 fits exactly
  EXPECT_EQ(out.capacity(), 20);
  out.put_u16(0xABCD);
  EXPECT_EQ(out.capacity(), 12 + 2 + 1008);
  EXPECT_EQ(out.body_size(), 14);
  EXPECT_EQ(std::memcmp(out.body() + 4, "12345678", 8), 0);
  EXPECT_EQ(load_u16(out.body() + 12, false), 0xABCD);
}

// A member inflating to one byte more than the room is refused, not cut.
TEST(BodyCompression, MemberMustFitWhole) {
  std::vector<uint8_t> zeros(1000, 0), packed(1001), plain(1001);
  const long n = compress_body(zeros.data(), 1000, packed.data(), 1000);
  ASSERT_GT(n, 0);
  EXPECT_EQ(decompress_body(packed.data(), n, plain.data(), 1000), 1000);
  EXPECT_EQ(decompress_body(packed.data(), n, plain.data(), 999), -1);
  EXPECT_EQ(decompress_body(packed.data(), n / 2, plain.data(), 1000), -1);
}

}  // namespace
}  // namespace qe::link
