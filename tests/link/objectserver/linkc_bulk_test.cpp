// Bulk transfers and the answers that arrive as chunk frames, against a
// station played on the other end of a socket pair.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/modules.h"
#include "library/qe_types.h"
#include "link/frames/link_log.h"
#include "link/objectserver/linkc_bulk.h"
#include "link/objectserver/linkc_connect.h"
#include "link/objectserver/linkc_forward.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_tables.h"
#include "link/objectserver/linkc_tasks.h"
#include "server/core/api_area_server.h"
#include "server/objects/task_registration.h"
#include "tests/support/poll.h"

namespace {

using namespace qe;
using namespace qe::link;
using Bytes = std::vector<uint8_t>;

// Above any pid Linux hands out: never this process, which sits in slot 0.
constexpr int32_t kClientPid = 0x7f6543;

Bytes i32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
uint32_t at32(const Bytes& b, size_t i) { return b[i] | b[i + 1] << 8 | b[i + 2] << 16 | uint32_t(b[i + 3]) << 24; }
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

class LinkcBulk : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("QEDISPLAY", ("linkbk" + std::to_string(getpid())).c_str(), 1);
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
    linkc_setup(fd[0], nullptr, 1124);  // bulk pieces of 1,000 bytes
    linkc().answer_mode = true;
    linkc_forward_state() = ForwardState();
    register_task("client", kClientPid, -1);
    slot = 1;
    ASSERT_EQ(server_area().entry(slot)->pid, kClientPid);
    std::memset(area(), 0, size_t(server_area().data_size()));
  }
  void TearDown() override {
    linkc_free_task(slot);
    link_log_capture(false);
    ::close(fd[0]), ::close(fd[1]);
  }

  char* area() const { return server_area().arguments(slot); }
  intptr_t pseudo(long at) const { return server_area().pseudo(area() + at); }
  int32_t word(long at) const {
    int32_t v;
    std::memcpy(&v, area() + at, 4);
    return v;
  }
  // The next frame's body after the task word, and its length digits.
  Bytes sent(long* digits = nullptr) {
    char d[7] = {};
    // A frame that never comes fails the case instead of holding the run.
    pollfd p{fd[1], POLLIN, 0};
    if (::poll(&p, 1, 30000) != 1) {
      ADD_FAILURE() << "no frame within 30 s";
      return {};
    }
    EXPECT_EQ(::read(fd[1], d, 6), 6);
    const long n = std::atol(d);
    if (digits) *digits = n;
    Bytes body(static_cast<size_t>(n));
    size_t got = 0;
    while (got < body.size()) {
      const ssize_t k = ::read(fd[1], body.data() + got, body.size() - got);
      if (k <= 0) break;
      got += size_t(k);
    }
    EXPECT_EQ(got, body.size());
    return body.size() < 6 ? Bytes() : Bytes(body.begin() + 6, body.end());
  }
  void station(uint32_t command, const Bytes& fields) {
    const Bytes body = cat({{0, 0}, i32(kClientPid), i32(command), fields});
    char d[8];
    std::snprintf(d, sizeof d, "%06ld", long(body.size()));
    ASSERT_EQ(::write(fd[1], d, 6), 6);
    ASSERT_EQ(::write(fd[1], body.data(), body.size()), ssize_t(body.size()));
  }
  void station_ack() { ASSERT_EQ(::write(fd[1], "\0", 1), 1); }
  int32_t forward(int32_t command, std::vector<intptr_t> slots) {
    return linkc_forward_request(command, slot, int32_t(slots.size()), slots.data());
  }

  int fd[2] = {-1, -1};
  int32_t slot = -1;
};

TEST_F(LinkcBulk, ABlockTravelsAsRecordsWithMoreFlagsAndIsAcknowledged) {
  Bytes block(2500);
  for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(i * 7);
  station_ack();
  ASSERT_TRUE(linkc_send_bulk_block(232, block.data(), long(block.size())));
  const struct {
    size_t from, n;
    uint32_t more;
  } pieces[] = {{0, 1000, 1}, {1000, 1000, 1}, {2000, 500, 0}};
  for (const auto& p : pieces) {
    const Bytes b = sent();
    ASSERT_EQ(b.size(), 12 + p.n);
    EXPECT_EQ(at32(b, 0), 232u);
    EXPECT_EQ(at32(b, 4), p.n);
    EXPECT_EQ(at32(b, 8), p.more);
    EXPECT_EQ(Bytes(b.begin() + 12, b.end()), Bytes(block.begin() + long(p.from), block.begin() + long(p.from + p.n)));
  }
  EXPECT_FALSE(linkc().ending);
}

