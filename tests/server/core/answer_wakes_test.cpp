// Many clients asking a real server at once, each asleep on its answer word
// while it waits: every call is answered, with its own result, and every
// sleeper is woken. A lost wake-up leaves its client asleep until the bound.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/futex.h"
#include "tests/server/server_support.h"

using namespace qe::test;

namespace {

constexpr int32_t kScreenSize = 62;  // answers 32 and writes width and height
constexpr int kClients = 8;
constexpr int kCalls = 400;
constexpr auto kBound = std::chrono::seconds(30);

// Exit codes of a client.
constexpr int kNoArea = 2, kNotRegistered = 3, kNotWoken = 4, kWrongAnswer = 5;

answer_word* answer_of(const AreaView& area, int32_t task) {
  return reinterpret_cast<answer_word*>(area.args(task) + area.data_size());
}

// Sleeps on the answer word until it moves past `before`. A wake-up that
// never comes ends the sleep only at the bound: false then, even though the
// word moved long before.
bool sleep_for_answer(answer_word* w, uint32_t before) {
  const auto end = std::chrono::steady_clock::now() + kBound;
  while (__atomic_load_n(&w->sequence, __ATOMIC_ACQUIRE) == before) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    qe::platform::futex_wait(&w->sequence, before, static_cast<int>(left.count()));
  }
  return std::chrono::steady_clock::now() < end;
}

}  // namespace

// argv[0]: the display. Makes kCalls screen-size queries, each with fresh
// reply slots, sleeping on the answer word for every answer.
QE_CHILD(asleep_client) {
  AreaView area;
  if (argc < 1 || !area.open(argv[0])) return kNoArea;
  RawClient client(area);
  const std::string name = "crowd" + std::to_string(getpid());
  if (client.register_as(name.c_str()) < 1) return kNotRegistered;
  const int32_t own = client.index();
  answer_word* w = answer_of(area, own);
  for (int i = 0; i < kCalls; ++i) {
    char* args = client.lay_out({{kScreenSize, {0, 0, -i, -i}}})[0];
    auto* slots = reinterpret_cast<int32_t*>(args);
    slots[0] = area.pseudo(args + 8);
    slots[1] = area.pseudo(args + 12);
    const uint32_t before = __atomic_load_n(&w->sequence, __ATOMIC_ACQUIRE);
    __atomic_store_n(&w->waiting, QE_ANSWER_ASLEEP, __ATOMIC_SEQ_CST);
    __atomic_store_n(&area.busy()[own], uint8_t{1}, __ATOMIC_RELEASE);
    qe_fifo_write(area.request_fifo(), &own, sizeof own);
    client.wake_server();
    if (!sleep_for_answer(w, before)) return kNotWoken;
    if (__atomic_load_n(&w->sequence, __ATOMIC_ACQUIRE) != before + 1 || client.header()->count != 32 ||
        slots[2] <= 0 || slots[3] <= 0)
      return kWrongAnswer;
  }
  __atomic_store_n(&w->waiting, 0, __ATOMIC_RELEASE);
  return 0;
}

TEST(AnswerWakes, EveryClientOfACrowdIsWokenForEachAnswer) {
  const std::string display = unique_display("aw");
  ServerGuard server(display);
  AreaView area;
  ASSERT_TRUE(area.open(display));
  std::vector<pid_t> clients;
  for (int k = 0; k < kClients; ++k) clients.push_back(spawn_child("asleep_client", {display}));
  for (pid_t pid : clients) {
    ASSERT_GT(pid, 0);
    EXPECT_EQ(exit_code(wait_child(pid, 120000)), 0) << "client " << pid;
  }
  EXPECT_TRUE(server.running());
}
