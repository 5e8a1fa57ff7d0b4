// The station's receiver of bulk chunk records on a socket pair, with the
// object server writing its own byte order or the other one.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "link/frames/link_log.h"
#include "link/station/links_bulk.h"
#include "link/station/links_frames.h"
#include "link/station/links_station.h"

namespace qe::link {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes what the object server sends, in its byte order.
struct Writer {
  bool other_order = false;
  Bytes w32(uint32_t v) const {
    if (other_order) v = __builtin_bswap32(v);
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  }
  Bytes units(const std::u16string& t, bool terminated = true) const {
    Bytes b;
    for (char16_t c : t) {
      const uint16_t v = other_order ? uint16_t((c >> 8) | (c << 8)) : uint16_t(c);
      b.push_back(uint8_t(v));
      b.push_back(uint8_t(v >> 8));
    }
    if (terminated) b.insert(b.end(), {0, 0});
    return b;
  }
  // A 12-byte element: kind, then the words at 4 and 8.
  Bytes element(uint8_t kind, uint32_t w4, uint32_t w8) const {
    Bytes b{kind, 0, 0, 0};
    for (const Bytes& w : {w32(w4), w32(w8)}) b.insert(b.end(), w.begin(), w.end());
    return b;
  }
  Bytes record(int32_t command, uint32_t count, uint32_t more, const Bytes& data) const {
    Bytes body = w32(0);
    for (const Bytes& p : {w32(uint32_t(command)), w32(count), w32(more), data}) body.insert(body.end(), p.begin(), p.end());
    char head[16];
    std::snprintf(head, sizeof head, "%06zu", body.size() + 2);
    Bytes f(head, head + 6);
    f.insert(f.end(), {0, 0});
    f.insert(f.end(), body.begin(), body.end());
    return f;
  }
};

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}
Bytes text8(const std::string& t) {
  Bytes b(t.begin(), t.end());
  b.push_back(0);
  return b;
}

class Bulk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv_), 0);
    link_keep_running(true);
  }
  void TearDown() override {
    ::close(sv_[0]);
    ::close(sv_[1]);
  }
  void start(bool other_order) {
    links_setup(sv_[0], sv_[0], nullptr);
    links().swap = other_order;
    links_station().session_started = true;
  }
  void send(const Bytes& b) { ASSERT_EQ(::send(sv_[1], b.data(), b.size(), 0), ssize_t(b.size())); }
  // The raw bytes the station wrote back.
  Bytes written() {
    int n = 0;
    ::ioctl(sv_[1], FIONREAD, &n);
    Bytes b(static_cast<size_t>(n));
    if (n > 0) ::recv(sv_[1], b.data(), b.size(), 0);
    return b;
  }
  int sv_[2] = {-1, -1};
};

TEST_F(Bulk, KindsInBothByteOrders) {
  for (const bool other : {false, true}) {
    SCOPED_TRACE(other ? "other order" : "own order");
    const Writer w{other};
    {
      start(other);
      send(w.record(47, 3, 1, w.units(u"a\rb", false)));
      send(w.record(47, 1, 0, w.units(u"c", false)));
      BulkTarget t{BulkKind::kText16, 100};
      EXPECT_EQ(links_receive_bulk(t), 1 + 8);
      EXPECT_EQ(t.text, u"a\nbc");
      EXPECT_EQ(written(), Bytes{0}) << "one acknowledgement, after the last record only";
    }
    {
      start(other);
      const Bytes data = cat({w.element(6, 1, 7), w.units(u"hi"), w.element(0x40 | 10, 1, 2), text8("xy"),
                              w.element(29, 1, 3), w.units(u"z"), w.element(37, 1, 4), text8("q"),
                              w.element(25, 99, uint32_t(-300)), w.element(3, 5, 6), w.element(6, 0, 8)});
      send(w.record(9, 7, 0, data));
      BulkTarget t{BulkKind::kElements, 100};
      links_receive_bulk(t);
      ASSERT_EQ(t.element_texts.size(), 7u);
      EXPECT_EQ(t.element_texts, (std::vector<std::u16string>{u"hi", u"xy", u"z", u"q", u"", u"", u""}));
      const uint8_t* e = t.bytes.data();
      auto word = [&](int k, int at) {
        uint32_t v;
        std::memcpy(&v, e + 12 * k + at, 4);
        return v;
      };
      EXPECT_EQ(e[0], 29) << "a kind 6 element with a text becomes 29";
      EXPECT_EQ(e[12], 0x40 | 10) << "kind 10 keeps its byte";
      EXPECT_EQ(word(0, 8), 7u);
      EXPECT_EQ(word(1, 8), 2u);
      EXPECT_EQ(word(4, 4), 0u) << "kind 25's word at 4 cleared";
      EXPECT_EQ(int32_t(word(4, 8)), -300);
      EXPECT_EQ(t.total, 300);
      EXPECT_EQ(word(5, 4), 5u);
      EXPECT_EQ(word(5, 8), 6u);
      EXPECT_EQ(e[72], 6) << "kind 6 without a text stays 6";
      EXPECT_EQ(written(), Bytes{0});
    }
    {
      start(other);
      const Bytes data = cat({w.w32(13), w.w32(3), Bytes{'a', 'b', 'c'}, w.w32(2), Bytes{'d', 'e'}});
      send(w.record(43, uint32_t(data.size() - 4), 1, Bytes(data.begin(), data.begin() + 9)));
      send(w.record(43, 8, 0, Bytes(data.begin() + 9, data.end())));
      BulkTarget t{BulkKind::kLengthTexts, 1000};
      links_receive_bulk(t);
      EXPECT_EQ(t.length_texts, (std::vector<Bytes>{{'a', 'b', 'c'}, {'d', 'e'}}));
      EXPECT_EQ(written(), Bytes{0});
    }
  }
}

