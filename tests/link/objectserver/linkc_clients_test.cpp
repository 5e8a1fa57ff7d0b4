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
#include "library/connection/display_name.h"
#include "library/core/fifo.h"
#include "library/core/modules.h"
#include "library/core/signals.h"
#include "library/events/events.h"
#include "library/objects/windows.h"
#include "library/resources/languages.h"
#include "library/transport/api_area.h"
#include "link/frames/frame_format.h"
#include "link/frames/link_log.h"
#include "link/objectserver/linkc_connect.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_tables.h"
#include "link/objectserver/linkc_tasks.h"
#include "server/core/api_area_server.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"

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

// Waits for `done`; the bound is a safety net only.
bool eventually(const std::function<bool()>& done) { return qe::test::poll_for(done, std::chrono::seconds(30)); }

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
  // A resource loaded for the clients: 3 here, 7 on the station.
  rs_map_record* r = rs_map_find(-1);
  std::strcpy(r->name, "panel");
  r->local = 3, r->station = 7, r->owner = 1;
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
    out += std::to_string(code) + " " + std::to_string(ev.rsc) + " " + std::to_string(ev.tree) + " " +
           std::to_string(ev.button) + " " + std::to_string(ev.cursor_x1) + " " +
           std::to_string(ev.cursor_y1) + " " + std::to_string(ev.cursor_x2) + " " + std::to_string(ev.cursor_y2) +
           "\n";
  }
  std::ofstream(dir + "/events.tmp") << out;
  std::rename((dir + "/events.tmp").c_str(), (dir + "/events").c_str());
  for (;;) std::this_thread::sleep_for(100ms);
}

// A process that only waits for its answer: exit 0 for signal 1; 257
// terminates it.
QE_CHILD(linkc_waiter) {
  InitAppl();
  touch(argv[0]);
  if (qe_pause() != 1) return 3;
  touch(std::string(argv[0]) + ".woken");
  while (!exists(argv[1])) tsleep(2);
  return 0;
}

// The language of the display's server into the file argv[0].
QE_CHILD(linkc_language_probe) {
  std::vector<char*> words{const_cast<char*>("probe"), nullptr};
  if (qe_init_appl(1, words.data()) < 1) return 2;
  const int language = qe_set_language(-1, 0, 0);
  qe_deinit_appl();
  std::ofstream(argv[0]) << language;
  return 0;
}

