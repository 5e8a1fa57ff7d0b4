// The forwarder against a station played on the other end of a socket pair:
// the records it writes, byte by byte, and the answers it puts back into a
// client's request area (the client's module in QeLinkC's own area).
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "library/core/modules.h"
#include "library/qe_types.h"
#include "link/frames/link_log.h"
#include "link/objectserver/linkc_answers.h"
#include "link/objectserver/linkc_connect.h"
#include "link/objectserver/linkc_forward.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_tables.h"
#include "link/objectserver/linkc_tasks.h"
#include "link/station/links_fields.h"
#include "link/station/links_frames.h"
#include "server/core/api_area_server.h"
#include "server/objects/task_registration.h"
#include "tests/support/fixtures.h"

namespace {

using namespace qe;
using namespace qe::link;
using Bytes = std::vector<uint8_t>;

// Above any pid Linux hands out: never this process, which sits in slot 0.
constexpr int32_t kClientPid = 0x7f5432;
constexpr int32_t kFailure = int32_t(0xff439eb2);

Bytes i32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
Bytes i16(uint16_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
Bytes units(const std::u16string& t, bool terminated = true) {
  Bytes b;
  for (char16_t c : t) b.push_back(uint8_t(c)), b.push_back(uint8_t(c >> 8));
  if (terminated) b.push_back(0), b.push_back(0);
  return b;
}
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
Bytes zeros(size_t n) { return Bytes(n, 0); }

class LinkcForward : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("QEDISPLAY", ("linkfw" + std::to_string(getpid())).c_str(), 1);
    std::vector<char*> argv{const_cast<char*>("QeLinkC")};
    linkc_create_api_area(int(argv.size()), argv.data());
  }
  static void TearDownTestSuite() {
    qe_shared_memory_close("qeapi");
    qe_free_shared_memory("qeapi");
  }

  void SetUp() override {
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0);
    link_keep_running(true);
    link_log_capture(true);
    linkc_setup(fd[0], nullptr);
    linkc().answer_mode = true;
    linkc_settings().flags = 0;
    linkc_forward_state() = ForwardState();
    register_task("client", kClientPid, -1);
    slot = 1;
    ASSERT_EQ(server_area().entry(slot)->pid, kClientPid);
    server_area().entry(slot)->wake_window = 6;
    rs_map_clear();
    rs_map_record* r = rs_map_find(-1);
    std::strcpy(r->name, "panel");
    r->local = 3, r->station = 7, r->owner = slot;
    std::memset(area(), 0, size_t(server_area().data_size()));
    next = 1000;
  }
  void TearDown() override {
    linkc_free_task(slot);
    rs_map_clear();
    link_log_capture(false);
    ::close(fd[0]), ::close(fd[1]);
  }


 public:
  char* area() const { return server_area().arguments(slot); }
  // Client memory for a text or block: its pseudo address, as the client passes it.
  intptr_t place(const Bytes& b) {
    char* p = area() + next;
    std::memcpy(p, b.data(), b.size());
    if (!b.empty() && b.back() == 0 && b.size() == 3) text_seen = server_area().pseudo(p);
    next += long(b.size() + 3) / 4 * 4 + 4;
    return server_area().pseudo(p);
  }
  intptr_t text(const std::u16string& t) { return place(units(t)); }
  intptr_t text_seen = 0;  // the last 8-bit text placed
  intptr_t room(size_t n) { return place(Bytes(n, 0xee)); }
  Bytes at(intptr_t pseudo, size_t n) const {
    const char* p = server_area().base() + (pseudo - QE_PSEUDO_BASE);
    return Bytes(p, p + n);
  }
  int32_t word(intptr_t pseudo) const {
    int32_t v;
    std::memcpy(&v, server_area().base() + (pseudo - QE_PSEUDO_BASE), 4);
    return v;
  }

  // The next frame QeLinkC sent, its body after the task word.
  Bytes sent() {
    char digits[7] = {};
    EXPECT_EQ(::read(fd[1], digits, 6), 6);
    const long n = std::atol(digits);
    Bytes body(static_cast<size_t>(n));
    size_t got = 0;
    while (got < body.size()) {
      const ssize_t k = ::read(fd[1], body.data() + got, body.size() - got);
      if (k <= 0) break;
      got += size_t(k);
    }
    EXPECT_EQ(got, body.size());
    EXPECT_EQ(body[1], 0) << "uncompressed";
    EXPECT_EQ(Bytes(body.begin() + 2, body.begin() + 6), i32(kClientPid));
    return Bytes(body.begin() + 6, body.end());
  }
  bool nothing_sent() {
    linkc().task_word = kClientPid;
    linkc_put_u32(0xdead);
    linkc_send_frame();
    const Bytes b = sent();
    return b == i32(0xdead);
  }
  // A frame of the station: command, then the fields.
  void station(uint32_t command, const Bytes& fields, uint32_t task = kClientPid) {
    const Bytes body = cat({{0, 0}, i32(task), i32(command), fields});
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06ld", long(body.size()));
    ASSERT_EQ(::write(fd[1], digits, 6), 6);
    ASSERT_EQ(::write(fd[1], body.data(), body.size()), ssize_t(body.size()));
  }
  int32_t forward(int32_t command, std::vector<intptr_t> slots) {
    return linkc_forward_request(command, slot, int32_t(slots.size()), slots.data());
  }
  int32_t result_word() const { return server_area().module(slot)->header.count; }

 protected:
  int fd[2] = {-1, -1};
  int32_t slot = -1;
  long next = 1000;
};

