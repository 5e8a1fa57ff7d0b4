// QeLinkC reading a station's connection request over a socket pair and over
// the serial link's fifo, the display names it gives, and its answers.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "library/core/fifo.h"
#include "library/core/modules.h"
#include "link/frames/connect_messages.h"
#include "link/frames/link_log.h"
#include "link/objectserver/linkc_connect.h"
#include "link/objectserver/linkc_frames.h"

namespace qe::link {
namespace {

using Bytes = std::vector<uint8_t>;

struct Request {
  uint32_t word0 = 0;
  uint32_t version = 7406;
  uint32_t baud = 50000;
  uint32_t flags = 0x720DF4DD;
  uint32_t language = 0xFFFFFFFF;
  std::string host = "panel", user = "u", password = "p", command = "abcd efg ";
  bool other_order = false;
  long host_length = -1;  // as written, when not the host's size

  Bytes bytes() const {
    Bytes out;
    auto put = [&](uint32_t v) {
      for (int i = 0; i < 4; ++i) out.push_back(uint8_t(other_order ? v >> (24 - 8 * i) : v >> (8 * i)));
    };
    for (uint32_t w : {word0, version, baud, flags, language,
                       uint32_t(host_length < 0 ? host.size() : size_t(host_length)), uint32_t(user.size()),
                       uint32_t(password.size()), uint32_t(command.size())})
      put(w);
    if (version > 400) out.insert(out.end(), {'E', 'N', 0, 0});
    for (const std::string* s : {&host, &user, &password, &command}) out.insert(out.end(), s->begin(), s->end());
    return out;
  }
};

struct Case {
  const char* name;
  Request request;
  bool accepted;
};

std::vector<Case> request_cases() {
  std::vector<Case> c;
  auto add = [&](const char* name, bool accepted, auto change) {
    Request r;
    change(r);
    c.push_back({name, r, accepted});
  };
  add("plain", true, [](Request&) {});
  add("version 399", false, [](Request& r) { r.version = 399; });
  add("version 400", true, [](Request& r) { r.version = 400; });
  add("version 20000", true, [](Request& r) { r.version = 20000; });
  add("version 20001", false, [](Request& r) { r.version = 20001; });
  add("other order", true, [](Request& r) { r.other_order = true; });
  add("word 0 upper bits", false, [](Request& r) { r.word0 = 0x10000; });
  add("language 0x10000", false, [](Request& r) { r.language = 0x10000; });
  add("language 3", true, [](Request& r) { r.language = 3; });
  add("host 255", true, [](Request& r) { r.host = std::string(255, 'h'); });
  add("host 256", false, [](Request& r) { r.host = std::string(256, 'h'); });
  add("user 256", false, [](Request& r) { r.user = std::string(256, 'u'); });
  add("password 256", false, [](Request& r) { r.password = std::string(256, 'p'); });
  add("command 999", true, [](Request& r) { r.command = std::string(999, 'c'); });
  add("command 1000", false, [](Request& r) { r.command = std::string(1000, 'c'); });
  add("host with a slash", false, [](Request& r) { r.host = "pa/nel"; });
  add("host with a blank", false, [](Request& r) { r.host = "pa nel"; });
  add("host with a line feed", false, [](Request& r) { r.host = "panel\nx"; });
  add("closed before the texts", false, [](Request& r) { r.host_length = 200; });
  return c;
}

void fresh_state(LinkcRole role) {
  link_keep_running(true);
  linkc().ending = false;
  linkc().swap = false;
  linkc().largest_transfer = kLinkcMaxSlice;
  linkc_settings() = LinkcSettings{};
  linkc_settings().role = role;
  linkc_settings().serial_port = "COM9";
  linkc_settings().hosts_table_used = false;
}

TEST(ConnectRequest, NetworkRequestsAcceptedAndRefused) {
  for (const Case& c : request_cases()) {
    SCOPED_TRACE(c.name);
    int fd[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0);
    fresh_state(LinkcRole::kPortSession);
    linkc_setup(fd[0], nullptr);
    const Bytes b = c.request.bytes();
    ASSERT_EQ(::send(fd[1], b.data(), b.size(), MSG_NOSIGNAL), ssize_t(b.size()));
    ::shutdown(fd[1], SHUT_WR);
    ConnectRequest r;
    const long version = linkc_read_connect_request(fd[0], &r, "10.0.0.7");
    EXPECT_EQ(version >= 0, c.accepted);
    if (c.accepted) {
      EXPECT_EQ(version, long(c.request.version));
      EXPECT_EQ(linkc().swap, c.request.other_order);
      EXPECT_EQ(r.command, c.request.command);
      EXPECT_EQ(r.password, c.request.password);
    }
    ::close(fd[0]);
    ::close(fd[1]);
  }
}

TEST(ConnectRequest, SerialRequestsCheckedTheSameWay) {
  CommSettings settings;
  settings.port = "COM9";
  CommLinkRecord* comm = comm_memory_prepare(settings);
  ASSERT_NE(comm, nullptr);
  comm_store(comm->comm_pid, qe_dll_getpid());
  for (const Case& c : request_cases()) {
    // The fifo ends where a request would go on: those wait for the rest.
    if (!c.accepted && std::string(c.name) == "closed before the texts") continue;
    SCOPED_TRACE(c.name);
    fresh_state(LinkcRole::kSerial);
    linkc_setup(-1, comm);
    comm_drop_input(comm);
    const Bytes b = c.request.bytes();
    ASSERT_EQ(fifo_write_bounded(comm_fifo1(comm), kCommFifo1Capacity, b.data(), long(b.size())), long(b.size()));
    ConnectRequest r;
    EXPECT_EQ(linkc_read_connect_request(-1, &r, "") >= 0, c.accepted);
    if (c.accepted) {
      EXPECT_EQ(r.baud, c.request.baud);
    }
  }
  linkc_setup(-1, nullptr);
}

TEST(ConnectRequest, SlowFirstBytesRefusedAfterFiveSeconds) {
  int fd[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0);
  fresh_state(LinkcRole::kListener);
  linkc_setup(fd[0], nullptr);
  const Bytes b = Request{}.bytes();
  ::send(fd[1], b.data(), 7, MSG_NOSIGNAL);
  ConnectRequest r;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(linkc_read_connect_request(fd[0], &r, "10.0.0.7"), -1);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5000));
  ::close(fd[0]);
  ::close(fd[1]);
}

