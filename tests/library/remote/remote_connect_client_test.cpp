// Starting and sharing links: a stand-in QeLinkS first on PATH records its
// argument vector, registers as the station and answers the requests that
// reach its request set, recording their commands.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "library/connection/connect.h"
#include "library/remote/remote.h"
#include "library/transport/api_area.h"
#include "platform/message_port.h"
#include "tests/server/server_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"

namespace {

constexpr int kSafetyMs = 30000;

std::vector<std::string> lines_of(const std::string& file) {
  std::vector<std::string> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The stand-in station: "-host=" or "-s=" names the entry's host; it reads
// "connected" at once and answers every request with 0.
QE_CHILD(fake_station) {
  std::string host;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("-host=", 0) == 0) host = a.substr(6);
    if (a.rfind("-s=", 0) == 0) host = a.substr(3);
  }
  const int own = qe::test::connect_as("QeLinkS");
  if (own <= 0) return 3;
  // The server completes the entry (display name at the host's place) first.
  for (int waited = 0; waited < kSafetyMs && !qe_get_task_table()[own].registration_tick; waited += 5)
    qe::platform::sleep_ms(5);
  auto* entry = reinterpret_cast<uint8_t*>(&qe_get_task_table()[own]);
  std::memset(entry + qe::remote::kEntryHost, 0, qe::remote::kEntryHostSize);
  std::memcpy(entry + qe::remote::kEntryHost, host.c_str(), std::min<size_t>(host.size(), 59));
  // A network link knows its station's address.
  uint8_t address[4] = {};
  if (::inet_pton(AF_INET, host.c_str(), address) == 1) std::memcpy(entry + qe::remote::kEntryAddress, address, 4);
  const char16_t state[] = u"connected";
  std::memcpy(entry + qe::remote::kEntryState, state, sizeof state);
  const std::string log = std::getenv("FAKE_REQUESTS");
  auto* set = reinterpret_cast<uint8_t*>(qe::api_task_module(own)) + 108 + qe_sizeof_event() - (qe_get_max_tasks() / 8 + 1);
  for (;;) {
    for (int32_t t = 1; t < qe_get_max_tasks(); ++t) {
      if (!(__atomic_load_n(&set[t >> 3], __ATOMIC_SEQ_CST) & (1u << (t & 7)))) continue;
      task_module* m = qe::api_task_module(t);
      std::ofstream(log, std::ios::app) << m->header.command << "\n";
      m->header.count = 0;
      __atomic_fetch_and(&set[t >> 3], uint8_t(~(1u << (t & 7))), __ATOMIC_SEQ_CST);
      qe::platform::post_message(qe_get_task_table()[t].pid, qe::platform::Message{10000, 0, 0, 0});
    }
    qe::platform::sleep_ms(5);
  }
}

class RemoteConnect : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = dir_.path() + "/bin";
    ::mkdir(bin_.c_str(), 0755);
    args_ = dir_.path() + "/args.txt";
    requests_ = dir_.path() + "/requests.txt";
    const std::string script = bin_ + "/QeLinkS";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" << args_ << "'\nexec '"
                          << qe::test::self_exe() << "' --qe-child=fake_station \"$@\"\n";
    ::chmod(script.c_str(), 0755);
    setenv("PATH", (bin_ + ":" + std::getenv("PATH")).c_str(), 1);
    setenv("FAKE_REQUESTS", requests_.c_str(), 1);
    server_ = std::make_unique<qe::test::ServerGuard>(display_, std::vector<std::string>{},
        std::vector<std::pair<std::string, std::string>>{{"PATH", std::getenv("PATH")}, {"FAKE_REQUESTS", requests_}});
    ASSERT_TRUE(area_.open(display_));
    setenv("QEDISPLAY", display_.c_str(), 1);
    ASSERT_GT(qe::test::connect_as("prog"), 0);
  }
  void TearDown() override {
    // The stand-ins are the server's children or ours: both go with the server's display.
    for (int32_t i = 1; qe_get_task_table() && i < qe_get_max_tasks(); ++i)
      if (qe::remote::entry_named(qe_get_task_table()[i], "QeLinkS", false) && qe_get_task_table()[i].pid > 0)
        ::kill(qe_get_task_table()[i].pid, SIGKILL);
    qe_deinit_appl();
  }
  std::string pid() const { return std::to_string(qe_getpid()); }

  qe::test::TempDir dir_;
  std::string display_ = qe::test::unique_display("rmc");
  std::unique_ptr<qe::test::ServerGuard> server_;
  qe::test::AreaView area_;
  std::string bin_, args_, requests_;
};