struct EncodeCase {
  const char* what;
  int32_t command;
  std::function<std::vector<intptr_t>(LinkcForward&)> slots;
  std::function<Bytes(LinkcForward&)> expected;  // after the command number
};

TEST_F(LinkcForward, RecordsHoldTheRowsFields) {
  const std::vector<EncodeCase> cases = {
      {"52 with an empty text sends the single unit 0", 52,
       [](LinkcForward& t) { return std::vector<intptr_t>{4, 9, t.text(u""), 1}; },
       [](LinkcForward&) { return cat({i16(4), i16(9), i16(0), i32(1)}); }},
      {"52 with a text", 52, [](LinkcForward& t) { return std::vector<intptr_t>{4, 9, t.text(u"ab"), 0}; },
       [](LinkcForward&) { return cat({i16(4), i16(9), units(u"ab"), i32(0)}); }},
      {"a text slot holding a small number sends that int32", 52,
       [](LinkcForward&) { return std::vector<intptr_t>{4, 9, 17, 0}; },
       [](LinkcForward&) { return cat({i16(4), i16(9), i32(17), i32(0)}); }},
      {"191 with an empty caption sends the int32 0", 191,
       [](LinkcForward& t) { return std::vector<intptr_t>{2, 3, t.text(u"")}; },
       [](LinkcForward&) { return cat({i16(2), i16(3), i32(0)}); }},
      {"13 carries the station's resource in s2's top byte", 13,
       [](LinkcForward&) { return std::vector<intptr_t>{1, 99, 0x03000005, 0x112}; },
       [](LinkcForward&) { return cat({i32(1), i32(0x07000005), i32(0x112)}); }},
      {"13 without all bits 0x112 leaves s2", 13,
       [](LinkcForward&) { return std::vector<intptr_t>{1, 99, 0x03000005, 0x110}; },
       [](LinkcForward&) { return cat({i32(1), i32(0x03000005), i32(0x110)}); }},
      {"17 with a null s1 sends 512 zero bytes", 17, [](LinkcForward&) { return std::vector<intptr_t>{8, 0}; },
       [](LinkcForward&) { return cat({i32(8), zeros(512)}); }},
      {"8 maps a negative resource identifier's top byte", 8,
       [](LinkcForward&) { return std::vector<intptr_t>{1, 2, 3, int32_t(0x83000010), 0}; },
       [](LinkcForward&) { return cat({i32(1), i32(2), i32(3), i32(0x87000010), i32(0)}); }},
      {"rsc fields: -5 stays, 3 maps", 124, [](LinkcForward&) { return std::vector<intptr_t>{1, -5, 3, 4}; },
       [](LinkcForward&) { return cat({i32(1), i32(uint32_t(-5)), i32(7), i32(4)}); }},
      {"rsc fields: -1 and 255 give -1", 124, [](LinkcForward&) { return std::vector<intptr_t>{1, -1, 255, 4}; },
       [](LinkcForward&) { return cat({i32(1), i32(uint32_t(-1)), i32(uint32_t(-1)), i32(4)}); }},
      {"a command without a row sends every slot", 6, [](LinkcForward&) { return std::vector<intptr_t>{5, -2, 7}; },
       [](LinkcForward&) { return cat({i32(5), i32(uint32_t(-2)), i32(7)}); }},
      {"116 sends its pixel records", 116,
       [](LinkcForward& t) { return std::vector<intptr_t>{1, 2, t.place(Bytes(24, 0x5a)), 2, 1}; },
       [](LinkcForward&) { return cat({i32(1), i32(2), i32(2), i32(1), Bytes(24, 0x5a)}); }},
      {"116 with a null s2 counts 0", 116, [](LinkcForward&) { return std::vector<intptr_t>{1, 2, 0, 2, 1}; },
       [](LinkcForward&) { return cat({i32(1), i32(2), i32(0), i32(1)}); }},
      {"125 adds 0x4000 for the top nibble 4", 125,
       [](LinkcForward&) { return std::vector<intptr_t>{3, 0x40000002, 0, 0}; },
       [](LinkcForward&) { return cat({i16(0x4003), i16(2)}); }},
      {"42 sends 4 x s3 bytes of tabs", 42,
       [](LinkcForward& t) { return std::vector<intptr_t>{1, 2, 3, 2, t.place(cat({i32(10), i32(20)}))}; },
       [](LinkcForward&) { return cat({i16(1), i16(2), i16(3), i16(2), i32(10), i32(20)}); }},
      {"36 sends its name as 8-bit text", 36,
       [](LinkcForward& t) { return std::vector<intptr_t>{1, 2, t.place({'b', 'm', 0})}; },
       [](LinkcForward&) { return cat({i16(1), i16(2), {'b', 'm', 0}}); }},
      {"82 sends a kind-10 record's 8-bit text", 82,
       [](LinkcForward& t) {
         const intptr_t text = t.place({'o', 'k', 0});
         const Bytes records = cat({{10, 0, 0, 0}, i32(uint32_t(text)), i32(5), {6, 0, 0, 0}, i32(0), i32(6)});
         return std::vector<intptr_t>{0, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0, t.place(records), 2};
       },
       [](LinkcForward& t) {
         return cat({i32(2), i32(1), i32(2), i32(3), i32(4), {10, 0, 0, 0}, i32(uint32_t(t.text_seen)), i32(5),
                     {'o', 'k', 0}, {6, 0, 0, 0}, i32(0), i32(6)});
       }},
      {"82 without records sends all eight corners", 82,
       [](LinkcForward&) { return std::vector<intptr_t>{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0}; },
       [](LinkcForward&) {
         return cat({i32(0), i32(1), i32(2), i32(3), i32(4), i32(5), i32(6), i32(7), i32(8)});
       }},
      {"166 adds s5 and s6 for kind 15", 166,
       [](LinkcForward& t) { return std::vector<intptr_t>{1, 15, 0, 3, t.place({'n', 0}), 8, 9}; },
       [](LinkcForward&) { return cat({i32(1), i32(15), i32(3), {'n', 0}, i32(8), i32(9)}); }},
      {"60 adds the high half of s1", 60, [](LinkcForward&) { return std::vector<intptr_t>{1, 0x50002, 0}; },
       [](LinkcForward&) { return cat({i16(1), i16(2), i16(5)}); }},
      {"138 sends each entry's texts and words", 138,
       [](LinkcForward& t) {
         const intptr_t label = t.text(u"Go");
         const Bytes entry = cat({i32(uint32_t(label)), i32(0), i32(0), i32(33), i32(44), i32(0), i32(0)});
         return std::vector<intptr_t>{t.place(entry), 1, 2, 3, 4};
       },
       [](LinkcForward&) { return cat({i32(1), i32(2), i32(3), i32(4), units(u"Go"), i16(0), i32(33), i32(44)}); }},
      {"117 maps both resources and adds the local copy's name count", 117,
       [](LinkcForward&) { return std::vector<intptr_t>{3, 1, -1, 255, 0, 1}; },
       [](LinkcForward&) { return cat({i32(7), i32(1), i32(uint32_t(-1)), i32(uint32_t(-1)), i32(0), i32(1), i16(0)}); }},
      {"77 kind 2 sends the station's resource", 77, [](LinkcForward&) { return std::vector<intptr_t>{2, 3, 4, 5}; },
       [](LinkcForward&) { return cat({i32(2), i32(7), i32(4), i32(5)}); }},
  };
  linkc().answer_mode = false;  // every record leaves at once
  for (const EncodeCase& c : cases) {
    SCOPED_TRACE(c.what);
    next = 1000;
    const std::vector<intptr_t> s = c.slots(*this);
    EXPECT_EQ(forward(c.command, s), 0);
    EXPECT_EQ(sent(), cat({i32(uint32_t(c.command)), c.expected(*this)}));
  }
}