// A reply to a station program arriving first is set aside and comes back.
TEST_F(Bulk, ReplyRecordIsSetAsideAndRestored) {
  start(false);
  const Writer w;
  Bytes reply = w.record(241, 0, 0, {});  // 241, then fields 0, 0
  send(reply);
  send(w.record(128, 4, 0, Bytes{1, 2, 3, 4}));
  BulkTarget t{BulkKind::kRaw, 100};
  EXPECT_EQ(links_receive_bulk(t), 4 + 4);
  EXPECT_EQ(t.bytes, (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(links().in.left(), 8) << "the reply's fields are current again";
}

TEST_F(Bulk, NoAcknowledgementWhenSwitchedOff) {
  start(false);
  const Writer w;
  send(w.record(128, 2, 0, Bytes{9, 9}));
  BulkTarget t{BulkKind::kBitmap, 100};
  t.acknowledge = false;
  links_receive_bulk(t);
  EXPECT_TRUE(written().empty());
}

// Counts past the frame or the target and texts without their end are cut.
TEST_F(Bulk, ClaimsBeyondWhatArrivedAreCut) {
  start(false);
  const Writer w;
  struct Case {
    const char* what;
    BulkTarget target;
    Bytes data;
    uint32_t count;
    size_t stored;
  } cases[] = {
      {"units past the frame", {BulkKind::kText16, 100}, w.units(u"ab", false), 1000, 2},
      {"units past the target", {BulkKind::kText16, 3}, w.units(u"abcdef", false), 6, 3},
      {"bytes past the frame", {BulkKind::kRaw, 100}, Bytes{1, 2}, 5000, 2},
      {"bytes past the target", {BulkKind::kRaw, 1}, Bytes{1, 2}, 2, 1},
      {"elements past the target", {BulkKind::kElements, 1}, cat({w.element(3, 0, 0), w.element(3, 0, 0)}), 2, 1},
      {"text without its end", {BulkKind::kElements, 10}, cat({w.element(6, 1, 0), w.units(u"abc", false)}), 1, 1},
      {"length past the data", {BulkKind::kLengthTexts, 100}, cat({w.w32(9), w.w32(50), Bytes{'x'}}), 9, 1},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(false);
    send(w.record(9, c.count, 0, c.data));
    links_receive_bulk(c.target);
    const BulkTarget& t = c.target;
    const size_t got = t.kind == BulkKind::kText16      ? t.text.size()
                       : t.kind == BulkKind::kElements  ? t.element_texts.size()
                       : t.kind == BulkKind::kLengthTexts ? t.length_texts.size()
                                                           : t.bytes.size();
    EXPECT_EQ(got, c.stored);
    written();
  }
}

TEST_F(Bulk, ListLinesBreakAtLfCrAndCrLf) {
  start(false);
  const Writer w;
  send(w.record(47, 4, 1, w.units(u"a\r\nb", false)));
  send(w.record(47, 5, 0, w.units(u"\rc\nd\r", false)));
  std::vector<std::vector<std::u16string>> calls;
  links_receive_bulk_lines([&](const std::vector<std::u16string>& lines) { calls.push_back(lines); });
  EXPECT_EQ(calls, (std::vector<std::vector<std::u16string>>{{u"a"}, {u"b", u"c", u"d"}}));
  EXPECT_EQ(written(), Bytes{0});
}

TEST(BulkSwaps, ObjectFieldsFollowTheType) {
  uint8_t o[80];
  for (int i = 0; i < 80; ++i) o[i] = uint8_t(i);
  o[0] = 0, o[1] = 10;  // type 10 in the other order
  uint8_t s[80];
  std::memcpy(s, o, 80);
  links_swap_objects(s, 1);
  EXPECT_EQ(s[0], 10);
  EXPECT_EQ(s[4], o[7]);
  EXPECT_EQ(s[56], o[59]) << "types 10, 20 and 33 have a 32-bit field at 56";
  EXPECT_EQ(s[60], o[61]);
  EXPECT_EQ(s[48], o[48]) << "and none at 48";
  o[1] = 2;
  std::memcpy(s, o, 80);
  links_swap_objects(s, 1);
  EXPECT_EQ(s[48], o[51]);
  EXPECT_EQ(s[56], o[57]);
  EXPECT_EQ(s[64], o[65]);
}

}  // namespace
}  // namespace qe::link
