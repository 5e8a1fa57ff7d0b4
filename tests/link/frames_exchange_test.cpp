// Frames between QeLinkC and QeLinkS over real sockets: the bytes each end
// sends, the headers each end refuses, and how damaged input ends a link.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "library/core/modules.h"
#include "link/frames/frame_format.h"
#include "link/frames/link_log.h"
#include "link/objectserver/linkc_events.h"
#include "link/objectserver/linkc_frames.h"
#include "link/station/links_frames.h"
#include "link/station/links_proxy.h"

namespace qe::link {
namespace {

using Bytes = std::vector<uint8_t>;

// A connected loopback TCP pair: [0] QeLinkC's end, [1] the station's.
struct TcpPair {
  int fd[2] = {-1, -1};
  TcpPair() {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    fd[0] = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(fd[0], reinterpret_cast<sockaddr*>(&a), sizeof a);
    fd[1] = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    const timeval limit{10, 0};  // safety net only
    for (int f : fd) ::setsockopt(f, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  }
  ~TcpPair() {
    for (int f : fd)
      if (f >= 0) ::close(f);
  }
  // Ends one side with a reset instead of an orderly close.
  void reset(int side) {
    linger l{1, 0};
    ::setsockopt(fd[side], SOL_SOCKET, SO_LINGER, &l, sizeof l);
    close(side);
  }
  void close(int side) {
    ::close(fd[side]);
    fd[side] = -1;
  }
};

template <class T>
void write_all(int fd, const T& b) { ASSERT_EQ(::send(fd, b.data(), b.size(), MSG_NOSIGNAL), ssize_t(b.size())); }

// A whole frame from the socket, header included.
Bytes read_frame(int fd) {
  Bytes f(8);
  if (::recv(fd, f.data(), 8, MSG_WAITALL) != 8 || header_length(f.data()) < 2) return {};
  f.resize(size_t(6 + header_length(f.data())));
  const ssize_t rest = ssize_t(f.size()) - 8;
  return ::recv(fd, f.data() + 8, size_t(rest), MSG_WAITALL) == rest ? f : Bytes{};
}

Bytes frame_of(long n, int kind, const Bytes& body) {
  Bytes f(8);
  write_frame_header(f.data(), n, BodyKind(kind));
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

Bytes le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

Bytes cat(std::initializer_list<Bytes> list) {
  Bytes all;
  for (const Bytes& p : list) all.insert(all.end(), p.begin(), p.end());
  return all;
}

class LinkFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    link_keep_running(true);
    link_log_capture(true);
    linkc_setup(pair.fd[0], nullptr);
    linkc().compress = true;
    linkc().task_word = 0x1234;
    links_setup(pair.fd[1], pair.fd[1], nullptr);
    links().compress = true;
  }
  void TearDown() override { link_log_capture(false); }

