// The station's connection request, byte for byte, and how it reads
// QeLinkC's answers, good and bad, over a socket pair.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "library/core/fifo.h"
#include "library/core/modules.h"
#include "link/frames/connect_messages.h"
#include "link/frames/link_log.h"
#include "link/station/links_connect.h"
#include "link/station/links_frames.h"
#include "link/station/links_serial.h"
#include "platform/process.h"
#include "link/station/standin_links_session.h"

namespace qe::link {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
Bytes be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }
Bytes cat(std::initializer_list<Bytes> list) {
  Bytes out;
  for (const Bytes& b : list) out.insert(out.end(), b.begin(), b.end());
  return out;
}
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// [0] the station's end, [1] QeLinkC's.
struct Pair {
  int fd[2] = {-1, -1};
  Pair() {
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, fd);
    const timeval limit{10, 0};  // safety net only
    ::setsockopt(fd[1], SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    link_keep_running(true);
    links().shutting_down = false;
    links().swap = false;
    links_setup(fd[0], fd[0], nullptr);
    links_connect() = LinksConnect{};
    links_connect().connection_name = "panel";
    *links_own_entry() = task_entry{};
    links_own_entry()->version = 7406;
    links_set_live_stations(1);
  }
  ~Pair() {
    if (links().recv_socket == fd[0]) ::close(fd[0]);
    ::close(fd[1]);
    links_setup(-1, -1, nullptr);
  }
  Bytes take(size_t n) {
    Bytes b(n);
    const ssize_t got = ::recv(fd[1], b.data(), n, MSG_WAITALL);
    b.resize(got > 0 ? size_t(got) : 0);
    return b;
  }
  void give(const Bytes& b) { ::send(fd[1], b.data(), b.size(), MSG_NOSIGNAL); }
};

std::string own_host() {
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  return name;
}

TEST(SendHeader, MatchesTheHandMadeRequest) {
  const std::string host = own_host();
  ASSERT_FALSE(host.empty());
  struct Case {
    std::vector<const char*> args;
    uint32_t flags;
  } cases[] = {
      {{"QeLinkS", "-user=u", "-password=p", "-c=on", "-e", "abcd", "efg"}, 0x720DF4DD},
      {{"QeLinkS", "-user=u", "-password=p", "-e", "abcd", "efg"}, 0x720DF4DC},
  };
  for (const Case& c : cases) {
    Pair p;
    send_header(int(c.args.size()), c.args.data());
    const Bytes expected = cat({le32(0), le32(7406), le32(50000), le32(c.flags), le32(0xFFFFFFFF),
                                le32(uint32_t(host.size())), le32(1), le32(1), le32(9), Bytes(4, 0),
                                text(host + "u" + "p" + "abcd efg ")});
    EXPECT_EQ(p.take(expected.size()), expected) << std::hex << c.flags;
    EXPECT_EQ(links_connect().command, "abcd efg");
    EXPECT_EQ(links().compress, c.flags & 1);
  }
}

TEST(SendHeader, DefaultsAndTheLastOptionWins) {
  Pair p;
  const char* args[] = {"QeLinkS", "-user=a", "-user=b", "-c=on", "-c=off", "-p", "-connect=x", "-e", "-user=c"};
  send_header(9, args);
  const Bytes head = p.take(40);
  EXPECT_EQ(load_le32(head.data() + 12), 0x720DF4DCu | 0x800 | 0x20);
  EXPECT_EQ(load_le32(head.data() + 24), 1u);  // "b"
  EXPECT_EQ(load_le32(head.data() + 28), 0u);
  EXPECT_EQ(load_le32(head.data() + 32), 8u);  // "-user=c "
  EXPECT_EQ(links_connect().user, "b");

  Pair q;
  const char* none[] = {"QeLinkS"};
  send_header(1, none);
  const Bytes bare = q.take(40);
  EXPECT_EQ(load_le32(bare.data() + 24), 9u);  // "anonymous"
  EXPECT_EQ(load_le32(bare.data() + 32), 0u);
}