// A client that keeps the server running (it ends with its last client)
// until the file argv[1] appears; argv[0] tells it is connected.
QE_CHILD(linkc_keeper) {
  std::vector<char*> words{const_cast<char*>("keeper"), nullptr};
  if (qe_init_appl(1, words.data()) < 1) return 2;
  touch(argv[0]);
  while (!exists(argv[1])) tsleep(2);
  qe_deinit_appl();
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
    // What does not end by itself is killed there.
    for (pid_t p : children) qe::test::wait_child(p, 5000);
    unsetenv("QEDISPLAY");
  }
  pid_t start_host(const char* flags, std::vector<std::string> args) {
    args.insert(args.begin(), {std::to_string(station.fd[1]), flags, dir.path()});
    const pid_t p = qe::test::spawn_child("linkc_host", args);
    children.push_back(p);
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

// The host's area as a client maps it, to write registrations and read entries.
struct AreaView {
  AreaView() {
    qe::set_display_name(std::getenv("QEDISPLAY"));
    base = static_cast<char*>(qe_shared_memory_open("qeapi"));
    if (!base) return;
    const auto* h = reinterpret_cast<const api_area*>(base);
    tasks = h->max_tasks;
    qe_calculate_api_communication_offsets(&ofs, h->max_tasks, h->records, h->event_size, h->data_size);
  }
  ~AreaView() {
    if (base) qe_shared_memory_close("qeapi");
  }
  task_entry& entry(int i) const { return reinterpret_cast<task_entry*>(base + ofs.offset[QE_OFS_TASK_TABLE])[i]; }
  int32_t count() const { return reinterpret_cast<const api_area*>(base)->task_count; }
  bool registers(const char* name, int32_t pid, int32_t flags) const {
    registration_record r{};
    std::strncpy(r.name, name, sizeof r.name - 1);
    r.pid = r.answer_pid = pid;
    r.parent = -1;
    r.flags = flags;
    auto* fifo = reinterpret_cast<qe_fifo_header*>(base + ofs.offset[QE_OFS_NEW_TASK_FIFO]);
    return qe::fifo_write_whole(fifo, int32_t(sizeof r) * tasks, &r, sizeof r);
  }
  int slot_of(int32_t pid) const {
    for (int i = 0; i < tasks; ++i)
      if (entry(i).pid == pid) return i;
    return -1;
  }
  char* base = nullptr;
  int32_t tasks = 0;
  api_comm_offsets ofs{};
};

// How a process that 257 reached ends.
constexpr int kTerminated = -1000 - SIGTERM;

Bytes event_record(int32_t code, uint8_t rsc, int32_t button, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Bytes b = cat({le32(uint32_t(code)), Bytes{rsc, 2, 0}, le32(uint32_t(x1)), le32(uint32_t(y1)),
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

  // An object event of the station's resource 7, tree 2, then a key with large positions.
  station.send(cat({le32(uint32_t(client)), le32(63), le32(2), event_record(5, 7, 0x41, 10, 20, -1, -1),
                    event_record(-30, 255, 0, 1, 2, 1000, 2000)}));
  ASSERT_TRUE(eventually([&] { return exists(dir.file("events")); }));
  EXPECT_EQ(slurp(dir.file("events")), "5 3 2 65 10 20 -1 -1\n-30 -1 -1 0 1 2 1000 2000\n");

  kill(client, SIGKILL);
  qe::test::wait_child(client, 5000);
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

TEST_F(LinkcClients, ASessionsAreaHasTheDefaultSizes) {
  const pid_t host = start_host("0", {"-tasks=32"});  // as a listener starts a session
  AreaView area;
  ASSERT_NE(area.base, nullptr);
  const auto* h = reinterpret_cast<const api_area*>(area.base);
  EXPECT_EQ(h->base, QE_PSEUDO_BASE);
  EXPECT_EQ(area.tasks, 36);
  EXPECT_EQ(h->data_size, 4000);
  EXPECT_EQ(h->event_size, 4800);
  EXPECT_EQ(area.count(), 1);
  EXPECT_EQ(area.entry(0).pid, host);
}

TEST_F(LinkcClients, RegistrationsAreAnsweredAnnouncedOrRefused) {
  start_host("0", {"-tasks=3"});  // QeLinkC and three clients
  AreaView area;
  ASSERT_NE(area.base, nullptr);
  EXPECT_EQ(area.tasks, 4);
  struct Case {
    const char* name;
    int32_t flags;
    bool answered;  // signal 1; else 257
  };
  // The first was started with "-displaylink"; the last finds the table full.
  const std::vector<Case> cases = {{"wA", 1, true}, {"wB", 0, true}, {"wC", 0, true}, {"wD", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string ready = dir.file(c.name);
    const pid_t w = start("linkc_waiter", {ready, dir.file("stop")});
    ASSERT_TRUE(eventually([&] { return exists(ready); }));
    ASSERT_TRUE(area.registers(c.name, w, c.flags));
    if (c.answered) {
      EXPECT_TRUE(eventually([&] { return exists(ready + ".woken"); }));
      EXPECT_GT(area.slot_of(w), 0);
    } else {
      EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(w, 20000)), kTerminated);
      EXPECT_EQ(area.slot_of(w), -1);
    }
  }
  // Only the ordinary clients were announced, in their order.
  for (const char* name : {"wB", "wC"}) {
    const Bytes hello = station.frame();
    ASSERT_GE(hello.size(), 12u);
    EXPECT_EQ(at32(hello, 4), 173u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(hello.data()) + 8), name);
  }
  EXPECT_TRUE(station.quiet());
  EXPECT_EQ(area.count(), 4);
}

TEST_F(LinkcClients, WithKeepSessionADeadClientsSlotIsFreedAndTheSessionGoesOn) {
  const pid_t host = start_host("0", {"-p"});
  AreaView area;
  ASSERT_NE(area.base, nullptr);
  const pid_t w = start("linkc_waiter", {dir.file("w"), dir.file("stop")});
  ASSERT_TRUE(eventually([&] { return exists(dir.file("w")); }));
  ASSERT_TRUE(area.registers("lonely", w, 0));
  ASSERT_TRUE(eventually([&] { return exists(dir.file("w.woken")); }));
  const int slot = area.slot_of(w);
  ASSERT_GT(slot, 0);
  EXPECT_EQ(at32(station.frame(), 4), 173u);
  EXPECT_EQ(area.count(), 2);
  // A damaged layout word is put back by the next supervision pass.
  auto* header = reinterpret_cast<api_area*>(area.base);
  header->data_size = 1;
  EXPECT_TRUE(eventually([&] { return header->data_size == 4000; }));

  kill(w, SIGKILL);
  qe::test::wait_child(w, 5000);
  const Bytes bye = station.frame();
  ASSERT_GE(bye.size(), 8u);
  EXPECT_EQ(at32(bye, 4), 174u);
  station.send(cat({le32(uint32_t(w)), le32(174), le32(0)}));
  EXPECT_TRUE(eventually([&] { return area.entry(slot).pid == -1 && area.count() == 1; }));
  EXPECT_EQ(waitpid(host, nullptr, WNOHANG), 0);  // still running
  EXPECT_NE(slurp(dir.file("host.log")).find("lonely will be terminated\n"), std::string::npos);
  EXPECT_EQ(slurp(dir.file("host.log")).find("connection shutdown"), std::string::npos);
}

TEST_F(LinkcClients, ALiveOwnerKeepsTheDisplayADeadOnesAreaIsReplaced) {
  const pid_t first = start_host("0", {});
  AreaView area;
  ASSERT_NE(area.base, nullptr);
  std::vector<pid_t> clients;
  for (const char* name : {"kept", "reused"}) {
    const pid_t w = start("linkc_waiter", {dir.file(name), dir.file("stop")});
    ASSERT_TRUE(eventually([&] { return exists(dir.file(name)); }));
    ASSERT_TRUE(area.registers(name, w, 1));
    ASSERT_TRUE(eventually([&] { return exists(dir.file(name) + ".woken"); }));
    clients.push_back(w);
  }

  qe::test::TempDir second;
  const pid_t again = qe::test::spawn_child("linkc_host", {std::to_string(station.fd[1]), "0", second.path()});
  EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(again, 20000)), 1);
  EXPECT_NE(slurp(second.file("host.log")).find("Sarvint9 is already running\n"), std::string::npos);

  // The second client's entry now names a process started at another time:
  // its pid was taken over and that process must be left alone.
  task_entry& reused = area.entry(area.slot_of(clients[1]));
  qe::set_entry_start_time(reused, qe::entry_start_time(reused) + 1);
  kill(first, SIGKILL);
  qe::test::wait_child(first, 5000);

  qe::test::TempDir third;
  const pid_t next = qe::test::spawn_child("linkc_host", {std::to_string(station.fd[1]), "0", third.path()});
  children.push_back(next);
  ASSERT_TRUE(eventually([&] { return exists(third.file("host.ready")); }));
  EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(clients[0], 20000)), kTerminated);
  EXPECT_EQ(kill(clients[1], 0), 0);
  touch(third.file("stop"));
  EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(next, 20000)), 0);
}