TEST_F(LinkcBulk, ABitmapFollowsItsRecordUntilANegativeSizeSwitchesBitmapsOff) {
  linkc().answer_mode = false;
  std::memcpy(area() + 1000, "BMPDATA", 7);
  station_ack();
  EXPECT_EQ(forward(128, {1, 2, 3, pseudo(1000), -7}), 0);
  EXPECT_EQ(sent(), cat({i32(128), i32(1), i32(2), i32(3), i32(uint32_t(-7)), i32(1)}));
  EXPECT_EQ(sent(), cat({i32(128), i32(7), i32(0), Bytes{'B', 'M', 'P', 'D', 'A', 'T', 'A'}}));
  // Later bitmaps are not forwarded; their records say so.
  EXPECT_EQ(forward(128, {1, 2, 3, pseudo(1000), 7}), 0);
  EXPECT_EQ(sent(), cat({i32(128), i32(1), i32(2), i32(3), i32(7), i32(0)}));
}

TEST_F(LinkcBulk, AMissingAcknowledgementEndsTheSession) {
  const Bytes block(10, 1);
  ::shutdown(fd[1], SHUT_WR);
  EXPECT_FALSE(linkc_send_bulk_block(232, block.data(), long(block.size())));
  EXPECT_TRUE(linkc().ending);
  EXPECT_NE(link_log_taken().find("connection shutdown (0x20c)"), std::string::npos);
}

// The client's side of the chunk handshake: chunk control at slots 40..42,
// data from slot 44.
void post_chunk(char* area, int32_t task, bool more, int32_t items, const Bytes& data) {
  const int32_t control[3] = {task, more ? 1 : 0, items};
  std::memcpy(area + 176, data.data(), data.size());
  std::memcpy(area + 160, control, sizeof control);
}

TEST_F(LinkcBulk, AClientsTextAndElementsTravelAsBulkRecords) {
  post_chunk(area(), slot, false, 2, units(u"ab"));
  station_ack();
  EXPECT_EQ(forward(47, {1, 2, 1, 0, 5, 0, 6, 7}), 0);
  EXPECT_EQ(sent(), cat({i32(47), {1, 0, 2, 0}, i32(5), {6, 0}, i32(7), i32(0),  // fields, s5 null
                         i32(47), i32(2), i32(0), units(u"ab", false)}));
  EXPECT_FALSE(linkc().ending);

  // A kind-10 element with its 8-bit text (the library pads it to 4 bytes), then one without.
  const Bytes text_element = cat({{10, 0, 0, 0}, i32(0x10000100), i32(3)});
  const Bytes plain = cat({{1, 0, 0, 0}, i32(0), i32(4)});
  post_chunk(area(), slot, false, 2, cat({text_element, {'h', 'i', 0, 0}, plain}));
  station_ack();
  EXPECT_EQ(forward(9, {1, 2, 1, 2}), 0);
  EXPECT_EQ(sent(), cat({i32(9), i32(1), i32(2), i32(2), i32(9), i32(2), i32(0), text_element, {'h', 'i', 0}, plain}));
}

TEST_F(LinkcBulk, AMissingAcknowledgementOfClientBulkEndsTheSession) {
  post_chunk(area(), slot, false, 3, Bytes{1, 2, 3});
  ::shutdown(fd[1], SHUT_WR);
  forward(232, {0, 4, 0, 3});
  EXPECT_TRUE(linkc().ending);
  EXPECT_NE(link_log_taken().find("connection shutdown (0x20e)"), std::string::npos);
}

// A client process that posts `next` as its chunk once QeLinkC hands it the
// turn (status 6), then hands back (status 2); registered in the slot.
pid_t chunk_client(char* area, int32_t slot, int32_t items, const Bytes& next) {
  linkc_free_task(slot);
  // The last case's handshake left status 6: the child must not take it for its turn.
  server_area().module(slot)->header.status = 0;
  const pid_t client = fork();
  if (client == 0) {
    auto* header = &server_area().module(slot)->header;
    (void)qe::test::poll_for([&] { return __atomic_load_n(&header->status, __ATOMIC_ACQUIRE) == 6; },
                             std::chrono::seconds(30));
    post_chunk(area, slot, false, items, next);
    __atomic_store_n(&header->status, 2, __ATOMIC_RELEASE);
    _exit(0);
  }
  register_task("client", client, -1);
  server_area().module(slot)->header.status = 0;
  return client;
}

