// Both ends of the display link over a serial line: QeLinkC and QeLinkS as
// real processes, each with its own QeComm on one end of a
// pseudo-terminal pair that the test relays, a Sarvint9 on the memory
// display at the station and a client of QeLinkC's display.
#include <crypt.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "library/connection/error_report.h"
#include "library/core/fifo.h"
#include "library/events/events.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"
#include "library/transport/api_area.h"
#include "library/transport/transport.h"
#include "link/station/links_station.h"
#include "tests/server/server_support.h"
#include "tests/link/objectserver/qelinkc_support.h"
#include "tests/link/serial/comm_pair.h"
#include "tests/link/serial/comm_install.h"
#include "tests/support/poll.h"

// A client of QeLinkC's display: writes "ready <pid>" into argv[0], then
// each event it reads ("code object button") until one for object 5.
QE_CHILD(serial_client) {
  const std::string out = argv[0];
  std::vector<char*> words{const_cast<char*>("serialclient"), nullptr};
  if (qe_init_appl(1, words.data()) < 1) return 2;
  std::string lines = "ready " + std::to_string(getpid()) + "\n";
  qe::test::write_file(out, lines);
  for (int n = 0; n < 20; ++n) {
    const int code = qe_event();
    Qe_event e{};
    qe_get_event_info(&e);
    lines += std::to_string(code) + " " + std::to_string(e.object) + " " + std::to_string(e.button) + "\n";
    qe::test::write_file(out, lines);
    if (e.object == 5) break;
  }
  qe_deinit_appl();
  return 0;
}

namespace qe::link::test {
namespace {

using qe::test::AreaView;
using qe::test::ServerGuard;

constexpr int kSafetyMs = 30000;
constexpr int32_t kTaskIndexShift = 24;

std::string text16(const task_entry* e, size_t offset) {
  const auto* p = reinterpret_cast<const uint8_t*>(e) + offset;
  std::string s;
  for (size_t i = 0; i + 1 < 128 && p[2 * i]; ++i) s += char(p[2 * i]);
  return s;
}

// Queues an event for task t of the station's server as a station program would.
bool queue_event(AreaView& area, int32_t t, int32_t object, int32_t button) {
  auto* m = reinterpret_cast<task_module*>(area.module(t));
  Qe_event e{};
  for (int32_t* w = &e.window_id; w <= &e.intern[3]; ++w) *w = -1;
  e.object = object;
  e.button = button;
  e.from = int32_t(getpid());
  unsigned char bytes[48];
  raw_event_store(encode_client_event(e), bytes);
  if (!fifo_write_whole(&m->events.fifo, area.header()->event_size, bytes, sizeof bytes)) return false;
  __atomic_add_fetch(&m->events.count, 1, __ATOMIC_ACQ_REL);
  return true;
}

// The first request a block of the station carried: its bytes after "<s>[len][crc]".
std::string first_block(const std::string& line) {
  const size_t at = line.find("<s>[");
  if (at == std::string::npos) return {};
  const size_t close = line.find(']', at);
  const size_t data = line.find(']', close + 1);
  if (close == std::string::npos || data == std::string::npos) return {};
  const size_t n = std::stoul(line.substr(at + 4, close - at - 4), nullptr, 16);
  return line.substr(data + 1, n);
}

class QeLinkSerialPair : public ::testing::Test {
 protected:
  QeLinkSerialPair()
      : station_display_(qe::test::unique_display("lsp")), server_(station_display_), relay_(pty_[0].master, pty_[1].master) {}

  void SetUp() override {
    ASSERT_EQ(InitAppl(), 1);
    ASSERT_TRUE(station_.open(station_display_));
    const int n = 1000 + int(getpid() % 4000) * 2;
    port_[0] = "COM" + std::to_string(n);
    port_[1] = "COM" + std::to_string(n + 1);
    ASSERT_TRUE(install_comm(dir_.file("BIN")));
    // The line monitor "-m" starts loads its form from the installation.
    std::filesystem::create_directory_symlink(QE_BINARY_DIR "/RSC", install_.path() + "/RSC");
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    env_ = {{"PATH", dir_.file("BIN") + ":" + path},
            {"USER_PATH", dir_.path()},
            {"SARVINT9", install_.path()},
            {"QE_SERIAL_PORTS", port_[0] + "=" + pty_[0].slave_path + "," + port_[1] + "=" + pty_[1].slave_path}};
    write_accounts();
    relay_.start();
  }
  void TearDown() override {
    for (pid_t p : pids_)
      if (p > 0) {
        ::kill(p, SIGKILL);
        qe::test::wait_child(p, 5000);
      }
    for (const std::string& port : port_) {
      for (pid_t p : processes_with("-fifo=QeComm." + port)) ::kill(p, SIGKILL);
      for (pid_t p : processes_with("QeComMonitor -s=" + port)) ::kill(p, SIGKILL);
      char name[QE_MODULE_NAME_MAX + 1];
      if (comm_memory_name(port.c_str(), name, sizeof name)) qe_free_shared_memory(name);
    }
    relay_.stop();
  }
  void write_accounts() {
    crypt_data data{};
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    ASSERT_NE(crypt_gensalt_rn("$6$", 0, nullptr, 0, salt, sizeof salt), nullptr);
    const std::string dir = dir_.path() + "/USER/" + port_[0];
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/QeLinkC.access";
    std::ofstream(file) << "account:u:" << crypt_r("right", salt, &data) << "\n";
    ::chmod(file.c_str(), 0600);
  }
  pid_t run(const std::vector<std::string>& argv, const std::string& log,
            std::vector<std::pair<std::string, std::string>> more = {}) {
    auto env = env_;
    env.insert(env.end(), more.begin(), more.end());
    const pid_t pid = qe::test::start_process(argv, env, log);
    pids_.push_back(pid);
    return pid;
  }
  int32_t station_index(pid_t links) {
    for (int32_t i = 1; i < station_.tasks(); ++i)
      if (station_.entry(i)->pid == links && station_.entry(i)->registration_tick) return i;
    return -1;
  }
  int32_t proxy_of(pid_t links, pid_t pid) {
    const int32_t want = int32_t(pid) | station_index(links) << kTaskIndexShift;
    for (int32_t i = 1; i < station_.tasks(); ++i)
      if (station_.entry(i)->pid == want && station_.entry(i)->registration_tick) return i;
    return -1;
  }

