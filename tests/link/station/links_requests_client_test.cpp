// Requests of the station's programs through a real QeLinkS: the test
// process is the station's local program (a client of a local Sarvint9 on
// the memory display) and plays QeLinkC on loopback.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/core/modules.h"
#include "library/core/signals.h"
#include "library/core/signals_internal.h"
#include "library/transport/api_area.h"
#include "link/frames/frame_format.h"
#include "link/station/links_station.h"
#include "tests/server/server_support.h"
#include "tests/support/station_session.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"

namespace qe::link {
namespace {

using namespace qe::test::station;

// The station's session with the test's program asking as the library will.
class Rig : public test::station::Session {
 public:
  explicit Rig(uint32_t reply_flags, std::vector<std::string> args = {}, bool program_first = false)
      : Session("lkr", reply_flags, with_debug(std::move(args)), program_first) {}

  request_header& header() { return api_task_module(own())->header; }
  uint8_t* args() { return reinterpret_cast<uint8_t*>(api_task_module(own())) + sizeof(task_module) + qe_sizeof_event(); }
  void put(size_t at, int32_t v) { std::memcpy(args() + at, &v, 4); }
  void put(size_t at, const Bytes& b) { std::memcpy(args() + at, b.data(), b.size()); }
  int32_t word(size_t at) {
    int32_t v;
    std::memcpy(&v, args() + at, 4);
    return v;
  }
  uint8_t* set_byte() {
    auto* m = reinterpret_cast<uint8_t*>(api_task_module(station_index()));
    return m + 108 + qe_sizeof_event() - (qe_get_max_tasks() / 8 + 1) + (own() >> 3);
  }
  bool waiting() { return *set_byte() & (1u << (own() & 7)); }
  // Asks as the library will: the block, the bit, signal 2.
  void ask(int32_t command) {
    header().command = command;
    header().count = 12345;
    *set_byte() |= uint8_t(1u << (own() & 7));
    post_signal(station(), QE_SIG_REQUEST);
  }
  bool released() {
    for (int waited = 0; waited < kSafetyMs; waited += 5) {
      if (!waiting()) return true;
      platform::sleep_ms(5);
    }
    return false;
  }

