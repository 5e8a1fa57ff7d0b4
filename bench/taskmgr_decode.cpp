// The API monitor's decoding of 1,000,000 recorded records into text lines,
// beside a bare walk of the same buffer (markers and sizes only), in the same run.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/QeTaskMgr/trace_decode.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace qe::taskmgr;
constexpr int kRecords = 1000000;
constexpr int kTasks = 8;

void add(std::vector<uint8_t>& b, int kind, int task, int partner, uint32_t tick, const std::vector<uint8_t>& payload) {
  size_t at = b.size();
  b.resize(at + 12);
  store32(b.data() + at, kRecordMarker);
  b[at + 4] = static_cast<uint8_t>(kind);
  b[at + 5] = static_cast<uint8_t>(task);
  b[at + 6] = static_cast<uint8_t>(partner);
  b[at + 7] = static_cast<uint8_t>(kind == 0 ? payload.size() / 4 : payload.size());
  store32(b.data() + at + 8, tick);
  b.insert(b.end(), payload.begin(), payload.end());
  while (b.size() % 4) b.push_back(0);
}

std::vector<uint8_t> words(std::initializer_list<int32_t> w) {
  std::vector<uint8_t> out(4 * w.size());
  size_t i = 0;
  for (int32_t v : w) store32(out.data() + 4 * i++, static_cast<uint32_t>(v));
  return out;
}

// The mix of a busy display: requests, sends and their answers, serving, and
// protocol lines opening and closing a call, so that the nesting stays flat.
std::vector<uint8_t> recording() {
  std::vector<uint8_t> b;
  b.reserve(static_cast<size_t>(kRecords) * 28);
  const std::string open = "\x0CQeFoo_set_value(12,34,\"pressure\")", close = "\x9Dreturn = 0";
  const std::vector<uint8_t> opening(open.begin(), open.end()), closing(close.begin(), close.end());
  for (int i = 0; i < kRecords; ++i) {
    int task = 1 + i % (kTasks - 1);
    uint32_t tick = static_cast<uint32_t>(i) * 7;
    switch (i % 8) {
      case 0: add(b, 17, task, 0, tick, opening); break;
      case 1: add(b, 0, task, 52, tick, words({3, 7, 11})); break;
      case 2: add(b, 7, task, 0, tick, {}); break;
      case 3: add(b, 8, 0, static_cast<uint8_t>(task), tick, words({0, 0, 0})); break;
      case 4: add(b, 9, 0, static_cast<uint8_t>(task), tick, words({0, 0, 0})); break;
      case 5: add(b, 23, task, 0, tick, words({1, 52})); break;
      case 6: add(b, 17, task, 0, tick, closing); break;
      default: add(b, 73, 0, 0, tick, words({0x20041})); break;
    }
  }
  return b;
}

}  // namespace

int main() {
  const std::vector<uint8_t> buffer = recording();
  auto t0 = Clock::now();
  size_t walked = count_trace_records(buffer.data(), buffer.size(), kTasks);
  double walk_s = std::chrono::duration<double>(Clock::now() - t0).count();

  NameSnapshot s;
  for (int t = 0; t < kTasks; ++t) s.names.push_back("Task" + std::to_string(t));
  SnapshotList snapshots{s};
  TraceDecoder decoder([](int n) { return u"text " + std::u16string(1, static_cast<char16_t>(u'0' + n % 10)) + u" %s"; });
  decoder.start(kTasks, false);
  LineStore lines;
  t0 = Clock::now();
  walk_trace(buffer.data(), buffer.size(), kTasks, [&](const TraceRecord& r) {
    decoder.decode_trace_record(lines, static_cast<int32_t>(r.tick), r, snapshots, 1000);
    return true;
  });
  double decode_s = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf("bare walk: %zu records in %.3f s, %.0f records/s\n", walked, walk_s, walked / walk_s);
  std::printf("decoding:  %zu lines in %.3f s, %.0f records/s (%.1f x the walk)\n", lines.count(), decode_s,
              lines.count() / decode_s, decode_s / walk_s);
  return walked == static_cast<size_t>(kRecords) && lines.count() == static_cast<size_t>(kRecords) ? 0 : 1;
}