  TcpPair pair;
};

// A body for which compression saves less than an eighth: QeLinkC takes the
// member, the station keeps the body plain.
Bytes barely_compressible() {
  std::mt19937 random(7);
  for (int zeros = 0; zeros < 400; zeros += 4) {
    Bytes body(200);
    for (auto& b : body) b = uint8_t(random());
    body.insert(body.end(), size_t(zeros), 0);
    Bytes packed(body.size() + 1);
    const long n = compress_body(body.data(), long(body.size()), packed.data(), long(body.size()));
    const long length = long(body.size());
    if (n > 0 && n < length && n >= length - length / 8) return body;
  }
  return {};
}

TEST_F(LinkFrames, EachEndSendsTheDocumentedBytes) {
  const Bytes odd = barely_compressible();
  ASSERT_FALSE(odd.empty());
  // An answer names the task it answers by that task's process id.
  const Bytes pid3 = le32(uint32_t(links_task_pid(3))), pid0 = le32(uint32_t(links_task_pid(0)));
  // An answer sent while the command is executed, with its result word.
  auto answer = [](int32_t c, int t, int32_t result) {
    return [=] {
      links().executing = true;
      links().result = result;
      links_send_frame(c, t, nullptr, 0, 0);
      links().executing = false;
    };
  };
  struct Case {
    const char* what;
    int from;  // 0: QeLinkC, 1: the station
    std::function<void()> send;
    Bytes expected;  // whole frame; empty: check kind and member magic
    int kind;
  } cases[] = {
      {"19-byte body stays plain", 0,
       [] {
         linkc_put_u32(7);
         linkc_put("abcdefghijk", 11);
         linkc_send_frame();
       },
       cat({{'0', '0', '0', '0', '2', '1', 0, 0}, le32(0x1234), le32(7), Bytes{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k'}}),
       0},
      {"1,000 zero bytes go compressed", 0,
       [] {
         const Bytes zeros(996, 0);
         linkc_put(zeros.data(), 996);
         linkc_send_frame();
       },
       {}, 1},
      {"barely compressible body from QeLinkC", 0,
       [&] {
         linkc_put(odd.data(), long(odd.size()) - 4);
         linkc_send_frame();
       },
       {}, 1},
      {"barely compressible body from the station", 1,
       [&] { links_send_frame(300, -1, odd.data() + 8, long(odd.size()) - 8, 0); },
       frame_of(long(odd.size()) + 2, 0, cat({le32(~0u), le32(300), Bytes(odd.begin() + 8, odd.end())})), 0},
      {"keep-alive is kind 2 without a result", 1, [] { links_send_frame(219, -1, nullptr, 0, 0); },
       frame_of(10, 2, cat({le32(~0u), le32(219)})), 2},
      {"173 answer carries the task index", 1, answer(173, 3, 55), frame_of(14, 0, cat({pid3, le32(173), le32(3)})), 0},
      {"105 answer carries the low 16 bits", 1, answer(105, 0, 0x00120034),
       frame_of(14, 0, cat({pid0, le32(105), le32(0x34)})), 0},
      {"105 answer keeps a result of -1", 1, answer(105, 0, -1), frame_of(14, 0, cat({pid0, le32(105), le32(~0u)})), 0},
      {"chunk frame carries the more flag", 1, [] { links_send_frame(216, -1, "xyz", 3, 1); },
       frame_of(17, 0, cat({le32(~0u), le32(216), le32(1), Bytes{'x', 'y', 'z'}})), 0},
  };
  for (const Case& c : cases) {
    c.send();
    const Bytes frame = read_frame(pair.fd[c.from == 0 ? 1 : 0]);
    ASSERT_GE(frame.size(), 10u) << c.what;
    EXPECT_EQ(frame[6], 0) << c.what;
    EXPECT_EQ(frame[7], c.kind) << c.what;
    if (!c.expected.empty())
      EXPECT_EQ(frame, c.expected) << c.what;
    else
      EXPECT_TRUE(frame[8] == 0x1F && frame[9] == 0x8B) << c.what;
  }
}

TEST_F(LinkFrames, CompressedRecordsReadBackIdenticalAtTheOtherEnd) {
  // QeLinkC to the station: two records of one task in one frame.
  Bytes data(1000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i % 7 == 0 ? i : 0);
  linkc_put_u32(40);
  linkc_put(data.data(), long(data.size()));
  linkc_put_u32(41);
  linkc_send_frame();
  int32_t task = 0;
  ASSERT_EQ(links_next_command(&task, 1), 40);
  EXPECT_EQ(task, 0x1234);
  Bytes got(data.size());
  EXPECT_EQ(links_get_bytes(got.data(), long(got.size())), long(got.size()));
  EXPECT_EQ(got, data);
  EXPECT_EQ(links_next_command(&task, 1), 41);
  EXPECT_TRUE(links().in.used_up());
  EXPECT_EQ(links().stats.frames, 1);

  // The station to QeLinkC, as a chunk record.
  links_send_frame(216, -1, data.data(), long(data.size()), 0);
  Bytes chunks(2000);
  EXPECT_EQ(linkc_receive_chunks(chunks.data(), long(chunks.size())), long(data.size()));
  EXPECT_EQ(Bytes(chunks.begin(), chunks.begin() + long(data.size())), data);
}

TEST_F(LinkFrames, QeLinkCRefusesBadHeaders) {
  const std::string marker = kKillMarker;
  const struct {
    std::string bytes;
    int then;  // 0 keep open, 1 orderly close, 2 reset
    const char* log;
  } cases[] = {
      {marker, 0, "connection shutdown (0x202)\n"},
      {marker.substr(1), 0, "connection shutdown (0x202)\n"},
      {marker.substr(2), 0, "connection shutdown (0x202)\n"},
      {marker.substr(3), 0, "connection shutdown (0x202)\n"},
      {"0a1234", 0, "connection shutdown (0x203)\n"},
      {"00001", 2, "connection shutdown (0x201)\n"},
      {"00001", 1, "connection shutdown (0xa)\n"},
  };
  for (const auto& c : cases) {
    TcpPair p;
    linkc_setup(p.fd[0], nullptr);
    link_log_capture(true);
    write_all(p.fd[1], c.bytes);
    if (c.then == 1) p.close(1);
    if (c.then == 2) p.reset(1);
    int32_t task = 0;
    EXPECT_EQ(linkc_next_item(&task, 1), -1) << c.bytes;
    EXPECT_EQ(link_log_taken(), c.log) << c.bytes;
  }
}

TEST_F(LinkFrames, StationRefusesBadHeadersAndShortFrames) {
  const struct {
    Bytes bytes;
    int32_t command;
    const char* log;
  } cases[] = {
      {frame_of(100000, 0, {}), -1, "protocol header damaged\nconnection lost\nsoftware shutdown (0x40101)\n"},
      {Bytes{'0', '0', '0', '0', '0', '0'}, -1, ""},
      {Bytes{'0', '0', '0', '0', '0', '1', 0}, -1, ""},
      {frame_of(2, 0, {}), 0, ""},
  };
  for (const auto& c : cases) {
    TcpPair p;
    links_setup(p.fd[1], p.fd[1], nullptr);
    link_log_capture(true);
    write_all(p.fd[0], c.bytes);
    int32_t task = 99;
    EXPECT_EQ(links_next_command(&task, 1), c.command);
    EXPECT_EQ(link_log_taken(), c.log);
    if (c.command == 0) {
      EXPECT_EQ(task, 0);
    }
  }
}

// The station's event frame overtakes the acknowledgement byte QeLinkC awaits.
TEST_F(LinkFrames, FrameBeforeTheAcknowledgementIsHandledFirst) {
  linkc_put_u32(77);
  linkc_put("pending", 7);
  // One language change (-79, language 7 in source_pos) in the event list.
  const Bytes change = cat({le32(uint32_t(-79)), Bytes(33, 0), Bytes{7, 0}, Bytes(9, 0)});
  int32_t language = -1;
  const auto before = linkc_event_state().change_language;
  linkc_event_state().change_language = [&](int32_t id) { language = id; };
  write_all(pair.fd[1], cat({frame_of(62, 0, cat({le32(0x99), le32(63), le32(1), change})), Bytes{kAckByte}}));
  uint8_t ack = 0xEE;
  EXPECT_EQ(linkc_read_exact(pair.fd[0], &ack, 1, 5), 1);
  EXPECT_EQ(ack, 0);
  linkc_event_state().change_language = before;
  EXPECT_EQ(language, 7);
  EXPECT_EQ(linkc().write_pos, 11);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(linkc().send.data()) + 16, 7), "pending");
  linkc_send_frame();
  EXPECT_EQ(read_frame(pair.fd[1]).size(), 8u + 4 + 11);
}

TEST_F(LinkFrames, DamagedBodiesEndTheLinkCleanly) {
  Bytes zeros(70000, 0), packed(70001);
  const long n = compress_body(zeros.data(), 70000, packed.data(), 70000);
  ASSERT_GT(n, 0);
  packed.resize(size_t(n));
  const Bytes foreign = {'n', 'o', 't', 'g', 'z', 'i', 'p', '!'};
  const struct {
    const char* what;
    Bytes frame;
    bool close;
    std::string linkc_log;
    std::string links_log;
  } cases[] = {
      {"no gzip member", frame_of(10, 1, foreign), false,
       "error in decompress, size=-1\nconnection shutdown (0x212)\n",
       "error in decompress: input_lenght = 8, result=-1\nsoftware shutdown (0x90101)\n"},
      {"member beyond the buffers", frame_of(n + 2, 1, packed), false,
       "error in decompress, size=-1\nconnection shutdown (0x212)\n",
       "error in decompress: input_lenght = " + std::to_string(n) + ", result=-1\nsoftware shutdown (0x90101)\n"},
      {"truncated frame", frame_of(50, 0, Bytes(10, 1)), true, "connection shutdown (0xa)\n",
       "connection closed by peer\nconnection lost\nsoftware shutdown (0x40101)\n"},
  };
  for (const auto& c : cases) {
    for (int end = 0; end < 2; ++end) {
      TcpPair p;
      linkc_setup(p.fd[0], nullptr);
      links_setup(p.fd[1], p.fd[1], nullptr);
      link_log_capture(true);
      write_all(p.fd[end == 0 ? 1 : 0], c.frame);
      if (c.close) p.close(end == 0 ? 1 : 0);
      int32_t task = 0;
      if (end == 0) {
        EXPECT_EQ(linkc_next_item(&task, 1), -1) << c.what;
        EXPECT_EQ(link_log_taken(), c.linkc_log) << c.what;
      } else {
        EXPECT_EQ(links_next_command(&task, 1), -1) << c.what;
        EXPECT_EQ(link_log_taken(), c.links_log) << c.what;
      }
    }
  }
}

// A peer that stops inside a frame fails the read once the stall limit passes;
// QeLinkC retries the body, writing its retry marker each time.
TEST_F(LinkFrames, PeerStoppingInsideAFrameEndsTheRead) {
  const Bytes partial = Bytes(frame_of(50, 0, Bytes(10, 1)));
  linkc().stall_ms = 200;
  write_all(pair.fd[1], partial);
  int32_t task = 0;
  EXPECT_EQ(linkc_next_item(&task, 1), -1);
  EXPECT_EQ(link_log_taken(), "connection shutdown (0x20f)\n");
  std::string retries(6 * 5, 0);
  ASSERT_EQ(::recv(pair.fd[1], retries.data(), retries.size(), MSG_WAITALL), ssize_t(retries.size()));
  EXPECT_EQ(retries, "@@@@S@@@@S@@@@S@@@@S@@@@S@@@@S");

  TcpPair p;
  links_setup(p.fd[1], p.fd[1], nullptr);
  links().stall_ms = 200;
  link_log_capture(true);
  write_all(p.fd[0], partial);
  EXPECT_EQ(links_next_command(&task, 1), -1);
  EXPECT_NE(link_log_taken().find("connection lost"), std::string::npos);
}

// Random headers and bodies: every read ends inside its buffers.
TEST_F(LinkFrames, RandomFramesEndCleanly) {
  std::mt19937 random(110);
  for (int i = 0; i < 200; ++i) {
    Bytes junk(size_t(random() % 300));
    for (auto& b : junk) b = uint8_t(random() % 4 == 0 ? '0' + random() % 10 : random());
    for (int end = 0; end < 2; ++end) {
      int sv[2];
      ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
      write_all(sv[1], junk);
      ::close(sv[1]);
      int32_t task = 0;
      if (end == 0) {
        linkc_setup(sv[0], nullptr);
        while (!linkc().ending) linkc_next_item(&task, 1);
      } else {
        links_setup(sv[0], sv[0], nullptr);
        while (!links().shutting_down) links_next_command(&task, 1);
      }
      ::close(sv[0]);
    }
  }
}

}  // namespace
}  // namespace qe::link