 private:
  static std::vector<std::string> with_debug(std::vector<std::string> args) {
    args.insert(args.begin(), "-debug");
    return args;
  }
};

uint8_t* request_set(int32_t station) {
  auto* m = reinterpret_cast<uint8_t*>(api_task_module(station));
  return m + 108 + qe_sizeof_event() - (qe_get_max_tasks() / 8 + 1);
}

// A second program of the station: asks Raccess once and waits for its
// release; argv: the station's task index and pid.
QE_CHILD(station_program) {
  if (argc < 2) return 2;
  const int32_t own = test::connect_as("prog2");
  if (own <= 0) return 3;
  const int32_t station = std::stoi(argv[0]);
  task_module* m = api_task_module(own);
  m->header.command = 236;
  m->header.count = 12345;
  uint8_t* bit = request_set(station) + (own >> 3);
  *bit |= uint8_t(1u << (own & 7));
  post_signal(std::stoi(argv[1]), QE_SIG_REQUEST);
  for (int waited = 0; waited < kSafetyMs && (*bit & (1u << (own & 7))); waited += 5) platform::sleep_ms(5);
  const int result = m->header.count;
  qe_deinit_appl();
  return result == 0 ? 0 : 4;
}

// A task of one of the station's remote sessions once the test names the
// station its link owner; lives until it is killed.
QE_CHILD(session_task) {
  if (test::connect_as("session") <= 0) return 3;
  for (int waited = 0; waited < 4 * kSafetyMs; waited += 10) platform::sleep_ms(10);
  return 0;
}

TEST(StationRequests, RecordsTravelAsTheObjectServerNumbersThem) {
  struct Case {
    const char* what;
    uint32_t flags;
    int32_t asked;
    Bytes expected;
    std::vector<std::pair<size_t, Bytes>> puts = {};  // over the common ones
  };
  // The file list: five values, the folder at 32 and, as w 4 = 1 asks, the
  // patterns behind it at 40 + 4 * 2.
  const std::vector<std::pair<size_t, Bytes>> list_area = {
      {4, le32(1)}, {8, le32(7)}, {16, Bytes(8, 0)}, {32, u16(u"/d")}, {48, u16(u"*.c ")}};
  const Bytes list_fields = cat({le32(1), le32(7), le32(3), le32(0), le32(0), u16(u"/d"), u16(u"*.c ")});
  const Case cases[] = {
      {"read file", kAllReplies, 170, cat({le32(165), u16(u"/f")})},
      {"exec, current numbering", kAllReplies, 207, cat({le32(206), le32(3), u16(u"/f"), u16(u"")})},
      {"exec, old numbering", 0x100, 207, cat({le32(207), le32(3), u16(u"/f"), u16(u"")})},
      {"write", kAllReplies, 232, cat({le32(242), le32(0), le32(3)})},
      {"ident", kAllReplies, 203, cat({le32(255), le32(3), Bytes{'l', 's', 0}, Bytes{'-', 'a', 0}}),
       {{16, Bytes{'l', 's', 0}}, {800, Bytes{'-', 'a', 0}}}},
      {"file list, current numbering", kAllReplies, 229, cat({le32(212), list_fields}), list_area},
      {"file list, old numbering", 0x100, 229, cat({le32(229), list_fields}), list_area},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(c.flags);
    ASSERT_TRUE(rig.ready()) << rig.output();
    rig.put(12, 3);
    rig.put(16, u16(u"/f"));
    rig.put(44, u16(u"/f"));
    for (const auto& [at, bytes] : c.puts) rig.put(at, bytes);
    rig.put(0, 99);
    rig.ask(c.asked);
    Bytes got = next_request(rig.link());
    if (c.asked == 232) got.resize(c.expected.size());  // the bulk data follows
    EXPECT_EQ(got, c.expected);
    give(rig.link(), frame(cat({le32(uint32_t(get32(c.expected.data()))), le32(0)})));
    EXPECT_TRUE(rig.released());
    EXPECT_EQ(rig.header().count, 0) << rig.output();
    // A started program leaves no error number behind.
    if (c.asked == 207) {
      EXPECT_EQ(rig.word(0), 0);
    }
  }
}

TEST(StationRequests, RepliesLandInTheCallersBlock) {
  Rig rig(kAllReplies);
  ASSERT_TRUE(rig.ready()) << rig.output();
  Bytes data(100);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7);

  // A read of 100 bytes lands at byte 20; a claim of more than asked is cut.
  rig.put(4, 5);
  rig.put(12, 100);
  rig.put(120, 0x5A5A5A5A);
  rig.ask(237);
  EXPECT_EQ(next_request(rig.link()), cat({le32(248), le32(5), le32(100)}));
  give(rig.link(), frame(cat({le32(248), le32(150)})));
  give(rig.link(), chunk(cat({data, Bytes(50, 0xEE)})));
  ASSERT_TRUE(rig.released());
  EXPECT_EQ(rig.header().count, 100);
  EXPECT_EQ(Bytes(rig.args() + 20, rig.args() + 120), data);
  EXPECT_EQ(rig.word(120), 0x5A5A5A5A);

  // -1 puts the error number at byte 0.
  rig.ask(235);
  next_request(rig.link());
  give(rig.link(), frame(cat({le32(245), le32(uint32_t(-1)), le32(13)})));
  ASSERT_TRUE(rig.released());
  EXPECT_EQ(rig.header().count, -1);
  EXPECT_EQ(rig.word(0), 13);

