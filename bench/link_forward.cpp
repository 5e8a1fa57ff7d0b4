// Forwarded records per second: set_text (52) and set_state (51) records
// encoded into the send buffer, get_obj_size (49) answers decoded into a
// client's return slots, beside a memcpy of the same bytes in the same run.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/modules.h"
#include "link/frames/link_log.h"
#include "link/objectserver/linkc_answers.h"
#include "link/objectserver/linkc_forward.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_tasks.h"
#include "server/core/api_area_server.h"
#include "server/objects/task_registration.h"

using namespace qe;
using namespace qe::link;

namespace {

constexpr long kRounds = 2000000;

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
  setenv("QEDISPLAY", ("linkbench" + std::to_string(getpid())).c_str(), 1);
  std::vector<char*> argv{const_cast<char*>("QeLinkC")};
  linkc_create_api_area(1, argv.data());
  link_keep_running(true);
  linkc_setup(-1, nullptr, 1 << 20);
  linkc().answer_mode = true;  // 51 and 52 only queue
  register_task("bench", 0x7777, -1);
  int32_t slot = 1;
  ServerArea& a = server_area();
  char* area = a.arguments(slot);
  const char16_t text[] = u"Temperature 21.5";
  std::memcpy(area + 100, text, sizeof text);
  const intptr_t text_at = a.pseudo(area + 100);
  const intptr_t set_text[] = {4, 9, text_at, 0};
  const intptr_t set_state[] = {4, 9, 1, 0};

  // Encoding: one record of each kind per step; the buffer is emptied when full.
  long bytes = 0;
  auto t0 = std::chrono::steady_clock::now();
  for (long i = 0; i < kRounds; ++i) {
    if (linkc().write_pos > (1 << 20) - 1000) bytes += linkc().write_pos, linkc().write_pos = 0;
    linkc_forward_request(52, slot, 4, set_text);
    linkc_forward_request(51, slot, 4, set_state);
  }
  bytes += linkc().write_pos;
  const double encode = seconds_since(t0);

  // Decoding: 49's four values into the client's return slots.
  uint8_t answer[20] = {};
  for (int k = 0; k < 5; ++k) std::memcpy(answer + 4 * k, &k, 4);
  const intptr_t slots[14] = {4, 9, a.pseudo(area + 200), a.pseudo(area + 204), a.pseudo(area + 208),
                              a.pseudo(area + 212)};
  t0 = std::chrono::steady_clock::now();
  for (long i = 0; i < kRounds; ++i) {
    linkc().in = FrameCursor{answer, 20, 4, false};
    linkc_read_answer(49, slot, slots, 0);
  }
  const double decode = seconds_since(t0);

  // The same bytes copied, record by record.
  const size_t record = size_t(bytes / (2 * kRounds));
  std::vector<uint8_t> from(record), to(record);
  t0 = std::chrono::steady_clock::now();
  for (long i = 0; i < 2 * kRounds; ++i) {
    std::memcpy(to.data(), from.data(), record);
    asm volatile("" ::"r"(to.data()) : "memory");
  }
  const double copy = seconds_since(t0);

  std::printf("encode (52 + 51): %.2f M records/s, %.1f MB/s\n", 2 * kRounds / encode / 1e6, bytes / encode / 1e6);
  std::printf("decode (49):      %.2f M answers/s\n", kRounds / decode / 1e6);
  std::printf("memcpy of %zu-byte records: %.2f M copies/s\n", record, 2 * kRounds / copy / 1e6);
  qe_shared_memory_close("qeapi");
  qe_free_shared_memory("qeapi");
  return 0;
}
