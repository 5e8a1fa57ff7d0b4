// The answer values the station composes for 101 and 224, read back by
// QeLinkC's own answer reader into a client's request area, where the client
// library looks for them.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/modules.h"
#include "link/frames/link_log.h"
#include "link/objectserver/linkc_connect.h"
#include "link/objectserver/linkc_forward.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_tables.h"
#include "link/objectserver/linkc_tasks.h"
#include "link/station/links_answers.h"
#include "server/core/api_area_server.h"
#include "server/objects/task_registration.h"

namespace qe::link {
namespace {

using Bytes = std::vector<uint8_t>;

// Above any pid Linux hands out: never this process, which sits in slot 0.
constexpr int32_t kClientPid = 0x7f4711;

Bytes i32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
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

// The station's reply area after a request: words and bytes at their places.
struct Reply {
  Bytes area = Bytes(400, 0);
  Reply& at(size_t offset, const Bytes& b) {
    std::copy(b.begin(), b.end(), area.begin() + long(offset));
    return *this;
  }
};

class StationAnswers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("QEDISPLAY", ("lkans" + std::to_string(getpid())).c_str(), 1);
    std::vector<char*> argv{const_cast<char*>("QeLinkC")};
    linkc_create_api_area(int(argv.size()), argv.data());
  }
  static void TearDownTestSuite() {
    qe_shared_memory_close("qeapi");
    qe_free_shared_memory("qeapi");
  }
  void SetUp() override {
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fd_), 0);
    link_keep_running(true);
    link_log_capture(true);
    linkc_setup(fd_[0], nullptr);
    linkc().answer_mode = true;
    linkc_forward_state() = ForwardState();
    register_task("client", kClientPid, -1);
    slot_ = 1;
    ASSERT_EQ(server_area().entry(slot_)->pid, kClientPid);
    std::memset(area(), 0, size_t(server_area().data_size()));
  }
  void TearDown() override {
    linkc_free_task(slot_);
    link_log_capture(false);
    ::close(fd_[0]), ::close(fd_[1]);
  }

  char* area() const { return server_area().arguments(slot_); }
  intptr_t pseudo(long at) const { return server_area().pseudo(area() + at); }
  int32_t word(long at) const {
    int32_t v;
    std::memcpy(&v, area() + at, 4);
    return v;
  }
  // A frame of the station: command, then the fields.
  void station(uint32_t command, const Bytes& fields) {
    const Bytes body = cat({{0, 0}, i32(kClientPid), i32(command), fields});
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06ld", long(body.size()));
    ASSERT_EQ(::write(fd_[1], digits, 6), 6);
    ASSERT_EQ(::write(fd_[1], body.data(), body.size()), ssize_t(body.size()));
  }
  // Forwards the client's request; the station's answer is waiting already.
  int32_t forward(int32_t command, std::vector<intptr_t> slots) {
    const int32_t r = linkc_forward_request(command, slot_, int32_t(slots.size()), slots.data());
    Bytes sink(65536);
    (void)::recv(fd_[1], sink.data(), sink.size(), MSG_DONTWAIT);
    return r;
  }

  int fd_[2] = {-1, -1};
  int32_t slot_ = -1;
};