TEST_F(RemoteConnect, StartsTheStationWithItsArguments) {
  struct Case {
    const char* host;
    int baud;
    std::vector<std::string> args;
  } cases[] = {
      {"com5", 5, {"-s=com5", "-baud=38400"}},
      {"10.0.0.9", -1, {"-nologo", "-host=10.0.0.9"}},
      {"com6", 10, {"-s=com6", "-baud=115200"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    std::remove(args_.c_str());
    const int id = qe_remote_connectA(c.host, c.baud, nullptr, nullptr, nullptr);
    if (id <= 0)
      for (int32_t i = 1; i < qe_get_max_tasks(); ++i) {
        const task_entry& e = qe_get_task_table()[i];
        if (qe::remote::entry_named(e, "QeLink", true))
          ADD_FAILURE() << i << " host=" << qe::remote::entry_host(e) << " state=" << qe::remote::entry_state(e)
                        << " pid=" << e.pid << " tick=" << e.registration_tick;
      }
    ASSERT_GT(id, 0) << qe::test::slurp(args_);
    EXPECT_EQ(id & 0xffffff, 0);
    EXPECT_TRUE(qe::remote::entry_named(qe_get_task_table()[id >> 24], "QeLinkS", false));
    std::vector<std::string> expected = {bin_ + "/QeLinkS"};
    expected.insert(expected.end(), c.args.begin(), c.args.end());
    expected.insert(expected.end(), {"-ppid=" + pid(), "-e", "remote_nfs_" + pid()});
    EXPECT_EQ(lines_of(args_), expected);
    EXPECT_EQ(qe_get_remote_idA(c.host), id);
  }
}

TEST_F(RemoteConnect, RefusesWrongRatesAndHostsThatAreNoNames) {
  for (const char* host : {"a b", "a\"b", "-e"}) {
    EXPECT_EQ(qe_remote_connectA(host, -1, nullptr, nullptr, nullptr), -1) << host;
  }
  EXPECT_EQ(qe_remote_connectA("com7", 3000, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(qe_remote_connectA("com7", 9600, "AT\"Z", nullptr, nullptr), -1);
  EXPECT_FALSE(qe::test::file_exists(args_));
}

TEST_F(RemoteConnect, PathsShareTheirConnection) {
  const int first = qe_open_connectionA("10.0.0.9>/x", 0);
  ASSERT_GT(first, 0);
  EXPECT_EQ(qe_open_connectionA("10.0.0.9>/x", 0), first);
  EXPECT_EQ(qe_open_connectionA("/local/path", 0), -2);
  EXPECT_EQ(qe_close_connection(first, 0), 0);
  EXPECT_EQ(qe_close_connection(first, 0), 0);
  EXPECT_EQ(qe_close_connection(first, 0), 0);  // nothing left to release
  EXPECT_EQ(lines_of(requests_), std::vector<std::string>{"228"});
}

// Four paths hold the table; a fifth connection is handed out but not kept,
// so its close releases nothing.
TEST_F(RemoteConnect, AFifthConnectionIsNotKept) {
  int id = -1;
  for (const char* path : {"10.0.0.9>/a", "10.0.0.9>/b", "10.0.0.9>/c", "10.0.0.9>/d", "10.0.0.9>/e"}) {
    const int got = qe_open_connectionA(path, 0);
    ASSERT_GT(got, 0) << path;
    if (id == -1) id = got;
    EXPECT_EQ(got, id) << path;
  }
  for (int i = 0; i < 5; ++i) EXPECT_EQ(qe_close_connection(id, 0), 0);
  // The first started the station; the others joined it.
  const std::vector<std::string> expected = {"227", "227", "227", "227", "228", "228", "228", "228"};
  EXPECT_EQ(lines_of(requests_), expected);
}

}  // namespace