  std::string station_display_;
  ServerGuard server_;
  AreaView station_, objectserver_;
  qe::test::TempDir dir_, install_;
  Pty pty_[2];
  Relay relay_;
  std::string port_[2];
  std::vector<std::pair<std::string, std::string>> env_;
  std::vector<pid_t> pids_;
};

TEST_F(QeLinkSerialPair, ClientOverTheLineGetsItsProxyAndEvents) {
  const std::string c_log = dir_.file("qelinkc.log"), s_log = dir_.file("qelinks.log"), out = dir_.file("client");
  run({QE_BINARY_DIR "/bin/QeLinkC", "-s=" + port_[0], "-e", qe::test::self_exe(), "--qe-child=serial_client", out},
      c_log);
  // (Its "waiting" stands between the line's handshake and the station's
  // request; the session test on a scripted line looks at it.)
  ASSERT_TRUE(eventually([&] { return objectserver_.open(port_[0], 100); })) << slurp(c_log);

  const pid_t links = run({QE_BINARY_DIR "/bin/QeLinkS", "-s=" + port_[1], "-user=u", "-password=right", "-debug", "-m"},
                          s_log, {{"QEDISPLAY", station_display_}});
  ASSERT_TRUE(eventually([&] { return text16(objectserver_.entry(0), 128) == "connected"; }))
      << slurp(c_log) << slurp(s_log);
  EXPECT_STREQ(objectserver_.entry(0)->redirect, "38400");
  ASSERT_TRUE(eventually([&] {
    const int32_t i = station_index(links);
    return i > 0 && links_task_text(*station_.entry(i)) == "connected";
  })) << slurp(s_log);

  // The station's request: transfer size 38400 and compressed frames.
  const std::string request = first_block(relay_.seen(1));
  ASSERT_GE(request.size(), 40u) << relay_.seen(1);
  EXPECT_EQ(load_le32(reinterpret_cast<const uint8_t*>(request.data()) + 8), 38400u);
  EXPECT_EQ(load_le32(reinterpret_cast<const uint8_t*>(request.data()) + 12) & 1, 1u);

  // The "-e" client registers; its proxy appears at the station.
  pid_t client = -1;
  ASSERT_TRUE(eventually([&] {
    const std::string text = slurp(out);
    if (text.rfind("ready ", 0) != 0) return false;
    client = std::atoi(text.c_str() + 6);
    return client > 0;
  })) << slurp(c_log);
  int32_t proxy = -1;
  ASSERT_TRUE(eventually([&] { return (proxy = proxy_of(links, client)) > 0; })) << slurp(s_log);
  EXPECT_EQ(links_connection_name(*station_.entry(proxy)), port_[1]);

  // A station program's event for the proxy reaches the client.
  ASSERT_TRUE(queue_event(station_, proxy, 5, 0x31));
  ASSERT_TRUE(eventually([&] { return slurp(out).find(" 5 49\n") != std::string::npos; }))
      << slurp(out) << slurp(s_log);
  // "-m" started the line monitor at the station, for this port.
  int32_t monitor = -1;
  ASSERT_TRUE(eventually([&] {
    for (int32_t i = 1; i < station_.tasks(); ++i) {
      const task_entry* e = station_.entry(i);
      if (e->pid > 0 && e->registration_tick && text16(e, 0) == "QeComMonitor" && e->resources[0] != 255)
        monitor = i;
    }
    return monitor > 0;
  })) << slurp(s_log);
  // Its form names the port and shows QeComm running (pool entry 5 in object 10).
  ::setenv("QEDISPLAY", station_display_.c_str(), 1);
  ASSERT_GE(qe::test::connect_as("reader"), 1);
  qe_error_action(QE_ERROR_NOTE, nullptr);
  // Of the monitor's resources, the one whose form names the port.
  auto shown = [&](int object) {
    for (uint8_t rsc : station_.entry(monitor)->resources) {
      char port[512] = {}, text[512] = {};
      if (rsc == 255 || qe__rs_change(rsc) < 0) continue;
      qe_get_textA(0, 7, port, 0);
      if (port != port_[1]) continue;
      qe_get_textA(0, object, text, 0);
      return std::string(text);
    }
    return std::string("<no form>");
  };
  EXPECT_TRUE(eventually([&] { return shown(10) == "QeComm running"; })) << shown(10);
  qe_deinit_appl();
  ::unsetenv("QEDISPLAY");
  // The event frame crossed compressed (QeLinkC's frames here are too short to shrink).
  EXPECT_NE(relay_.seen(1).find(std::string("\x00\x01\x1f\x8b", 4)), std::string::npos);
}

}  // namespace
}  // namespace qe::link::test
