// Events per second into one client's queue: an event list of one station
// frame through QeLinkC's reader and writer, beside the server's own event
// writer (post_task_event) on the same area in the same run. The client is
// marked busy, so neither wakes it; the queue is emptied between rounds.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/modules.h"
#include "link/frames/link_log.h"
#include "link/objectserver/linkc_events.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_tables.h"
#include "link/objectserver/linkc_tasks.h"
#include "server/core/api_area_server.h"
#include "server/core/event_queue.h"
#include "server/objects/task_registration.h"

using namespace qe::link;

namespace {

constexpr int32_t kEntries = 4000, kRounds = 200, kClientPid = 0x4321;

void put(std::vector<uint8_t>& b, uint32_t v, int bytes) {
  for (int k = 0; k < bytes; ++k) b.push_back(uint8_t(v >> (8 * k)));
}

// Key presses and pointer moves of a panel, mixed as a station sends them.
std::vector<uint8_t> event_list() {
  std::vector<uint8_t> b;
  put(b, kEntries, 4);
  for (int i = 0; i < kEntries; ++i) {
    const bool key = i % 3 == 0;
    put(b, key ? uint32_t(-30) : uint32_t(i % 40), 4), put(b, 7, 1), put(b, 2, 2);
    for (int32_t v : {10 * (i % 80), 8 * (i % 60), -1, -1}) put(b, uint32_t(v), 4);
    put(b, key ? 0x41 + i % 26 : 1, 4), put(b, uint32_t(-1), 4), put(b, 255, 1), put(b, 255, 1);
    put(b, 0xffff, 2), put(b, 0xffff, 2), put(b, 0xffff, 2), put(b, 0, 1), put(b, 5, 4);
    put(b, uint32_t(i % 800), 2), put(b, uint32_t(i % 600), 2);
  }
  return b;
}

void empty_queue() {
  event_block& b = qe::server_area().module(1)->events;
  b.fifo.used = 0;
  b.count = 0;
}

int32_t state_flag(int n, int op) { return op == 5 && n == 267 ? 1 : 0; }  // the writer does not yield

template <class F>
double events_per_s(F&& round) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int r = 0; r < kRounds; ++r) {
    empty_queue();
    round();
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return double(kRounds) * kEntries / s;
}

}  // namespace

int main() {
  setenv("QEDISPLAY", ("linkbench" + std::to_string(getpid())).c_str(), 1);
  const std::string events = "-events=" + std::to_string(kEntries);
  std::vector<char*> argv{const_cast<char*>("QeLinkC"), const_cast<char*>(events.c_str()),
                          const_cast<char*>("-tasks=3")};
  linkc_create_api_area(int(argv.size()), argv.data());
  qe::register_task("client", kClientPid, -1);
  qe::server_area().busy()[1] = 1;
  rs_map_record* r = rs_map_find(-1);
  std::strcpy(r->name, "panel");
  r->local = 3, r->station = 7, r->owner = 1;
  qe::event_sources().state_flag = state_flag;

  std::vector<uint8_t> frame = event_list();
  const double linkc_rate = events_per_s([&] {
    linkc().in = qe::link::FrameCursor{frame.data(), long(frame.size()), 0, false};
    linkc_receive_events(kClientPid);
  });
  const double server_rate = events_per_s([&] {
    for (int i = 0; i < kEntries; ++i) {
      const bool key = i % 3 == 0;
      qe::post_task_event(1, 2, key ? -30 : i % 40, key ? 0x41 + i % 26 : 1, -1, -1, -1, -1, -1, -1, 0);
    }
  });
  std::printf("QeLinkC event list into the queue: %10.0f events/s\n", linkc_rate);
  std::printf("server post_task_event:            %10.0f events/s\n", server_rate);
  qe_shared_memory_close("qeapi");
  qe_free_shared_memory("qeapi");
  return 0;
}