  // Device information: two values and the volume name at 16.
  rig.ask(238);
  next_request(rig.link());
  give(rig.link(), frame(cat({le32(249), le32(0), le32(4096), le32(77), u16(u"VOL")})));
  ASSERT_TRUE(rig.released());
  EXPECT_EQ(rig.word(8), 4096);
  EXPECT_EQ(rig.word(12), 77);
  EXPECT_EQ(Bytes(rig.args() + 16, rig.args() + 24), u16(u"VOL"));

  // A short file list at 44, its unit count also the result.
  rig.put(4, 0);
  rig.put(32, u16(u"/d"));
  rig.ask(229);
  EXPECT_EQ(get32(next_request(rig.link()).data()), 212u);
  give(rig.link(), frame(cat({le32(212), le32(0), le32(1), le32(2), le32(4)})));
  give(rig.link(), chunk(u16(u"a b")));
  ASSERT_TRUE(rig.released());
  EXPECT_EQ(rig.header().count, 4);
  EXPECT_EQ(rig.word(24), 1);
  EXPECT_EQ(rig.word(28), 2);
  EXPECT_EQ(Bytes(rig.args() + 44, rig.args() + 52), u16(u"a b"));
}

TEST(StationRequests, LargeReadsGoThroughTheBulkModule) {
  Rig rig(kAllReplies);
  ASSERT_TRUE(rig.ready()) << rig.output();
  const long n = qe_sizeof_data();  // more than the area less 20
  Bytes data(static_cast<size_t>(n), 0);
  for (long i = 0; i < n; ++i) data[size_t(i)] = uint8_t(i * 13 + 1);
  rig.put(4, 5);
  rig.put(12, int32_t(n));
  rig.put(16, 0);
  rig.ask(237);
  next_request(rig.link());
  give(rig.link(), frame(cat({le32(248), le32(uint32_t(n))})));
  give(rig.link(), chunk(Bytes(data.begin(), data.begin() + n / 2), 1));
  give(rig.link(), chunk(Bytes(data.begin() + n / 2, data.end())));
  ASSERT_TRUE(rig.released());
  EXPECT_EQ(rig.header().count, n);
  EXPECT_EQ(rig.word(16), 2);
  const std::string name = "QeLink_" + std::to_string(getpid());
  auto* bulk = static_cast<uint8_t*>(qe_shared_memory_open(name.c_str()));
  ASSERT_NE(bulk, nullptr);
  EXPECT_GE(get32(bulk), 131072u);
  EXPECT_EQ(get32(bulk + 4), 1u);
  EXPECT_EQ(Bytes(bulk + 8, bulk + 8 + n), data);
  qe_shared_memory_close(name.c_str());
}

// The caller's bulk module, as the library makes it: capacity, flag, data.
class Bulk {
 public:
  Bulk() : name_("QeLink_" + std::to_string(getpid())) {}
  ~Bulk() {
    if (view_) qe_shared_memory_close(name_.c_str());
    if (made_) qe_free_shared_memory(name_.c_str());
  }
  uint8_t* make(const Bytes& data) {
    view_ = static_cast<uint8_t*>(qe_create_shared_memory(name_.c_str(), 131072 + 8, 0));
    made_ = view_ != nullptr;
    if (!view_) return nullptr;
    const Bytes head = cat({le32(131072), le32(1)});
    std::memcpy(view_, head.data(), head.size());
    std::memcpy(view_ + 8, data.data(), data.size());
    return view_;
  }
  // The module the station delivered into; null when there is none.
  uint8_t* open() {
    if (!view_) view_ = static_cast<uint8_t*>(qe_shared_memory_open(name_.c_str()));
    return view_;
  }
  Bytes data(size_t n) const { return Bytes(view_ + 8, view_ + 8 + n); }

