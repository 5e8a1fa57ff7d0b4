// QeLinkC's clients as real processes: a host process runs QeLinkC's area and
// loop on one end of a socket pair, the test plays the station on the other,
// and client programs register, take events and die.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "library/connection/connect.h"
#include "library/core/fifo.h"
#include "library/core/modules.h"
#include "library/core/signals.h"
#include "library/events/events.h"
#include "library/transport/api_area.h"
#include "link/frames/frame_format.h"
#include "link/frames/link_log.h"
#include "link/objectserver/linkc_connect.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_tasks.h"
#include "server/core/api_area_server.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"

namespace {

using namespace std::chrono_literals;
using namespace qe::link;
using Bytes = std::vector<uint8_t>;

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
void touch(const std::string& path) { std::ofstream(path) << "x"; }
std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Waits in steps for `done`; the limit is a safety net only.
bool eventually(const std::function<bool()>& done, int ms = 20000) {
  for (int waited = 0; waited < ms && !done(); waited += 10) std::this_thread::sleep_for(10ms);
  return done();
}

Bytes le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
uint32_t at32(const Bytes& b, size_t i) { return b[i] | b[i + 1] << 8 | b[i + 2] << 16 | uint32_t(b[i + 3]) << 24; }
Bytes cat(std::initializer_list<Bytes> list) {
  Bytes all;
  for (const Bytes& p : list) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// QeLinkC's loop in small: registrations, the station's frames and a
// supervision pass every 500 ms, until the session ends or "stop" appears.
// argv: socket, request flags, directory, then QeLinkC's arguments.
QE_CHILD(linkc_host) {
  const int fd = std::atoi(argv[0]);
  const std::string dir = argv[2];
  std::freopen((dir + "/host.log").c_str(), "w", stdout);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  dup2(fileno(stdout), 2);
  link_keep_running(true);
  linkc_setup(fd, nullptr);
  linkc_settings().flags = uint32_t(std::strtoul(argv[1], nullptr, 0));
  std::vector<char*> args{const_cast<char*>("QeLinkC")};
  for (int i = 3; i < argc; ++i) args.push_back(argv[i]);
  linkc_create_api_area(int(args.size()), args.data());
  touch(dir + "/host.ready");
  uint32_t last = qe_get_ticks();
  qe::ServerArea& a = qe::server_area();
  while (!linkc().ending && !exists(dir + "/stop")) {
    while (qe::fifo_used_bounded(a.new_task_fifo(), a.new_task_fifo_capacity()) >= 80) linkc_accept_client(true);
    pollfd p{fd, POLLIN, 0};
    if (linkc().in.left() >= 4 || poll(&p, 1, 0) > 0) {
      int32_t task = 0;
      linkc_next_item(&task, 0);
    }
    if (qe_get_ticks() - last >= 500) {
      last = qe_get_ticks();
      linkc_supervise_tasks();
    }
    std::this_thread::sleep_for(10ms);
  }
  return 0;
}

// A client program: registers, waits for its proxy index (argv[1]) in its
// entry, reads two events into "events" and stays until killed.
QE_CHILD(linkc_client) {
  const std::string dir = argv[0];
  std::vector<char*> words{const_cast<char*>("panelclient"), nullptr};
  if (qe_init_appl(1, words.data()) < 1) return 2;
  const task_entry& e = qe_get_task_table()[qe_get_task_table_id()];
  if (!eventually([&] { return e.wake_window == std::atoi(argv[1]); })) return 3;
  touch(dir + "/registered");
  std::string out;
  for (int k = 0; k < 2; ++k) {
    const int code = qe_event();
    Qe_event ev;
    qe_get_event_info(&ev);
    out += std::to_string(code) + " " + std::to_string(ev.button) + " " + std::to_string(ev.cursor_x1) + " " +
           std::to_string(ev.cursor_y1) + " " + std::to_string(ev.cursor_x2) + " " + std::to_string(ev.cursor_y2) +
           "\n";
  }
  std::ofstream(dir + "/events.tmp") << out;
  std::rename((dir + "/events.tmp").c_str(), (dir + "/events").c_str());
  for (;;) std::this_thread::sleep_for(100ms);
}

// A process that only waits for its answer: exit 0 for signal 1; 257 ends it with 1.
QE_CHILD(linkc_waiter) {
  InitAppl();
  touch(argv[0]);
  if (qe_pause() != 1) return 3;
  touch(std::string(argv[0]) + ".woken");
  while (!exists(argv[1])) std::this_thread::sleep_for(20ms);
  return 0;
}

// The station's end of the link.
struct Station {
  int fd[2] = {-1, -1};
  Station() {
    socketpair(AF_UNIX, SOCK_STREAM, 0, fd);
    const timeval limit{20, 0};  // safety net only
    setsockopt(fd[0], SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  }
  ~Station() {
    for (int f : fd) close(f);
  }
  // The body of the next frame from QeLinkC (task word first), empty when none came.
  Bytes frame() {
    Bytes head(8);
    if (recv(fd[0], head.data(), 8, MSG_WAITALL) != 8) return {};
    Bytes body(size_t(header_length(head.data()) - 2));
    return recv(fd[0], body.data(), body.size(), MSG_WAITALL) == ssize_t(body.size()) ? body : Bytes{};
  }
  bool quiet() {
    pollfd p{fd[0], POLLIN, 0};
    return poll(&p, 1, 0) == 0;
  }
  void send(const Bytes& body) {
    Bytes f(8);
    write_frame_header(f.data(), long(body.size()) + 2, kBodyPlain);
    f.insert(f.end(), body.begin(), body.end());
    ASSERT_EQ(::send(fd[0], f.data(), f.size(), MSG_NOSIGNAL), ssize_t(f.size()));
  }
};

class LinkcClients : public ::testing::Test {
 protected:
  void SetUp() override { setenv("QEDISPLAY", ("linkcl" + std::to_string(getpid()) + "x" + std::to_string(++serial)).c_str(), 1); }
  void TearDown() override {
    touch(dir.file("stop"));
    for (pid_t p : children) {
      kill(p, SIGKILL);
      qe::test::wait_child(p, 5000);
    }
    unsetenv("QEDISPLAY");
  }
  pid_t start_host(const char* flags, std::vector<std::string> args) {
    args.insert(args.begin(), {std::to_string(station.fd[1]), flags, dir.path()});
    const pid_t p = qe::test::spawn_child("linkc_host", args);
    EXPECT_TRUE(eventually([&] { return exists(dir.file("host.ready")); }));
    return p;
  }
  pid_t start(const std::string& name, const std::vector<std::string>& args) {
    const pid_t p = qe::test::spawn_child(name, args);
    children.push_back(p);
    return p;
  }
  int host_exit(pid_t host) { return qe::test::exit_code(qe::test::wait_child(host, 20000)); }

  static inline int serial = 0;
  qe::test::TempDir dir;
  Station station;
  std::vector<pid_t> children;
};

Bytes event_record(int32_t code, int32_t button, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Bytes b = cat({le32(uint32_t(code)), Bytes{255, 0xff, 0xff}, le32(uint32_t(x1)), le32(uint32_t(y1)),
                 le32(uint32_t(x2)), le32(uint32_t(y2)), le32(uint32_t(button)), le32(~0u), Bytes{255, 255},
                 Bytes{0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, Bytes{0}, le32(~0u), Bytes{0xfb, 0xff, 7, 0}});
  return b;
}

TEST_F(LinkcClients, ClientIsAnnouncedTakesEventsAndIsRemovedWhenKilled) {
  const pid_t host = start_host("0x80", {"-tasks=7"});
  const pid_t client = start("linkc_client", {dir.path(), "5"});

  const Bytes hello = station.frame();
  ASSERT_GE(hello.size(), 8u + 12 + 8);
  EXPECT_EQ(at32(hello, 0), uint32_t(client));
  EXPECT_EQ(at32(hello, 4), 173u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(hello.data()) + 8), "panelclient");
  EXPECT_EQ(at32(hello, 8 + 12), uint32_t(client));
  station.send(cat({le32(uint32_t(client)), le32(173), le32(5)}));
  ASSERT_TRUE(eventually([&] { return exists(dir.file("registered")); }));

  station.send(cat({le32(uint32_t(client)), le32(63), le32(2), event_record(5, 0x41, 10, 20, -1, -1),
                    event_record(-30, 0, 1, 2, 1000, 2000)}));
  ASSERT_TRUE(eventually([&] { return exists(dir.file("events")); }));
  EXPECT_EQ(slurp(dir.file("events")), "5 65 10 20 -1 -1\n-30 0 1 2 1000 2000\n");

  kill(client, SIGKILL);
  const Bytes bye = station.frame();
  ASSERT_GE(bye.size(), 8u);
  EXPECT_EQ(at32(bye, 0), uint32_t(client));
  EXPECT_EQ(at32(bye, 4), 174u);
  station.send(cat({le32(uint32_t(client)), le32(174), le32(0)}));
  EXPECT_EQ(host_exit(host), 0);
  const std::string log = slurp(dir.file("host.log"));
  EXPECT_NE(log.find("panelclient will be terminated\n"), std::string::npos) << log;
  EXPECT_NE(log.find("connection shutdown (0x101)\n"), std::string::npos) << log;
}

}  // namespace