// A serial link in this process's own memory, this process standing in
// for QeComm.
struct SerialLink {
  CommLinkRecord* comm;
  SerialLink() {
    CommSettings s;
    s.port = "COM9";
    comm = comm_memory_prepare(s);
    comm_store(comm->comm_pid, qe_dll_getpid());
    links_serial().record = comm;
    links_serial().comm_pid = qe_dll_getpid();
    links_serial().comm_start = platform::process_start_time(qe_dll_getpid());
    link_keep_running(true);
    links().shutting_down = false;
    links_setup(-1, -1, comm);
    links_connect() = LinksConnect{};
    links_connect().connection_name = "objects";
    links_connect().baud = 600;
  }
  ~SerialLink() {
    links_serial() = LinksSerial{};
    links_setup(-1, -1, nullptr);
  }
  std::string sent_host() {
    Bytes b(200);
    const long n = fifo_read_bounded(comm_fifo2(comm), kCommFifo2Capacity, b.data(), long(b.size()));
    b.resize(size_t(n));
    if (n < 40) return "?";
    return std::string(b.begin() + 40, b.begin() + 40 + load_le32(b.data() + 20));
  }
};

TEST(SendHeader, SerialHostAndTransferSize) {
  SerialLink link;
  ASSERT_NE(link.comm, nullptr);
  const char* args[] = {"QeLinkS"};
  struct Case {
    const char* qehost;
    long live;
    const char* host;
    const char* connection_name;
  } cases[] = {
      {nullptr, 1, "CLIENT", "objects"},
      {"panel", 1, "panel", "objects"},
      {"panel", 2, "panel_2", "objects_2"},
  };
  for (const Case& c : cases) {
    if (c.qehost)
      ::setenv("QEHOST", c.qehost, 1);
    else
      ::unsetenv("QEHOST");
    links_set_live_stations(c.live);
    links_connect().connection_name = "objects";
    send_header(1, args);
    EXPECT_EQ(link.sent_host(), c.host);
    EXPECT_EQ(links_connect().connection_name, c.connection_name);
    EXPECT_TRUE(links().compress);  // always on a serial link
    EXPECT_EQ(links_connect().baud, 9600);
  }
  ::unsetenv("QEHOST");
  links_set_live_stations(1);
}

TEST(ReplyReading, AcceptedAnswers) {
  constexpr uint32_t kLseek = 0x20000, kHanded = 0x20000000;
  struct Case {
    const char* name;
    bool port_given;
    Bytes reply;
    ReplyOutcome outcome;
    uint32_t port;
    int32_t link_version;
    int16_t entry_version;
    bool swap;
  } cases[] = {
      {"ok with port", false, cat({text("ok"), le32(7406), le32(29130), le32(0x1200D785)}), ReplyOutcome::kReconnect,
       29130, 7406, 7406, false},
      {"two stray bytes", false, cat({text("xyok"), le32(7406), le32(29131), le32(0)}), ReplyOutcome::kReconnect,
       29131, 7406, 7406, false},
      {"5000", true, cat({text("ok"), le32(5000), le32(0)}), ReplyOutcome::kAccepted, 0, 6000, 6000, false},
      {"5000 lseek", true, cat({text("ok"), le32(5000), le32(kLseek)}), ReplyOutcome::kAccepted, 0, 6100, 6100, false},
      {"other order", false, cat({text("ok"), be32(7406), be32(29132), be32(0)}), ReplyOutcome::kReconnect, 29132,
       7406, 7406, true},
      {"handed over", false, cat({text("ok"), le32(7406), le32(kHanded), le32(kHanded)}), ReplyOutcome::kAccepted, 0,
       7406, 7406, false},
      {"-port= given", true, cat({text("ok"), le32(7406), le32(0)}), ReplyOutcome::kAccepted, 0, 7406, 7406, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pair p;
    links_connect().port_given = c.port_given;
    p.give(c.reply);
    link_log_capture(true);
    const ReplyResult r = links_read_reply();
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.port, c.port);
    EXPECT_EQ(links_connect().link_version, c.link_version);
    EXPECT_EQ(links_own_entry()->version, c.entry_version);
    EXPECT_EQ(links().swap, c.swap);
    EXPECT_NE(link_log_taken().find("\x9dReceived answer: \"ok\""), std::string::npos);
    if (c.outcome == ReplyOutcome::kReconnect) {
      EXPECT_NE(link_log_taken().find("with new port " + std::to_string(c.port)), std::string::npos);
      EXPECT_EQ(links().recv_socket, -1);  // closed for the new connection
    }
    link_log_capture(false);
  }
}