 private:
  std::string name_;
  uint8_t* view_ = nullptr;
  bool made_ = false;
};

// Rwrite_file carries nine values, the path and the data of the caller's
// bulk module, whose flag the station clears.
TEST(StationRequests, WriteFileTakesTheBulkModulesData) {
  Rig rig(kAllReplies);
  ASSERT_TRUE(rig.ready()) << rig.output();
  Bulk bulk;
  uint8_t* view = bulk.make(Bytes{'a', 'b', 'c', 'd'});
  ASSERT_NE(view, nullptr);
  rig.put(12, 3);
  Bytes values = le32(3);
  for (size_t at = 16; at <= 44; at += 4) {
    rig.put(at, int32_t(100 + at));
    values = cat({values, le32(uint32_t(100 + at))});
  }
  rig.put(48, u16(u"/w"));
  rig.ask(185);
  EXPECT_EQ(next_request(rig.link()), cat({le32(188), values, u16(u"/w"), Bytes{'a', 'b', 'c'}}));
  EXPECT_EQ(get32(view + 4), 0u);
  give(rig.link(), frame(cat({le32(188), le32(3)})));
  ASSERT_TRUE(rig.released());
  EXPECT_EQ(rig.header().count, 3);
}

// Replies whose data outgrows the argument area: a file read (always), and
// a file list longer than the area less 44 with its out word at 40. An old
// object server's 229 is read in the same layout.
TEST(StationRequests, LongRepliesGoThroughTheBulkModule) {
  Bytes file(5000);
  for (size_t i = 0; i < file.size(); ++i) file[i] = uint8_t(i * 3 + 1);
  for (const uint32_t flags : {kAllReplies, uint32_t(0x100)}) {
    SCOPED_TRACE(flags);
    Rig rig(flags);
    ASSERT_TRUE(rig.ready()) << rig.output();
    Bulk bulk;

    rig.put(44, u16(u"/f"));
    rig.ask(170);
    EXPECT_EQ(get32(next_request(rig.link()).data()), 165u);
    Bytes values;
    for (uint32_t v = 1; v <= 9; ++v) values = cat({values, le32(v * 11)});
    give(rig.link(), frame(cat({le32(165), le32(uint32_t(file.size())), values})));
    give(rig.link(), chunk(Bytes(file.begin(), file.begin() + 3000), 1));
    give(rig.link(), chunk(Bytes(file.begin() + 3000, file.end())));
    ASSERT_TRUE(rig.released());
    EXPECT_EQ(rig.header().count, int32_t(file.size()));
    for (size_t at = 8; at <= 40; at += 4) EXPECT_EQ(rig.word(at), int32_t(11 * (at / 4 - 1))) << at;
    ASSERT_NE(bulk.open(), nullptr);
    EXPECT_EQ(get32(bulk.open() + 4), 1u);
    EXPECT_EQ(bulk.data(file.size()), file);

    const uint32_t listed = flags == kAllReplies ? 212 : 229;
    const size_t units = size_t(qe_sizeof_data() - 44) / 2 + 1;
    Bytes list(2 * units);
    for (size_t i = 0; i < list.size(); ++i) list[i] = i % 2 ? 0 : uint8_t('a' + i % 26);
    rig.put(40, 0);
    rig.put(4, 0);
    rig.put(32, u16(u"/d"));
    rig.ask(229);
    EXPECT_EQ(get32(next_request(rig.link()).data()), listed);
    give(rig.link(), frame(cat({le32(listed), le32(0), le32(1), le32(2), le32(uint32_t(units))})));
    give(rig.link(), chunk(Bytes(list.begin(), list.begin() + 100), 1));
    give(rig.link(), chunk(Bytes(list.begin() + 100, list.end())));
    ASSERT_TRUE(rig.released());
    EXPECT_EQ(rig.header().count, int32_t(units));
    EXPECT_EQ(rig.word(24), 1);
    EXPECT_EQ(rig.word(28), 2);
    EXPECT_EQ(rig.word(40), 2);
    EXPECT_EQ(bulk.data(list.size()), list);
  }
}

// Replies that claim more than they bring or than fits: the result says
// what arrived, nothing lands past the area, and the next exchange is still
// in step.
TEST(StationRequests, OversizedRepliesAreCut) {
  Rig rig(kAllReplies);
  ASSERT_TRUE(rig.ready()) << rig.output();
  const size_t size = size_t(qe_sizeof_data());
  uint8_t* past = rig.args() + size;  // the next module's first bytes: unused
  const Bytes guard(16, 0xA5);
  std::memcpy(past, guard.data(), guard.size());

  // A list claiming 500 units of which three arrive.
  rig.put(4, 0);
  rig.put(44, Bytes(16, 0xCC));
  rig.ask(229);
  next_request(rig.link());
  give(rig.link(), frame(cat({le32(212), le32(0), le32(1), le32(2), le32(500)})));
  give(rig.link(), chunk(u16(u"ab")));
  ASSERT_TRUE(rig.released());
  EXPECT_EQ(rig.header().count, 3);
  EXPECT_EQ(Bytes(rig.args() + 44, rig.args() + 52), cat({u16(u"ab"), Bytes{0xCC, 0xCC}}));

  // A read that brings less than it claims.
  rig.put(4, 5);
  rig.put(12, 100);
  rig.ask(237);
  next_request(rig.link());
  give(rig.link(), frame(cat({le32(248), le32(100)})));
  give(rig.link(), chunk(Bytes(40, 7)));
  ASSERT_TRUE(rig.released());
  EXPECT_EQ(rig.header().count, 40);

  // A volume name longer than the area from 16 on.
  const std::u16string name(size, u'v');
  rig.ask(238);
  next_request(rig.link());
  give(rig.link(), frame(cat({le32(249), le32(0), le32(1), le32(2), u16(name)})));
  ASSERT_TRUE(rig.released());
  EXPECT_EQ(rig.word(8), 1);
  EXPECT_EQ(rig.args()[size - 4], 'v');
  EXPECT_EQ(Bytes(rig.args() + size - 2, rig.args() + size), Bytes(2, 0));
  EXPECT_EQ(Bytes(past, past + guard.size()), guard);

  rig.ask(235);
  EXPECT_EQ(get32(next_request(rig.link()).data()), 245u);
  give(rig.link(), frame(cat({le32(245), le32(uint32_t(-1)), le32(2)})));
  ASSERT_TRUE(rig.released());
  EXPECT_EQ(rig.header().count, -1);
  EXPECT_EQ(rig.word(0), 2);
}

// Without their reply flags Rlseek and Rget_last_error are answered at once
// and nothing travels; a request nobody answers travels once and its caller
// stays waiting for its own time limit.
TEST(StationRequests, UnsupportedAndUnansweredRequests) {
  Rig rig(0x10000000);
  ASSERT_TRUE(rig.ready()) << rig.output();
  for (int32_t asked : {214, 197}) {
    SCOPED_TRACE(asked);
    rig.put(0, 99);
    rig.ask(asked);
    ASSERT_TRUE(rig.released());
    EXPECT_EQ(rig.header().count, -1);
    EXPECT_EQ(rig.word(0), 0);
  }
  rig.ask(180);
  EXPECT_EQ(next_request(rig.link()), le32(180));
  ASSERT_TRUE(rig.released());
  EXPECT_EQ(rig.header().count, 12345);
  // The next request is the next thing on the link: nothing went before it.
  rig.ask(235);
  EXPECT_EQ(get32(next_request(rig.link()).data()), 245u);
  give(rig.link(), frame(cat({le32(245), le32(0)})));
  ASSERT_TRUE(rig.released());
  EXPECT_EQ(rig.header().count, 0);
}

// While a request waits for its reply the object server's commands still
// run; a kill instead of the reply releases the caller and ends the station.
TEST(StationRequests, CommandsDuringTheWaitAndAKillInsteadOfTheReply) {
  Rig rig(kAllReplies);
  ASSERT_TRUE(rig.ready()) << rig.output();
  rig.ask(235);
  EXPECT_EQ(get32(next_request(rig.link()).data()), 245u);
  give(rig.link(), frame(le32(219)));
  EXPECT_EQ(get32(next_request(rig.link(), true).data()), 219u);
  EXPECT_TRUE(rig.waiting());
  give(rig.link(), frame(cat({le32(245), le32(0)})));
  ASSERT_TRUE(rig.released());
  EXPECT_EQ(rig.header().count, 0);

  rig.ask(235);
  EXPECT_EQ(get32(next_request(rig.link()).data()), 245u);
  give(rig.link(), frame(le32(217)));
  EXPECT_TRUE(rig.released());
  EXPECT_EQ(rig.header().count, -1) << "the shutdown answers the waiting caller";
  EXPECT_EQ(take(rig.link(), 16), Bytes(kKillMarker, kKillMarker + 16));
  EXPECT_EQ(rig.finish(), 0);
}

// With two programs waiting the one served last goes after the other.
TEST(StationRequests, TwoProgramsAreServedInTurn) {
  Rig rig(kAllReplies);
  ASSERT_TRUE(rig.ready()) << rig.output();
  rig.ask(235);
  EXPECT_EQ(get32(next_request(rig.link()).data()), 245u);
  // While the station waits for that reply, the other program asks.
  const pid_t other = test::spawn_child("station_program", {std::to_string(rig.station_index()), std::to_string(rig.station())});
  const uint8_t* other_bit = nullptr;
  for (int waited = 0; waited < kSafetyMs; waited += 5) {
    const uint8_t* set = request_set(rig.station_index());
    for (int32_t i = 1; i < qe_get_max_tasks() && !other_bit; ++i)
      if (qe_get_task_table()[i].pid == other && (set[i >> 3] & (1u << (i & 7)))) other_bit = set + (i >> 3);
    if (other_bit) break;
    platform::sleep_ms(5);
  }
  ASSERT_NE(other_bit, nullptr);
  give(rig.link(), frame(cat({le32(245), le32(0)})));
  ASSERT_TRUE(rig.released());
  rig.ask(235);
  EXPECT_EQ(get32(next_request(rig.link()).data()), 246u) << "the other program's turn";
  give(rig.link(), frame(cat({le32(246), le32(0)})));
  EXPECT_EQ(test::exit_code(test::wait_child(other, kSafetyMs)), 0);
  EXPECT_EQ(get32(next_request(rig.link()).data()), 245u);
  give(rig.link(), frame(cat({le32(245), le32(0)})));
  EXPECT_TRUE(rig.released());
}

// The last client's Rshutdown starts the idle timer: "-st=1" ends the
// station with mode 0xb0101, "-p" keeps it up past its next keep-alive.
TEST(StationRequests, IdleEndAfterTheLastClient) {
  for (const char* keep : {"", "-p"}) {
    SCOPED_TRACE(keep);
    std::vector<std::string> args{"-st=1"};
    if (*keep) args.push_back(keep);
    Rig rig(kAllReplies, args);
    ASSERT_TRUE(rig.ready()) << rig.output();
    rig.ask(227);
    EXPECT_EQ(next_request(rig.link()), cat({le32(227), le32(uint32_t(getpid()))}));
    ASSERT_TRUE(rig.released());
    rig.put(0, 0);
    rig.ask(228);
    ASSERT_TRUE(rig.released());
    if (*keep) {
      EXPECT_EQ(get32(next_request(rig.link(), true).data()), 219u) << "a keep-alive, not a request";
      EXPECT_EQ(::kill(rig.station(), 0), 0);
      EXPECT_EQ(rig.output().find("software shutdown"), std::string::npos);
    } else {
      EXPECT_EQ(rig.finish(), 0);
      EXPECT_NE(rig.output().find("software shutdown (0xb0101)"), std::string::npos) << rig.output();
    }
  }
}

}  // namespace
}  // namespace qe::link

