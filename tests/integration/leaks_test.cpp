// Clients that leave without cleaning up cost the server nothing for good:
// what a task leaves is freed when it goes, and the data sent for a load
// goes with the load.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "library/connection/connect.h"
#include "library/connection/error_report.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"
#include "tests/server/objects/rsc_fixture.h"
#include "tests/server/server_support.h"
#include "tests/support/fixtures.h"

namespace {

using namespace std::chrono_literals;

constexpr int kParallel = 40;
constexpr int kClients = 1000;
constexpr long kMiB = 1L << 20;

using qe::test::file_exists;

using qe::test::connect_as;

// Resident bytes of a process.
long resident(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/statm");
  long size = 0, pages = 0;
  in >> size >> pages;
  return pages * sysconf(_SC_PAGESIZE);
}

// Keeps the server running until the file argv[0] appears.
QE_CHILD(leak_stayer) {
  if (connect_as("stayer") < 1) return 2;
  for (int i = 0; i < 6000 && !file_exists(argv[0]); ++i) std::this_thread::sleep_for(10ms);
  qe_deinit_appl();
  return 0;
}

// argv[0] times: connects, loads a design from memory and leaves without freeing it.
QE_CHILD(leaker) {
  int rounds = std::atoi(argv[0]);
  qe::test::RscFixture f = qe::test::make_rsc_fixture();
  for (int k = 0; k < rounds; ++k) {
    if (connect_as("leaker") < 1) return 2;
    int id = qe_rs_load_ext("left", 0, QE_RS_LOAD_MEMORY, static_cast<int32_t>(f.rsc.size()),
                            static_cast<int32_t>(f.txt.size()), static_cast<int32_t>(f.hin.size()), 0, 0, 0,
                            f.rsc.data(), f.txt.data(), f.hin.data());
    if (id < 0) return 3;
    qe_deinit_appl();
  }
  return 0;
}

// Sends argv[0] MiB as the data of a memory load (no design: the server takes
// it all before it finds out) and leaves.
QE_CHILD(big_loader) {
  if (connect_as("loader") < 1) return 2;
  qe_error_action(QE_ERROR_NOTE, nullptr);  // the junk fails to load; no box waits for an answer
  std::vector<char> junk(static_cast<size_t>(std::atol(argv[0])) * kMiB, 0);
  int id = qe_rs_load_ext("junk", 0, QE_RS_LOAD_MEMORY, static_cast<int32_t>(junk.size()), 0, 0, 0, 0, 0, junk.data(),
                          nullptr, nullptr);
  qe_deinit_appl();
  return id < 0 ? 0 : 3;
}

// Under AddressSanitizer freed memory stays in quarantine: resident sizes
// tell nothing about leaks there (the sanitizer's own leak check does).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentSizeMeans = false;
#else
constexpr bool kResidentSizeMeans = true;
#endif

class Leaks : public testing::Test {
 protected:
  void SetUp() override {
    if (!kResidentSizeMeans) GTEST_SKIP() << "resident sizes mean nothing under AddressSanitizer";
    ASSERT_TRUE(view_.open(server_.display()));
    setenv("QEDISPLAY", server_.display().c_str(), 1);
    stayer_ = qe::test::spawn_child("leak_stayer", {leave_});
    // The stayer must be registered before any leaker leaves, or the last one
    // out would end the server.
    ASSERT_TRUE(view_.wait_for_task(stayer_));
  }
  void TearDown() override {
    if (stayer_ < 0) return;
    std::ofstream(leave_) << "go";
    qe::test::wait_child(stayer_, 5000);
    unsetenv("QEDISPLAY");
  }
  // Runs `clients` leakers, `kParallel` at a time.
  void leak(int clients) {
    std::vector<pid_t> kids;
    for (int k = 0; k < kParallel; ++k)
      kids.push_back(qe::test::spawn_child("leaker", {std::to_string(clients / kParallel)}));
    for (pid_t p : kids) EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(p, 60000)), 0);
  }

  // Room beyond the 41 clients at a time: leaving entries may linger a moment under load.
  qe::test::ServerGuard server_{qe::test::unique_display("leak"), {"-tasks=64"}};
  qe::test::AreaView view_;
  qe::test::TempDir dir_;
  std::string leave_ = dir_.file("leave");
  pid_t stayer_ = -1;
};

TEST_F(Leaks, AThousandClientsLeavingADesignBehindCostUnderOneMegabyte) {
  leak(kParallel);  // the server's tables and pools reach their working size
  long before = resident(server_.pid());
  leak(kClients);
  long after = resident(server_.pid());
  EXPECT_LT(after - before, kMiB) << before << " -> " << after;
}

TEST_F(Leaks, TheDataSentForALoadGoesWithTheLoad) {
  long before = resident(server_.pid());
  pid_t loader = qe::test::spawn_child("big_loader", {"32"});
  EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(loader, 20000)), 0);
  long after = resident(server_.pid());
  EXPECT_LT(after - before, kMiB) << before << " -> " << after;
}

}  // namespace
