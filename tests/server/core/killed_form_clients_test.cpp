// Form clients killed while their forms are drawn cost the server nothing for
// good: its resident size after 150 of them stays where it was after 10.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/server_support.h"
#include "tests/support/fixtures.h"
#include "library/connection/connect.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"

using namespace qe::test;

namespace {

using namespace std::chrono_literals;

constexpr int kParallel = 10;
constexpr int kRounds = 15;
constexpr long kKiB = 1024;
constexpr int kWindowTree = 13, kText = 1, kButton = 2;
constexpr int kColumns = 6, kRows = 8;

using qe::test::file_exists;

using qe::test::connect_as;

bool eventually(const std::function<bool()>& done, int ms) {
  for (int waited = 0; waited < ms; waited += 10) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return done();
}

// Resident kilobytes of a process, -1 when it is gone.
long resident_kib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string key; in >> key;) {
    long value = 0;
    if (key == "VmRSS:" && in >> value) return value;
    in.ignore(1 << 10, '\n');
  }
  return -1;
}

// A window of texts and buttons in a grid; its tree number.
int build_form() {
  const int tree = qe_obj_insert(-1, kWindowTree, 0, -1, 0, -1, -1);
  qe::Object w{};
  if (tree < 0 || qe_get_obj_desc(tree, -1, &w) < 0) return -1;
  w.x = w.y = 20;
  w.width = 600;
  w.height = 420;
  qe_set_obj_desc(tree, -1, &w);
  for (int k = 0; k < kColumns * kRows; ++k) {
    if (qe_obj_insert(tree, k % 3 ? kText : kButton, 0, k, 0, -1, -1) != k) return -1;
    qe::Object d{};
    qe_get_obj_desc(tree, k, &d);
    d.x = 8 + (k % kColumns) * 98;
    d.y = -(8 + (k / kColumns + 1) * 50);
    d.width = 90;
    d.height = 40;
    qe_set_obj_desc(tree, k, &d);
    qe_set_text_unformatedA(tree, k, ("Value " + std::to_string(k)).c_str(), -1);
  }
  return tree;
}

// Opens its form, changes it and closes it again, over and over; the file
// argv[0] appears once the form was drawn the first time.
QE_CHILD(form_drawer) {
  if (connect_as("drawer") < 1) return 2;
  if (qe_rs_creatA("drawn") < 0) return 3;
  const int tree = build_form();
  if (tree < 0) return 4;
  for (int round = 0;; ++round) {
    const int window = qe_form_draw(tree);
    if (window <= 0) return 5;
    if (round == 0) std::ofstream(argv[0]) << "drawn";
    for (int k = 0; k < kColumns * kRows; k += 5) {
      qe_set_text_unformatedA(tree, k, ("Round " + std::to_string(round)).c_str(), -1);
      qe_obj_redraw(tree, k);
    }
    qe_form_redraw(window);
  }
}

// Stays connected until the file argv[0] appears.
QE_CHILD(form_keeper) {
  if (connect_as("keeper") < 1) return 2;
  for (int i = 0; i < 18000 && !file_exists(argv[0]); ++i) std::this_thread::sleep_for(10ms);
  qe_deinit_appl();
  return 0;
}

// Under AddressSanitizer freed memory stays in quarantine: resident sizes
// tell nothing about growth there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentSizeMeans = false;
#else
constexpr bool kResidentSizeMeans = true;
#endif

class KilledFormClients : public testing::Test {
 protected:
  void SetUp() override {
    if (!kResidentSizeMeans) GTEST_SKIP() << "resident sizes mean nothing under AddressSanitizer";
    ASSERT_TRUE(view_.open(server_.display()));
    setenv("QEDISPLAY", server_.display().c_str(), 1);
    keeper_ = spawn_child("form_keeper", {dir_.file("leave")});
    ASSERT_TRUE(view_.wait_for_task(keeper_));
  }
  void TearDown() override {
    if (keeper_ > 0) {
      std::ofstream(dir_.file("leave")) << "go";
      wait_child(keeper_, 5000);
    }
    unsetenv("QEDISPLAY");
  }

  // Starts kParallel drawers, kills each once its form was drawn, and waits
  // until the server has taken all of them out.
  ::testing::AssertionResult kill_round(int round) {
    std::vector<pid_t> drawers;
    std::vector<std::string> marks;
    for (int k = 0; k < kParallel; ++k) {
      marks.push_back(dir_.file("drawn" + std::to_string(round) + "_" + std::to_string(k)));
      drawers.push_back(spawn_child("form_drawer", {marks.back()}));
    }
    for (int k = 0; k < kParallel; ++k) {
      const bool drawn = eventually([&] { return file_exists(marks[k]); }, 20000);
      ::kill(drawers[k], SIGKILL);
      wait_child(drawers[k], 5000);
      if (!drawn) return ::testing::AssertionFailure() << "drawer " << k << " of round " << round << " never drew";
    }
    if (!eventually([&] { return client_tasks() == 1; }, 20000))
      return ::testing::AssertionFailure() << client_tasks() << " tasks left after round " << round;
    if (!server_.running()) return ::testing::AssertionFailure() << server_.output();
    return ::testing::AssertionSuccess();
  }
  int client_tasks() const {
    int n = 0;
    for (int32_t i = 1; i < view_.tasks(); ++i)
      n += __atomic_load_n(&view_.entry(i)->registration_tick, __ATOMIC_ACQUIRE) != 0;
    return n;
  }

  ServerGuard server_{unique_display("kfc"), {"-tasks=32"}};
  AreaView view_;
  TempDir dir_;
  pid_t keeper_ = -1;
};

// Single readings swing by about a megabyte (memory freed last is not always
// handed back at once): the size at the end is the least of the last three
// rounds'. Growth for good shows in each of them.
TEST_F(KilledFormClients, TheServerStaysItsSizeAfter150) {
  ASSERT_TRUE(kill_round(0));
  const long first = resident_kib(server_.pid());
  long last = -1;
  for (int round = 1; round < kRounds; ++round) {
    ASSERT_TRUE(kill_round(round));
    const long now = resident_kib(server_.pid());
    if (round >= kRounds - 3 && (last < 0 || now < last)) last = now;
  }
  EXPECT_LT(last - first, 2 * kKiB) << first << " kB -> " << last << " kB";
}

}  // namespace