TEST(ConnectRequest, SettingsLogAndLargestTransfer) {
  int fd[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0);
  fresh_state(LinkcRole::kListener);
  linkc_setup(fd[0], nullptr);
  Request q;
  q.host = "panel.example";
  q.baud = 9000;
  q.password = "secret";
  const Bytes b = q.bytes();
  ::send(fd[1], b.data(), b.size(), MSG_NOSIGNAL);
  link_log_capture(true);
  ConnectRequest r;
  ASSERT_EQ(linkc_read_connect_request(fd[0], &r, "10.0.0.7"), 7406);
  EXPECT_EQ(link_log_taken(), "connection requested from \"panel:0\", \"10.0.0.7\"\n");
  link_log_capture(false);
  EXPECT_EQ(r.display, "panel:0");
  EXPECT_EQ(r.language_code, "EN");
  EXPECT_EQ(linkc().largest_transfer, 9000);
  EXPECT_EQ(linkc_settings().flags, 0x720DF4DDu & kReqKeptMask);
  EXPECT_EQ(linkc_settings().forwarder_mode, 4);
  EXPECT_TRUE(linkc().compress);
  ::close(fd[0]);
  ::close(fd[1]);
}

TEST(ConnectRequest, RandomBytesNeverCrashTheReader) {
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    int fd[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0);
    fresh_state(LinkcRole::kPortSession);
    linkc_setup(fd[0], nullptr);
    Bytes b = Request{}.bytes();
    // Damage a valid request here and there, or send noise.
    if (round % 2)
      for (int i = 0; i < 4; ++i) b[random() % b.size()] = uint8_t(random());
    else
      for (uint8_t& x : b) x = uint8_t(random());
    b.resize(random() % (b.size() + 1));
    ::send(fd[1], b.data(), b.size(), MSG_NOSIGNAL);
    ::shutdown(fd[1], SHUT_WR);
    ConnectRequest r;
    linkc_read_connect_request(fd[0], &r, "");
    ::close(fd[0]);
    ::close(fd[1]);
  }
}