TEST_F(StationAnswers, LongTextsLandWhereTheLibraryReadsThem) {
  struct Case {
    const char* what;
    int32_t kind, marks, result;
    Reply reply;  // at the station: slots 6 and 7 at 24 and 28, marks and text from 32
    Bytes marks_here;  // in the client's area from 32
    Bytes text_here;  // behind the marks
    int32_t v6, v7;
  } cases[] = {
      {"text inline", 0, 0, 3, Reply().at(32, units(u"abc")), {}, units(u"abc"), 0, 0},
      {"marks and values, then the text", 2, 3, 2,
       Reply().at(24, i32(7)).at(28, i32(9)).at(32, {1, 2, 3}).at(35, units(u"xy")), {1, 2, 3}, units(u"xy"), 7, 9},
      {"no text: the area stays as it was", 0, 0, 0, Reply(), {}, {0xee, 0xee}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(area(), 0xee, 200);
    const Bytes values =
        links_ltext_answer(c.kind, c.marks, c.result, c.reply.area.data(), long(c.reply.area.size()), false);
    station(101, cat({i32(uint32_t(c.result)), values}));
    EXPECT_EQ(forward(101, {1, 2, c.kind, 0, 0, c.marks, pseudo(300), pseudo(304)}), c.result);
    EXPECT_EQ(Bytes(area() + 32, area() + 32 + c.marks), c.marks_here);
    EXPECT_EQ(Bytes(area() + 32 + c.marks, area() + 32 + c.marks + long(c.text_here.size())), c.text_here);
    if (c.kind == 2) {
      EXPECT_EQ(word(300), c.v6);
      EXPECT_EQ(word(304), c.v7);
    }
  }
}

// A text too long for the area: its length in the answer, the units as
// chunk frames into the client's "qe_ltext<task>", an empty text in the area.
TEST_F(StationAnswers, ALongTextTravelsAsChunkFrames) {
  EXPECT_EQ(links_ltext_answer(0, 0, 3, Reply().area.data(), 400, false), i32(0))
      << "without the server's object no chunk frames follow";
  const Bytes values = links_ltext_answer(0, 0, 3, Reply().area.data(), 400, true);
  EXPECT_EQ(values, i32(3));
  station(101, cat({i32(3), values}));
  station(216, cat({i32(0), units(u"a\rb", false)}));
  std::memset(area() + 32, 'z', 2);
  EXPECT_EQ(forward(101, {1, 2, 0, 0, 0, 0, 0, 0}), 3);
  EXPECT_EQ(Bytes(area() + 32, area() + 34), Bytes(2, 0));
  const std::string name = "qe_ltext" + std::to_string(slot_);
  const auto* shared = static_cast<const uint8_t*>(qe_shared_memory_open(name.c_str()));
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(Bytes(shared, shared + 6), units(u"a\nb", false));
  qe_shared_memory_close(name.c_str());
  qe_free_shared_memory(name.c_str());
}

// A mark count past the reply area still answers exactly that many bytes:
// the object server reads its fields behind them.
TEST_F(StationAnswers, MarksPastTheReplyAreaAreZeros) {
  const Bytes values = links_ltext_answer(2, 8, 0, Reply().at(32, {5, 5, 5, 5}).area.data(), 36, false);
  EXPECT_EQ(values, cat({Bytes{5, 5, 5, 5, 0, 0, 0, 0}, i32(0), i32(0), i32(0)}));
  EXPECT_EQ(links_ltext_answer(2, 4, -1, nullptr, 0, false), cat({Bytes(4, 0), i32(0), i32(0), i32(0)}));
}

TEST_F(StationAnswers, MessagesComeWithTheirWriter) {
  struct Case {
    const char* what;
    int32_t result, writer;
    Bytes data;
    Bytes buffer_after;  // 8 bytes of the client's buffer
    int32_t sender_after;
  } cases[] = {
      {"bytes read", 4, 3, {'w', 'x', 'y', 'z'}, {'w', 'x', 'y', 'z', 0, 0, 0, 0}, int32_t(0x80000003)},
      {"nothing read", 0, 3, {}, Bytes(8, 0), 0},
      {"failed", -1, -1, {}, Bytes(8, 0), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(area() + 200, 0, 16);
    const Bytes values = links_message_answer(c.result, c.writer, c.data.data(), long(c.data.size()));
    station(224, cat({i32(uint32_t(c.result)), values}));
    EXPECT_EQ(forward(224, {1, pseudo(200), 0, 8, pseudo(208)}), c.result);
    EXPECT_EQ(Bytes(area() + 200, area() + 208), c.buffer_after);
    EXPECT_EQ(word(208), c.sender_after);
  }
}

}  // namespace
}  // namespace qe::link