TEST_F(LinkcClients, ASecondSessionHandsItsLanguageToTheDisplaysServer) {
  qe::test::ServerGuard server(std::getenv("QEDISPLAY"));
  ASSERT_TRUE(eventually([&] {
    AreaView area;
    return area.base && *reinterpret_cast<const int32_t*>(area.base + area.ofs.offset[QE_OFS_READY]) != 0;
  }));
  start("linkc_keeper", {dir.file("kept"), dir.file("stop")});
  ASSERT_TRUE(eventually([&] { return exists(dir.file("kept")); }));
  auto language = [&] {
    std::remove(dir.file("language").c_str());
    const pid_t probe = qe::test::spawn_child("linkc_language_probe", {dir.file("language")});
    EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(probe, 30000)), 0);
    return std::atoi(slurp(dir.file("language")).c_str());
  };
  const int before = language();
  std::string code;
  for (const char* c : {"de", "fr", "en"})
    if (code.empty() && qe_get_lang_id(c) >= 0 && qe_get_lang_id(c) != before) code = c;
  ASSERT_FALSE(code.empty());

  const pid_t again = qe::test::spawn_child("linkc_host", {std::to_string(station.fd[1]), "0", dir.path(), "-l=" + code});
  EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(again, 30000)), 1);
  EXPECT_NE(slurp(dir.file("host.log")).find("Sarvint9 is already running\n"), std::string::npos);
  EXPECT_EQ(language(), qe_get_lang_id(code.c_str()));
}

}  // namespace