TEST(ReplyReading, SettingsAndTaskEntryBytes) {
  Pair p;
  links_connect().port_given = true;
  p.give(cat({text("ok"), le32(7406), le32(0x1F30C980)}));
  ASSERT_EQ(links_read_reply().outcome, ReplyOutcome::kAccepted);
  const auto* e = reinterpret_cast<const uint8_t*>(links_own_entry());
  EXPECT_EQ(e[120], 1);
  EXPECT_EQ(e[122], 1);
  EXPECT_EQ(e[124], 3);
  EXPECT_EQ(e[126], 0xF);
  EXPECT_EQ(links_connect().settings, 0x10004980u);
  EXPECT_TRUE(links_connect().new_layout);
  EXPECT_FALSE(links_connect().login_due);

  // A later answer never switches a setting off; "ol" asks for the login.
  p.give(cat({text("ol"), le32(7406), le32(0x100)}));
  ASSERT_EQ(links_read_reply().outcome, ReplyOutcome::kAccepted);
  EXPECT_EQ(links_connect().settings, 0x10004980u | 0x100);
  EXPECT_TRUE(links_connect().login_due);
}

TEST(ReplyReading, OldObjectServerGetsTheVersionMessage) {
  Pair p;
  links_connect().port_given = true;
  p.give(cat({text("ok"), le32(4000), le32(0)}));
  const ReplyResult r = links_read_reply();
  EXPECT_EQ(r.outcome, ReplyOutcome::kTooOld);
  EXPECT_EQ(r.message, "\nQeLinkC: 4000 QeLinkS: 7406");
}

TEST(ReplyReading, WrongAnswersSendTheKillMarkerOnce) {
  struct Case {
    const char* name;
    Bytes reply;
    bool close;
    const char* line;
  } cases[] = {
      {"http", text("HTTP/1.0\r\n"), false, "wrong answer: \"HTTP/1.0  \""},
      {"closed", text("ok"), true, "read failed"},
      {"silence", {}, false, "connection timed out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pair p;
    p.give(c.reply);
    if (c.close) ::shutdown(p.fd[1], SHUT_WR);
    link_log_capture(true);
    EXPECT_EQ(links_read_reply().outcome, ReplyOutcome::kRefused);
    EXPECT_NE(link_log_taken().find("\x9dReceived wrong answer"), std::string::npos);
    EXPECT_NE(link_log_taken().find(c.line), std::string::npos) << link_log_taken();
    link_log_capture(false);
    EXPECT_EQ(p.take(16), text("KILLKILLKILLKILL"));
    EXPECT_EQ(links().recv_socket, -1);
  }
}

TEST(ReplyReading, RandomBytesEndTheAttemptCleanly) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    Pair p;
    links_connect().port_given = round & 1;
    Bytes b(random() % 24);
    for (uint8_t& x : b) x = uint8_t(random());
    if (round % 3 == 0 && b.size() > 2) b[random() % (b.size() - 1)] = 'o', b[b.size() - 1] = 'k';
    p.give(b);
    ::shutdown(p.fd[1], SHUT_WR);
    links_read_reply();
  }
}

}  // namespace
}  // namespace qe::link