// What the station reads of one field: a text, or the number that stood for none.
struct StationField {
  int slot;
  bool text;
  std::u16string w;  // 16-bit texts
  std::string a;     // 8-bit texts
  int32_t value;
};
StationField text16(int slot, const std::u16string& w) { return {slot, true, w, {}, 0}; }
StationField text8(int slot, const std::string& a) { return {slot, true, {}, a, 0}; }
StationField none(int slot) { return {slot, false, {}, {}, 0}; }
StationField number(int slot, int32_t v) { return {slot, false, {}, {}, v}; }

struct ReadBackCase {
  const char* what;
  int32_t command;
  std::function<std::vector<intptr_t>(LinkcForward&)> slots;
  std::vector<StationField> read;
};

// An empty text is one zero unit (or byte); the station reads four zero bytes
// as "no text" and takes them. The fields after an empty text must still land
// where they were sent, whatever their first bytes.
TEST_F(LinkcForward, TheStationReadsEveryFieldAfterAnEmptyText) {
  const std::vector<ReadBackCase> cases = {
      {"52, empty text, line 0", 52, [](LinkcForward& t) { return std::vector<intptr_t>{4, 9, t.text(u""), 0}; },
       {number(0, 4), number(1, 9), none(2), number(3, 0)}},
      {"52, empty text, a line whose low half is 0", 52,
       [](LinkcForward& t) { return std::vector<intptr_t>{4, 9, t.text(u""), 0x30000}; },
       {none(2), number(3, 0x30000)}},
      {"52, empty text, line 1 keeps the single unit", 52,
       [](LinkcForward& t) { return std::vector<intptr_t>{4, 9, t.text(u""), 1}; }, {text16(2, u""), number(3, 1)}},
      {"52, empty text, line -1", 52, [](LinkcForward& t) { return std::vector<intptr_t>{4, 9, t.text(u""), -1}; },
       {text16(2, u""), number(3, -1)}},
      {"52, a text, line 0", 52, [](LinkcForward& t) { return std::vector<intptr_t>{4, 9, t.text(u"ab"), 0}; },
       {text16(2, u"ab"), number(3, 0)}},
      {"61, three empty texts in a row", 61,
       [](LinkcForward& t) { return std::vector<intptr_t>{1, 2, t.text(u""), t.text(u""), t.text(u"")}; },
       {number(0, 1), number(1, 2), none(2), none(3), text16(4, u"")}},
      {"61, empty between texts", 61,
       [](LinkcForward& t) { return std::vector<intptr_t>{1, 2, t.text(u"x"), t.text(u""), t.text(u"yz")}; },
       {text16(2, u"x"), text16(3, u""), text16(4, u"yz")}},
      {"201, two empty paths and mode 0", 201,
       [](LinkcForward& t) { return std::vector<intptr_t>{0, t.text(u""), t.text(u""), 0}; },
       {none(1), none(2), number(3, 0)}},
      {"201, an empty path before a number slot of 0", 201,
       [](LinkcForward& t) { return std::vector<intptr_t>{0, t.text(u"a"), t.text(u""), 0}; },
       {text16(1, u"a"), none(2), number(3, 0)}},
      {"166 kind 15, empty 8-bit text, s5 0", 166,
       [](LinkcForward& t) { return std::vector<intptr_t>{1, 15, 0, 3, t.place({0}), 0, 9}; },
       {number(0, 1), number(1, 15), number(3, 3), none(4)}},
      {"166 kind 15, empty 8-bit text, s5 with its low three bytes 0", 166,
       [](LinkcForward& t) { return std::vector<intptr_t>{1, 15, 0, 3, t.place({0}), 0x05000000, 9}; },
       {none(4)}},
      {"166 kind 15, empty 8-bit text, s5 5", 166,
       [](LinkcForward& t) { return std::vector<intptr_t>{1, 15, 0, 3, t.place({0}), 5, 9}; }, {text8(4, "")}},
      {"36, an empty 8-bit text ends the record", 36,
       [](LinkcForward& t) { return std::vector<intptr_t>{1, 2, t.place({0})}; }, {number(1, 2), text8(2, "")}},
      {"155, an empty text ends the record", 155,
       [](LinkcForward& t) { return std::vector<intptr_t>{1, 2, t.text(u"")}; }, {text16(2, u"")}},
  };
  linkc().answer_mode = false;
  for (const ReadBackCase& c : cases) {
    SCOPED_TRACE(c.what);
    next = 1000;
    const std::vector<intptr_t> s = c.slots(*this);
    EXPECT_EQ(forward(c.command, s), 0);
    Bytes record = sent();
    // The trailing fields of 166 kind 15 come after the row's, as the station's executor reads them.
    const bool inserted = c.command == 166;
    links().swap = false;
    links().in = FrameCursor{record.data(), long(record.size()), 4, false};
    LinksFields f;
    links_read_fields(command_layout(c.command), 0, f);
    if (inserted) {
      EXPECT_EQ(int32_t(links_get_u32()), int32_t(s[5]));
      EXPECT_EQ(int32_t(links_get_u32()), 9);
    }
    EXPECT_EQ(links().in.left(), 0) << "the record is read to its end";
    for (const StationField& r : c.read) {
      SCOPED_TRACE(r.slot);
      EXPECT_EQ(f.text[r.slot], r.text);
      if (r.text) {
        EXPECT_EQ(f.w[r.slot], r.w);
        EXPECT_EQ(f.a[r.slot], r.a);
      } else {
        EXPECT_EQ(f.s[r.slot], r.value);
      }
    }
  }
}