namespace qe::link {
namespace {

// With "-debug" the station says which program asked what.
TEST(StationRequests, DebugLineNamesTheProgram) {
  Rig rig(kAllReplies);
  ASSERT_TRUE(rig.ready()) << rig.output();
  rig.ask(235);
  EXPECT_EQ(get32(next_request(rig.link()).data()), 245u);
  give(rig.link(), frame(cat({le32(245), le32(0)})));
  ASSERT_TRUE(rig.released());
  EXPECT_NE(rig.output().find("received client request 235 from prog\n"), std::string::npos) << rig.output();
}

// Starts a session task of the station and names the station its owner.
pid_t start_session_task(const Rig& rig) {
  const pid_t pid = test::spawn_child("session_task");
  task_entry* entry = nullptr;
  test::poll_for([&] {
    for (int32_t i = 1; i < qe_get_max_tasks() && !entry; ++i)
      if (qe_get_task_table()[i].pid == pid && qe_get_task_table()[i].registration_tick) entry = &qe_get_task_table()[i];
    return entry != nullptr;
  }, std::chrono::seconds(30));
  if (entry) entry->link_owner = rig.station();
  return entry ? pid : -1;
}

void end_child(pid_t pid) {
  ::kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// An Rshutdown while a session task lives is delayed: an Rconnect cancels
// it, a live task drops it after 10,000 ms, and one gone by then ends the
// station. The station's own keep-alives (every 5,000 ms) tell the time.
TEST(StationRequests, DelayedShutdown) {
  Rig rig(kAllReplies);
  ASSERT_TRUE(rig.ready()) << rig.output();
  const pid_t session = start_session_task(rig);
  ASSERT_GT(session, 0);
  auto logged = [&](const char* line) {
    return test::poll_for([&] { return rig.output().find(line) != std::string::npos; }, std::chrono::seconds(30));
  };

  rig.ask(227);
  EXPECT_EQ(get32(next_request(rig.link()).data()), 227u);
  ASSERT_TRUE(rig.released());
  rig.put(0, 0);
  rig.ask(228);
  ASSERT_TRUE(rig.released());
  ASSERT_TRUE(logged("Shutdown of task")) << rig.output();
  rig.ask(227);
  EXPECT_EQ(get32(next_request(rig.link()).data()), 227u);
  ASSERT_TRUE(rig.released());
  for (int i = 0; i < 3; ++i) ASSERT_EQ(next_request(rig.link(), true), le32(219)) << rig.output();
  EXPECT_EQ(rig.output().find("dropped"), std::string::npos) << rig.output();

  // Nothing travels for an Rshutdown that is delayed.
  rig.ask(228);
  ASSERT_TRUE(rig.released());
  ASSERT_TRUE(logged("dropped")) << rig.output();
  EXPECT_EQ(::kill(rig.station(), 0), 0);

  rig.ask(228);
  ASSERT_TRUE(rig.released());
  end_child(session);
  EXPECT_EQ(rig.finish(), 0) << rig.output();
  EXPECT_EQ(rig.output().find("software shutdown (0xb0101)"), std::string::npos);
}

// The program named by "remote_nfs" on the command line is the station's
// client until its process leaves the display: then the station ends.
TEST(StationRequests, CommandLineClientGoneEndsTheStation) {
  Rig rig(kAllReplies, {"remote_nfs"}, true);
  ASSERT_TRUE(rig.ready()) << rig.output();
  rig.ask(235);
  EXPECT_EQ(get32(next_request(rig.link()).data()), 245u);
  give(rig.link(), frame(cat({le32(245), le32(0)})));
  ASSERT_TRUE(rig.released());
  EXPECT_EQ(::kill(rig.station(), 0), 0);
  rig.leave();
  EXPECT_EQ(rig.finish(), 0);
  EXPECT_NE(rig.output().find("software shutdown (0xc0101)"), std::string::npos) << rig.output();
}

}  // namespace
}  // namespace qe::link