TEST_F(LinkcBulk, ParameterWordsAndTextsGoAsTheStationReadsThem) {
  const struct {
    const char* what;
    int32_t flags;
    bool words, texts;
  } cases[] = {
      {"the plain form sends both", 0, true, true},
      {"texts flagged alone: no words, as the station reads none", 0x10000000, false, true},
      {"a register form with words and texts", int32_t(0xb0000000), true, true},
  };
  linkc_setup(fd[0], nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const pid_t client = chunk_client(area(), slot, 2, units(u"a\nb\n"));
    post_chunk(area(), slot, false, 2, cat({i32(11), i32(22)}));  // the words: its first part
    station(181, i32(0));
    EXPECT_EQ(forward(181, {1, 2, 0, 0, 2, 0, c.flags, 9}), 0);
    EXPECT_EQ(sent(), cat({i32(181), i32(1), i32(2), i32(2), i32(0), i32(9), i32(uint32_t(c.flags))}));
    if (c.words) {
      EXPECT_EQ(sent(), cat({i32(216), i32(0), i32(11), i32(22)}));
    }
    if (c.texts) {
      EXPECT_EQ(sent(), cat({i32(216), i32(0), units(u"a\nb\n", false)}));
    }
    // A client left waiting fails the case instead of holding the whole run.
    int status = 0;
    const bool ended = qe::test::poll_for([&] { return waitpid(client, &status, WNOHANG) == client; },
                                          std::chrono::seconds(30));
    if (!ended) {
      ::kill(client, SIGKILL);
      waitpid(client, &status, 0);
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  linkc_free_task(slot);
  register_task("client", kClientPid, -1);
}

TEST_F(LinkcBulk, ALongTextComesChunkByChunkFromARealClient) {
  const std::u16string text(3000, u't');
  const Bytes first = units(text.substr(0, 1900)), second = units(text.substr(1900));
  linkc_free_task(slot);
  server_area().module(slot)->header.status = 0;
  const pid_t client = fork();
  if (client == 0) {
    // The client: waits for its turn (status 6), posts the second chunk, hands back (status 2).
    auto* header = &server_area().module(slot)->header;
    (void)qe::test::poll_for([&] { return __atomic_load_n(&header->status, __ATOMIC_ACQUIRE) == 6; },
                             std::chrono::seconds(30));
    post_chunk(area(), slot, false, 1100, second);
    __atomic_store_n(&header->status, 2, __ATOMIC_RELEASE);
    _exit(0);
  }
  register_task("client", client, -1);
  ASSERT_EQ(server_area().entry(slot)->pid, client);
  server_area().module(slot)->header.status = 0;
  post_chunk(area(), slot, true, 1900, first);
  station_ack();
  EXPECT_EQ(forward(47, {1, 2, 1, 0, 5, 0, 6, 7}), 0);
  // The small send buffer leaves less than a data area free after a chunk: each goes in its frame.
  const Bytes b = sent();
  const size_t fields = 4 + 2 + 2 + 4 + 2 + 4 + 4;
  ASSERT_EQ(b.size(), fields + 12 + 3800);
  EXPECT_EQ(Bytes(b.begin() + fields, b.begin() + fields + 12), cat({i32(47), i32(1900), i32(1)}));
  EXPECT_EQ(sent(), cat({i32(47), i32(1100), i32(0), units(text.substr(1900), false)}));
  EXPECT_FALSE(linkc().ending);
  int status = 0;
  waitpid(client, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  linkc_free_task(slot);
  register_task("client", kClientPid, -1);
}

TEST_F(LinkcBulk, BitmapsOfSerialLinksGetAFoldedGreyPalette) {
  Bytes first(1078 + 8, 0);
  first[28] = 8;  // bit count
  for (int i = 0; i < 256; ++i) std::memset(&first[54 + 4 * size_t(i)], i, 3);
  first[54 + 4 * 100] = 1, first[54 + 4 * 100 + 1] = 2, first[54 + 4 * 100 + 2] = 3;  // not grey
  const Bytes pixels = {7, 8, 9, 100, 247, 248, 255, 0};
  std::copy(pixels.begin(), pixels.end(), first.begin() + 1078);
  GreyPalette grey;
  grey.reduce(first.data(), long(first.size()), true);
  auto entry = [&](int i) { return Bytes(first.begin() + 54 + 4 * i, first.begin() + 58 + 4 * i); };
  // index: its entry after rounding, or zeros where it aliases an earlier one
  const std::vector<std::pair<int, Bytes>> palette = {
      {0, {0, 0, 0, 0}},       {7, {0, 0, 0, 0}},       {8, {16, 16, 16, 0}},   {9, {0, 0, 0, 0}},
      {24, {32, 32, 32, 0}},   {100, {1, 2, 3, 0}},     {232, {240, 240, 240, 0}}, {247, {0, 0, 0, 0}},
      {248, {255, 255, 255, 0}}, {255, {0, 0, 0, 0}},
  };
  for (const auto& [i, e] : palette) EXPECT_EQ(entry(i), e) << "entry " << i;
  EXPECT_EQ(Bytes(first.begin() + 1078, first.end()), (Bytes{0, 8, 8, 100, 232, 248, 248, 0}));
  Bytes later = {9, 255, 23, 24};
  grey.reduce(later.data(), long(later.size()), false);
  EXPECT_EQ(later, (Bytes{8, 248, 8, 24}));

  // Other bit counts, and a first piece too short for a palette, stay as they are.
  for (Bytes b : {Bytes(1086, 9), Bytes(1078, 9)}) {
    b[28] = b.size() == 1078 ? 8 : 24;
    const Bytes before = b;
    GreyPalette other;
    other.reduce(b.data(), long(b.size()), true);
    EXPECT_EQ(b, before);
  }
}

TEST_F(LinkcBulk, ALargeReplyLeavesInFramesTheHeaderCanCount) {
  // 120,000 bytes would need one frame of more than 99,999.
  Bytes data(120000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i % 251);
  linkc().answer_mode = false;
  linkc_setup(fd[0], nullptr);
  EXPECT_EQ(forward(248, {long(data.size()), 0, reinterpret_cast<intptr_t>(data.data())}), 0);
  long digits = 0;
  EXPECT_EQ(sent(&digits), cat({i32(248), i32(uint32_t(data.size())), i32(0)}));
  Bytes got;
  for (uint32_t more = 1; more;) {
    const Bytes b = sent(&digits);
    ASSERT_GE(b.size(), 8u);
    EXPECT_LE(digits, 99999);
    EXPECT_EQ(at32(b, 0), 216u);
    more = at32(b, 4);
    got.insert(got.end(), b.begin() + 8, b.end());
  }
  EXPECT_EQ(got, data);
}

TEST_F(LinkcBulk, AFileListReplyCarriesBothListsAsOneText) {
  linkc().answer_mode = false;
  const FileListEntry dirs[] = {{u"sub", nullptr, {1, 2, 3, 4, 5}}};
  const FileListEntry files[] = {{u"a.txt", u"x", {6, 7, 8, 9, -1}}, {u"b", u"", {0, 0, 0, 0, 0}}};
  const std::u16string text = u"sub,,1,2,3,4,5\na.txt,x,6,7,8,9,-1\nb,,0,0,0,0,0\n";
  EXPECT_EQ(forward(212, {0, 0, 1, 2, reinterpret_cast<intptr_t>(dirs), reinterpret_cast<intptr_t>(files)}), 0);
  EXPECT_EQ(sent(), cat({i32(212), i32(0), i32(1), i32(2), i32(uint32_t(text.size()))}));
  EXPECT_EQ(sent(), cat({i32(216), i32(0), units(text, false)}));
  // A failure sends the error number mapped: 1 goes as 2.
  errno = 1;
  EXPECT_EQ(forward(243, {-1}), 0);
  EXPECT_EQ(sent(), cat({i32(243), i32(uint32_t(-1)), i32(2)}));
}

TEST_F(LinkcBulk, FileListsLandInTheAreaOrInSharedMemory) {
  linkc().new_numbering = false;  // an older station: 229 goes as 212
  const Bytes dir = units(u"d");
  std::memcpy(area() + 32, dir.data(), dir.size());
  const Bytes list = units(u"a,,1", false);
  station(212, cat({i32(0), i32(5), i32(6), i32(4), i32(216), i32(0), list}));
  EXPECT_EQ(forward(229, {0, 0, 0, 0, 0, 0, pseudo(1000), pseudo(1004)}), 4);
  EXPECT_EQ(sent(), cat({i32(212), i32(0), i32(0), i32(0), i32(0), i32(0), dir}));
  EXPECT_EQ(server_area().module(slot)->header.count, 4);
  EXPECT_EQ(word(1000), 5);
  EXPECT_EQ(word(1004), 6);
  EXPECT_EQ(Bytes(area() + 44, area() + 44 + list.size()), list);

  // 2,000 units do not fit behind area+44: they go to "QeLink_<pid>".
  linkc().new_numbering = true;
  Bytes big = units(std::u16string(2000, u'x'), false);
  station(229, cat({i32(0), i32(1), i32(2), i32(2000), i32(216), i32(1), Bytes(big.begin(), big.begin() + 3000)}));
  station(216, cat({i32(0), Bytes(big.begin() + 3000, big.end())}));
  EXPECT_EQ(forward(229, {0, 0, 0, 0, 0, 0, pseudo(1000), pseudo(1004)}), 2000);
  EXPECT_EQ(at32(sent(), 0), 229u);
  const std::string name = "QeLink_" + std::to_string(kClientPid);
  const auto* shared = static_cast<const uint8_t*>(qe_shared_memory_open(name.c_str()));
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(Bytes(shared, shared + big.size()), big);
  qe_shared_memory_close(name.c_str());
  qe_free_shared_memory(name.c_str());
}

TEST_F(LinkcBulk, LongTextsGoBehindTheBytesOrIntoSharedMemory) {
  // n = -1: the text follows the s5 bytes copied to area+32, where the
  // library looks for it.
  station(101, cat({i32(0), Bytes{'a', 'b', 'c', 'd'}, i32(11), i32(12), i32(uint32_t(-1)), units(u"xy")}));
  EXPECT_EQ(forward(101, {1, 2, 2, 0, 0, 4, pseudo(1000), pseudo(1004)}), 0);
  EXPECT_EQ(sent(), cat({i32(101), {1, 0, 2, 0}, i32(2), i32(4)}));
  EXPECT_EQ(std::string(area() + 32, 4), "abcd");
  EXPECT_EQ(Bytes(area() + 36, area() + 42), units(u"xy"));
  EXPECT_EQ(word(1000), 11);
  EXPECT_EQ(word(1004), 12);

  // n > 0: an empty text in the area, the data in the client's
  // "qe_ltext<task>" with CR as LF.
  std::memset(area() + 32, 'z', 4);
  station(101, cat({i32(0), i32(3), i32(216), i32(0), units(u"a\rb", false)}));
  EXPECT_EQ(forward(101, {1, 2, 0, 0, 0, 0}), 0);
  sent();
  EXPECT_EQ(Bytes(area() + 32, area() + 34), Bytes(2, 0));
  const std::string name = "qe_ltext" + std::to_string(slot);
  const auto* shared = static_cast<const uint8_t*>(qe_shared_memory_open(name.c_str()));
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(Bytes(shared, shared + 6), units(u"a\nb", false));
  qe_shared_memory_close(name.c_str());
  qe_free_shared_memory(name.c_str());
}

TEST_F(LinkcBulk, AServerErrorAtTheStationGivesTheClientAFreshErrorRecord) {
  char* record = server_area().arguments(0) + 1200;
  std::memset(record, 0x77, 64);
  station(62, i32(uint32_t(QE_FAILURE)));
  EXPECT_EQ(forward(62, {pseudo(1000), pseudo(1004)}), int32_t(QE_FAILURE));
  sent();
  int32_t words[5];
  std::memcpy(words, record, sizeof words);
  EXPECT_EQ(words[0], 62);
  EXPECT_EQ(words[1], 0);
  EXPECT_EQ(words[2], 2);
  EXPECT_EQ(words[3], int32_t(pseudo(1000)));
  EXPECT_EQ(words[4], int32_t(pseudo(1004)));
}

}  // namespace