TEST_F(LinkcForward, ADialogTextLeavesAsChunkFrames) {
  linkc().answer_mode = false;
  const std::u16string long_text = u"\x04" u"3" u"1abcde" + std::u16string(1400, u'w');
  forward(99, {3, 1, text(long_text)});
  EXPECT_EQ(sent(), cat({i32(99), i32(7), i32(1), i32(1408)}));
  const Bytes b = sent();
  ASSERT_GE(b.size(), 8u);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 8), cat({i32(216), i32(0)}));
  std::u16string on_link = long_text;
  on_link[1] = u'7';
  EXPECT_EQ(Bytes(b.begin() + 8, b.end()), units(on_link, false));
}

TEST_F(LinkcForward, MessagesAndMouseInfoComeBackBoundedAndMapped) {
  const intptr_t buffer = place(Bytes(8, 0)), sender = room(4);
  station(224, cat({i32(6), i32(0x80000003), Bytes{1, 2, 3, 4, 5, 6}}));
  EXPECT_EQ(forward(224, {1, buffer, 0, 4, sender}), 6);
  EXPECT_EQ(at(buffer, 8), (Bytes{1, 2, 3, 4, 0, 0, 0, 0}));
  EXPECT_EQ(word(sender), int32_t(0x80000003));
  sent();
  const intptr_t v[5] = {room(4), room(4), room(4), room(4), room(4)};
  station(81, cat({i32(0), i32(1), i32(2), i32(0x00120007), i32(4), i32(5)}));
  forward(81, {4096, 0, v[0], v[1], v[2], v[3], v[4]});
  EXPECT_EQ(word(v[2]), 0x00120003) << "station resource 7 is 3 here";
  EXPECT_EQ(word(v[4]), 5);
}

