// The numbers the station's requests travel as, how each is handled, and
// their records built from a caller's argument area, byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "link/frames/connect_messages.h"
#include "link/station/links_request_records.h"

namespace qe::link {
namespace {

using Bytes = std::vector<uint8_t>;

struct Area {
  Bytes bytes = Bytes(4096, 0);
  Area& w(size_t at, int32_t v) {
    std::memcpy(&bytes[at], &v, 4);
    return *this;
  }
  Area& t(size_t at, const std::u16string& s) {
    std::memcpy(&bytes[at], s.c_str(), 2 * (s.size() + 1));
    return *this;
  }
  Area& t8(size_t at, const std::string& s) {
    std::memcpy(&bytes[at], s.c_str(), s.size() + 1);
    return *this;
  }
  RequestSource source(const Bytes* bulk = nullptr) const {
    return {bytes.data(), bytes.size(), bulk ? bulk->data() : nullptr, bulk ? bulk->size() : 0, 4321};
  }
};

Bytes w(int32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
Bytes t(const std::u16string& s) {
  Bytes b;
  for (char16_t c : s) b.insert(b.end(), {uint8_t(c), uint8_t(c >> 8)});
  b.insert(b.end(), {0, 0});
  return b;
}
Bytes t8(const std::string& s) {
  Bytes b(s.begin(), s.end());
  b.push_back(0);
  return b;
}
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

TEST(RequestNumbers, MappedAndClassified) {
  struct Case {
    int32_t asked;
    bool current;
    int32_t sent;
    RequestClass kind;
  };
  const Case cases[] = {
      {170, true, 165, RequestClass::kReply},   {185, true, 188, RequestClass::kReply},
      {197, true, 198, RequestClass::kReplyIfSupported}, {201, true, 202, RequestClass::kReply},
      {203, true, 255, RequestClass::kReply},   {204, true, 253, RequestClass::kReply},
      {205, true, 254, RequestClass::kReply},   {207, true, 206, RequestClass::kReply},
      {207, false, 207, RequestClass::kReply},  {214, true, 215, RequestClass::kReplyIfSupported},
      {222, true, 247, RequestClass::kReply},   {229, true, 212, RequestClass::kReply},
      {229, false, 229, RequestClass::kReply},  {230, true, 240, RequestClass::kReply},
      {232, true, 242, RequestClass::kReply},   {237, true, 248, RequestClass::kReply},
      {239, true, 250, RequestClass::kReply},   {251, true, 252, RequestClass::kReply},
      {227, true, 227, RequestClass::kConnect}, {228, true, 228, RequestClass::kReply},
      {180, true, 180, RequestClass::kSendOnly}, {250, true, 250, RequestClass::kReply},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    const int32_t sent = links_request_number(c.asked, c.current);
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(links_request_class(sent), c.kind);
  }
}

TEST(RequestNumbers, LseekAndLastErrorNeedTheirReplyFlags) {
  EXPECT_FALSE(links_request_supported(215, 0x100));
  EXPECT_TRUE(links_request_supported(215, kReplyLseek));
  EXPECT_FALSE(links_request_supported(198, kReplyLseek));
  EXPECT_TRUE(links_request_supported(198, 0x100));
  EXPECT_TRUE(links_request_supported(248, 0));
}

TEST(RequestRecords, FieldsPerRowGroup) {
  const Bytes bulk{1, 2, 3, 4, 5, 6, 7, 8, 9};
  Area read_file;
  read_file.t(44, u"/etc/x");
  Area write_file;
  for (int i = 0; i < 9; ++i) write_file.w(12 + 4 * i, i == 0 ? 5 : 100 + i);
  write_file.t(48, u"/tmp/y");
  Area write;
  write.w(4, 7).w(12, 3);
  Area exec;
  exec.w(12, 1).t(16, u"ls").t(1600, u"-l");
  Area ident;
  ident.w(12, 9).t8(16, "user").t8(800, "pw");
  Area list;
  list.w(4, 2).w(8, 3).w(12, 4).w(16, 5).w(20, 6).t(32, u"/d").t(40 + 4 * 2, u"*.c *.h ");
  Area stat_handle, stat_path;
  stat_handle.w(4, 11).t(44, u"unused");
  stat_path.w(4, -1).t(44, u"/p");
  Area conn;
  conn.w(0, 77);

  struct Case {
    const char* name;
    int32_t sent;
    RequestSource source;
    Bytes expected;
  };
  const Case cases[] = {
      {"read file", 165, read_file.source(), t(u"/etc/x")},
      {"write file", 188, write_file.source(&bulk),
       cat({w(5), w(101), w(102), w(103), w(104), w(105), w(106), w(107), w(108), t(u"/tmp/y"), {1, 2, 3, 4, 5}})},
      {"write", 242, write.source(&bulk), cat({w(7), w(3), {1, 2, 3}})},
      {"exec", 206, exec.source(), cat({w(1), t(u"ls"), t(u"-l")})},
      {"exec, old numbering", 207, exec.source(), cat({w(1), t(u"ls"), t(u"-l")})},
      {"ident", 255, ident.source(), cat({w(9), t8("user"), t8("pw")})},
      {"file list", 212, list.source(), cat({w(2), w(3), w(4), w(5), w(6), t(u"/d"), t(u"*.c *.h ")})},
      {"file list, old numbering", 229, list.source(), cat({w(2), w(3), w(4), w(5), w(6), t(u"/d"), t(u"*.c *.h ")})},
      {"stat by handle", 254, stat_handle.source(), w(11)},
      {"stat by path", 254, stat_path.source(), cat({w(-1), t(u"/p")})},
      {"connect sends the caller", 227, conn.source(), w(4321)},
      {"shutdown", 228, conn.source(), w(77)},
      {"unknown", 180, conn.source(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(links_request_fields(c.sent, c.source), c.expected);
  }
}

// A faulty program's unterminated text or oversized count stays inside its
// own area and bulk module.
TEST(RequestRecords, CutAtTheAreaAndTheBulkModule) {
  Bytes area(52, 'a');
  std::memset(area.data(), 0, 48);
  const int32_t huge = 1 << 30;
  std::memcpy(&area[12], &huge, 4);
  const Bytes bulk{9, 9};
  const RequestSource s{area.data(), area.size(), bulk.data(), bulk.size(), 0};
  const Bytes got = links_request_fields(188, s);
  ASSERT_EQ(got.size(), 9 * 4 + 4 + 2 + 2u);
  EXPECT_EQ(Bytes(got.begin() + 36, got.end()), (Bytes{'a', 'a', 'a', 'a', 0, 0, 9, 9}));

  Bytes narrow(20, 'x');
  const RequestSource n{narrow.data(), narrow.size(), nullptr, 0, 0};
  const Bytes ident = links_request_fields(255, n);
  EXPECT_EQ(ident, cat({w(0x78787878), Bytes{'x', 'x', 'x', 'x', 0}, Bytes{0}}));
}

}  // namespace
}  // namespace qe::link