TEST(DisplayName, FromTheHostTextAndTheHostTable) {
  fresh_state(LinkcRole::kListener);
  struct Case {
    const char* host_text;
    const char* table;  // null: no host table
    const char* display;
  } cases[] = {
      {"panel.example", nullptr, "panel:0"},
      {"panel.example", "panel:0 a\npanel:1 b\n", "panel:2"},
      {"panel_3", nullptr, "panel:0"},
      {"_3", nullptr, "_3:0"},
      {"", nullptr, ":0"},
      {"lab-2", "other:0 x\n", "lab-2:0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host_text);
    linkc_settings().hosts_table_used = c.table != nullptr;
    if (c.table) {
      auto* p = static_cast<char*>(qe_create_shared_memory("QeHosts", 4096, QE_MODULE_PLAIN_NAME));
      ASSERT_NE(p, nullptr);
      std::memset(p, 0, 4096);
      std::strcpy(p, c.table);
    }
    std::string host, display;
    ASSERT_TRUE(linkc_display_name(c.host_text, &host, &display));
    EXPECT_EQ(display, c.display);
    if (c.table) qe_free_shared_memory("QeHosts");
  }
  std::string host, display;
  for (const char* bad : {"pa/nel", "pa nel", "pa\nnel", "a;b"}) EXPECT_FALSE(linkc_display_name(bad, &host, &display));
}

TEST(AcceptReply, LayoutByRoleAndVersion) {
  struct Case {
    LinkcRole role;
    uint32_t request_flags;
    size_t size;
    uint32_t version;  // after the request
    uint32_t flags;
  } cases[] = {
      {LinkcRole::kListener, 0x720DF4DD, 14, 7406, 0x7203D785},
      {LinkcRole::kPortSession, 0x720DF4DC, 10, 7406, 0x7203D784},
      {LinkcRole::kHandedOver, 0x720DF4DD, 14, 7406, 0x7203D785},
      {LinkcRole::kPortSession, 0x720DF4DD & ~kReqNewNumbering, 10, 5000, 0x7203D785},
      {LinkcRole::kPortSession, 0x720DF4DD | kReqNoShutdown, 10, 7406, 0x7203DF85},
  };
  for (const Case& c : cases) {
    int fd[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0);
    fresh_state(c.role);
    linkc_setup(fd[0], nullptr);
    Request q;
    q.flags = c.request_flags;
    const Bytes b = q.bytes();
    ::send(fd[1], b.data(), b.size(), MSG_NOSIGNAL);
    ConnectRequest r;
    ASSERT_EQ(linkc_read_connect_request(fd[0], &r, "10.0.0.7"), 7406);
    ASSERT_EQ(linkc_send_accept(fd[0], 29130, false), long(c.size));
    Bytes a(c.size + 1);
    ASSERT_EQ(::recv(fd[1], a.data(), a.size(), MSG_DONTWAIT), ssize_t(c.size));
    EXPECT_EQ(std::string(a.begin(), a.begin() + 2), "ok");
    EXPECT_EQ(load_le32(&a[2]), c.version);
    const size_t at = c.role == LinkcRole::kListener ? 10 : 6;
    if (c.role == LinkcRole::kListener) {
      EXPECT_EQ(load_le32(&a[6]), 29130u);
    }
    EXPECT_EQ(load_le32(&a[at]), c.flags) << std::hex << load_le32(&a[at]);
    if (c.role == LinkcRole::kHandedOver) {
      EXPECT_EQ(load_le32(&a[10]), c.flags);
    }
    ::close(fd[0]);
    ::close(fd[1]);
  }
}

TEST(AcceptReply, VersionStaysNewOnceAStationHadBit28) {
  fresh_state(LinkcRole::kPortSession);
  EXPECT_EQ(linkc_settings().answer_version, 5000u);
  for (uint32_t flags : {0x720DF4DDu, 0x620DF4DDu}) {
    int fd[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0);
    linkc_setup(fd[0], nullptr);
    Request q;
    q.flags = flags;
    const Bytes b = q.bytes();
    ::send(fd[1], b.data(), b.size(), MSG_NOSIGNAL);
    ConnectRequest r;
    ASSERT_EQ(linkc_read_connect_request(fd[0], &r, ""), 7406);
    EXPECT_EQ(linkc_settings().answer_version, 7406u);
    ::close(fd[0]);
    ::close(fd[1]);
  }
}

}  // namespace
}  // namespace qe::link