TEST_F(LinkcForward, EightyEightFollowsTheStationsVersion) {
  linkc().answer_mode = false;
  linkc_forward_state().station_version = 7301;
  forward(88, {0x12345, 0, 0, 0, 0});
  EXPECT_EQ(sent(), cat({i32(88), i16(0x2345)}));
  linkc_forward_state().station_version = 7302;
  forward(88, {0x12345, 0, 0, 0, 0});
  EXPECT_EQ(sent(), cat({i32(88), i32(0x12345)}));
}

TEST_F(LinkcForward, AnAddressOutsideTheClientsModuleFailsTheRequest) {
  // The server's own module is no client memory; neither is a text that runs off the module.
  const intptr_t foreign = server_area().pseudo(server_area().arguments(0));
  char* end = reinterpret_cast<char*>(server_area().module(slot)) + server_area().module_size() - 2;
  end[0] = 'a', end[1] = 0;  // one unit, no terminator inside the module
  const intptr_t unended = server_area().pseudo(end);
  for (intptr_t address : {foreign, unended}) {
    EXPECT_EQ(forward(52, {1, 2, address, 0}), kFailure);
    EXPECT_EQ(linkc().write_pos, 0) << "nothing of the record stays";
  }
  EXPECT_TRUE(nothing_sent());
}

TEST_F(LinkcForward, QueuedRecordsTravelWithTheNextAnsweredCommand) {
  EXPECT_EQ(forward(51, {1, 2, 3, 4}), 0);
  EXPECT_EQ(forward(52, {1, 2, text(u"x"), 0}), 0);
  EXPECT_EQ(linkc_forward_state().queued, 2);
  const intptr_t x = room(4), y = room(4), w = room(4), h = room(4);
  station(49, cat({i32(0), i32(10), i32(20), i32(300), i32(400)}));
  EXPECT_EQ(forward(49, {1, 2, x, y, w, h}), 0);
  EXPECT_EQ(sent(), cat({i32(51), i16(1), i16(2), i16(3), i16(4), i32(52), i16(1), i16(2), units(u"x"), i32(0),
                         i32(49), i16(1), i16(2)}));
  EXPECT_EQ(linkc_forward_state().queued, 0);
  EXPECT_EQ(word(x), 10);
  EXPECT_EQ(word(y), 20);
  EXPECT_EQ(word(w), 300);
  EXPECT_EQ(word(h), 400);
}

TEST_F(LinkcForward, TheWaitPassesOverOtherFramesAndEndsOnItsOwnOrAKill) {
  const intptr_t x = room(4), y = room(4), w = room(4), h = room(4);
  // A 174 frame (its one word) comes first; it does not end the wait for 49.
  station(174, i32(0));
  station(49, cat({i32(5), i32(1), i32(2), i32(3), i32(4)}));
  EXPECT_EQ(forward(49, {1, 2, x, y, w, h}), 5);
  EXPECT_EQ(result_word(), 5);
  EXPECT_EQ(word(h), 4);
  sent();
  // Command 0 ends it with its word; no answer fields are read.
  std::memset(area(), 0, 2000);
  station(0, i32(77));
  EXPECT_EQ(forward(49, {1, 2, x, y, w, h}), 77);
  EXPECT_EQ(word(x), 0);
}

TEST_F(LinkcForward, AnswerResultsFollowTheCommand) {
  // 105 carries only the low 16 bits of a count.
  station(105, i32(0x12345));
  EXPECT_EQ(forward(105, {99, 0, 0, 0, 0}), 0x2345);
  sent();
  station(105, i32(uint32_t(-1)));
  EXPECT_EQ(forward(105, {99, 0, 0, 0, 0}), -1);
  sent();
  // A refusal is no count: its low half would read as 40626 lines.
  station(105, i32(uint32_t(kFailure)));
  EXPECT_EQ(forward(105, {99, 0, 0, 0, 0}), kFailure);
  sent();
  // 173 (QeLinkC's own announcement of the client) waits only under flag
  // 0x80 and gives the station's task number, not a result.
  linkc_settings().flags = 0x80;
  station(173, i32(12));
  static const char own_name[] = "p";
  const intptr_t name = reinterpret_cast<intptr_t>(own_name);
  server_area().module(slot)->header.count = -3;
  EXPECT_EQ(forward(173, {name, 123, 0}), 12);
  EXPECT_EQ(result_word(), -3);
  EXPECT_EQ(sent(), cat({i32(173), {'p', 0}, i32(123), i32(0)}));
  // A server error at the station passes unchanged.
  station(62, i32(uint32_t(kFailure)));
  EXPECT_EQ(forward(62, {room(4), room(4)}), kFailure);
  sent();
}

TEST_F(LinkcForward, MemoryListsLandAtArea20ByKind) {
  const struct {
    const char* what;
    int32_t kind, list, count;
    Bytes data, expected;
  } cases[] = {
      {"kind 1: 32-bit values", 1, 0, 2, cat({i32(5), i32(6)}), cat({i32(5), i32(6)})},
      {"kind 0, list -976: an 8-bit text gets its zero", 0, -976, 3, {'a', 'b', 'c'}, {'a', 'b', 'c', 0}},
      {"kind 0, other lists: UTF-16", 0, -5, 2, units(u"xy", false), units(u"xy")},
      {"kind 9: result bytes", 9, 0, 3, {7, 8, 9}, {7, 8, 9}},
      {"a count the frame does not hold copies what came", 1, 0, 4, i32(3), i32(3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(area() + 20, 0x55, 64);
    station(105, cat({i32(uint32_t(c.count)), c.data}));
    EXPECT_EQ(forward(105, {c.kind, c.list, 0, 0, 0}), c.count);
    EXPECT_EQ(Bytes(area() + 20, area() + 20 + c.expected.size()), c.expected);
    sent();
  }
}

TEST_F(LinkcForward, AnIconFileIsReadHereAndSentAsKindOne) {
  qe::test::TempDir dir;
  const Bytes icon_start = {'I', 'C', 'O', 'N', 1, 2, 3};
  std::FILE* f = std::fopen(dir.file("panel.ico").c_str(), "wb");
  std::fwrite(icon_start.data(), 1, icon_start.size(), f);
  std::fclose(f);
  const std::string path = dir.file("panel.ico");
  const intptr_t path_at = place(Bytes(path.begin(), path.end() + 1));
  station(20, i32(42));
  EXPECT_EQ(forward(20, {0, 0x10, 1, 2, 3, path_at, 0, 0, 0, 0, 0}), 42);
  Bytes icon = icon_start;
  icon.resize(766, 0);
  EXPECT_EQ(sent(), cat({i32(20), i16(0x11), i16(1), i16(2), i16(3), i32(0), i32(0), i32(0), icon}));
}

TEST_F(LinkcForward, ASmallBitmapComesIntoTheClientsBuffer) {
  const intptr_t buffer = place(Bytes(8, 0));
  station(27, cat({i32(5), i32(216), i32(0), Bytes{9, 8, 7, 6, 5}}));
  EXPECT_EQ(forward(27, {1, 2, 3, buffer}), 5);
  EXPECT_EQ(at(buffer, 8), (Bytes{9, 8, 7, 6, 5, 0, 0, 0}));
  EXPECT_EQ(sent(), cat({i32(27), i32(1), i32(2), i32(3), i32(uint32_t(buffer))}));
}

TEST_F(LinkcForward, PixelsWaitOnlyWhenAskedBack) {
  const intptr_t pixels = place(Bytes(24, 1));
  EXPECT_EQ(forward(116, {1, 2, pixels, 2, 5}), 0);
  EXPECT_EQ(linkc_forward_state().queued, 1);
  Bytes back(24);
  for (size_t i = 0; i < back.size(); ++i) back[i] = uint8_t(i);
  station(116, cat({i32(2), back}));
  EXPECT_EQ(forward(116, {1, 2, pixels, 2, 0}), 2);
  EXPECT_EQ(at(pixels, 24), back);
}

TEST_F(LinkcForward, ResourceReferencesTravelMapped) {
  const std::u16string out = u"\x04" u"3" u"1abcde!";
  const std::u16string on_link = u"\x04" u"7" u"1abcde!";
  linkc().answer_mode = false;
  forward(94, {text(out)});
  EXPECT_EQ(sent(), cat({i32(94), units(on_link)}));
  // Resource -5 under flag 0x80: the task unit names the station's task.
  linkc_settings().flags = 0x80;
  forward(94, {text(u"\x04+1abcde")});
  EXPECT_EQ(sent(), cat({i32(94), units(u"\x04+6abcde")}));
  // Fewer than 7 units behind the 4: no reference.
  forward(94, {text(u"\x04" u"3abc")});
  EXPECT_EQ(sent(), cat({i32(94), units(u"\x04" u"3abc")}));
  // Texts coming back get the local number.
  linkc().answer_mode = true;
  const intptr_t caption = room(64);
  station(69, cat({i32(0), units(on_link)}));
  forward(69, {1, 2, caption});
  EXPECT_EQ(at(caption, 20), units(out));
}

TEST_F(LinkcForward, AnswersNeverWriteBeyondTheirRoom) {
  // 18 claiming 5,000 bytes: the argument area holds data_size - 20 of them.
  const long size = server_area().data_size();
  char* behind = area() + size;
  const Bytes tail(behind, behind + 16);
  station(18, cat({i32(5000), Bytes(5000, 0x33)}));
  EXPECT_EQ(forward(18, {1, 2, 0, 3, 4}), 5000);
  EXPECT_EQ(uint8_t(area()[size - 1]), 0x33);
  EXPECT_EQ(Bytes(behind, behind + 16), tail);
  sent();
  // 136 claiming more colours than asked: only s1 of them come back.
  const intptr_t colors = place(cat({i32(1), i32(2), i32(0xabcd)}));
  station(136, cat({i32(3), i32(11), i32(12), i32(13)}));
  EXPECT_EQ(forward(136, {0, 2, colors}), 3);
  EXPECT_EQ(at(colors, 12), cat({i32(11), i32(12), i32(0xabcd)}));
  sent();
  // 237 claiming more than s3: s3 bytes.
  std::memset(area() + 20, 0, 16);
  station(237, cat({i32(8), Bytes(8, 0x44)}));
  EXPECT_EQ(forward(237, {0, 5, 0, 4}), 8);
  EXPECT_EQ(Bytes(area() + 20, area() + 28), cat({Bytes(4, 0x44), Bytes(4, 0)}));
  sent();
  // A truncated answer: missing values read 0, missing texts are empty.
  const intptr_t a = place(i32(9)), b = place(i32(9)), c = room(8);
  station(147, cat({i32(1), i32(5)}));
  EXPECT_EQ(forward(147, {1, 2, a, b}), 1);
  EXPECT_EQ(word(a), 5);
  EXPECT_EQ(word(b), 0);
  EXPECT_EQ(Bytes(area() + 20, area() + 22), i16(0));
  sent();
  (void)c;
}

TEST_F(LinkcForward, EveryAnswerReaderStaysInsideItsFrameAndTheClientsMemory) {
  ::shutdown(fd[1], SHUT_WR);  // chunk frames a reader waits for never come
  const task_module* next_module = server_area().module(slot + 1);
  const char* after = reinterpret_cast<const char*>(next_module);
  const Bytes guard(after, after + 256);
  const long size = server_area().data_size();
  std::vector<intptr_t> s(14);
  for (int k = 0; k < 14; ++k) s[k] = k % 3 == 2 ? k : server_area().pseudo(area() + (size - 4) * k / 13);
  for (int32_t command = 0; command < 256; ++command) {
    for (size_t n : {0, 3, 9, 101, 6000}) {
      Bytes body(n);
      for (size_t i = 0; i < n; ++i) body[i] = uint8_t(0x41 + (i * 37 + size_t(command)) % 190);
      for (int32_t result : {-1, 0, 3, 70000}) {
        linkc().in = FrameCursor{body.data(), long(n), 0, false};
        linkc_read_answer(command, slot, s.data(), result);
        ASSERT_LE(linkc().in.pos, long(n)) << command;
      }
    }
  }
  EXPECT_EQ(Bytes(after, after + 256), guard);
  qe_free_shared_memory("qe_ltext");
  qe_free_shared_memory(("QeLink_" + std::to_string(kClientPid)).c_str());
}

TEST_F(LinkcForward, DebugLinesNameTheTaskTheCommandAndItsSlots) {
  linkc().answer_mode = false;
  linkc().debug = true;
  link_log_taken();
  forward(51, {1, 2, 3, 4});
  forward(6, {});
  linkc_forward_request(300, slot, 0, nullptr);
  linkc().debug = false;
  const std::string log = link_log_taken();
  EXPECT_NE(log.find("client(" + std::to_string(kClientPid) + "): (51) "), std::string::npos) << log;
  EXPECT_NE(log.find("(1,2,3,4)\n"), std::string::npos) << log;
  EXPECT_NE(log.find("(6) "), std::string::npos) << log;
  EXPECT_NE(log.find("QeLinkC: write_to(cmd=300)\n"), std::string::npos) << log;
}

TEST_F(LinkcForward, AGoneTaskOrAnEndingSessionSendsNothing) {
  server_area().entry(slot)->pid = -1;
  EXPECT_EQ(forward(52, {1, 2, 3, 0}), -1);
  server_area().entry(slot)->pid = kClientPid;
  linkc().ending = true;
  EXPECT_EQ(forward(52, {1, 2, 3, 0}), 0);
  linkc().ending = false;
  EXPECT_TRUE(nothing_sent());
}

}  // namespace
