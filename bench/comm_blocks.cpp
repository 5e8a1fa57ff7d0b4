// Serial block link throughput: payload bytes per second from one engine's
// fifo 2 to the other's fifo 1, each engine in its own process on a pty set
// to 115200 baud, beside raw writes and reads of the same bytes over the same
// ptys and relay in the same run. A pty does not pace bytes at the baud rate,
// so both figures show the cost of the code, not of the line.
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/link/serial/comm_pair.h"

using namespace qe;
using namespace qe::link;
using namespace qe::link::test;

namespace {

constexpr size_t kBytes = 4 << 20;

double mb_per_s(const std::chrono::steady_clock::time_point& t0) {
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return double(kBytes) / s / 1e6;
}

double raw_rate(const Pty (&pty)[2]) {
  const int a = qec_open(pty[0].slave_path.c_str()), b = qec_open(pty[1].slave_path.c_str());
  std::vector<char> data(kBytes, 'r');
  const auto t0 = std::chrono::steady_clock::now();
  std::thread writer([&] {
    for (size_t at = 0; at < kBytes; at += 4096) qec_write(a, data.data() + at, 4096);
  });
  std::vector<char> in(4096);
  for (size_t got = 0; got < kBytes;) got += size_t(std::max(qec_read(b, in.data(), 4096), 0));
  writer.join();
  const double rate = mb_per_s(t0);
  qec_close(a);
  qec_close(b);
  return rate;
}

pid_t start_end(const std::string& name, const std::string& slave) {
  std::string self = "/proc/self/exe";
  const char* argv[] = {"bench_comm_blocks", "--end", name.c_str(), slave.c_str(), nullptr};
  pid_t pid = -1;
  posix_spawn(&pid, self.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ);
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--end") return run_comm_end(2, argv + 2);
  if (InitAppl() != 1) return 1;
  Pty pty[2];
  Relay relay(pty[0].master, pty[1].master);
  relay.start();
  const double raw = raw_rate(pty);

  CommLinkRecord* record[2];
  pid_t pid[2];
  for (int i = 0; i < 2; ++i) {
    const std::string name = "CBENCH" + std::to_string(getpid()) + char('A' + i);
    CommSettings s;
    s.port = name.c_str();
    s.baud_rate = 115200;
    record[i] = comm_memory_prepare(s);
    pid[i] = start_end(name, pty[i].slave_path);
  }
  if (!wait_until([&] { return comm_load(record[0]->flags) & comm_load(record[1]->flags) & kCommConnected; }))
    return 2;
  std::vector<char> data(kBytes, 'b'), in(8192);
  const auto t0 = std::chrono::steady_clock::now();
  size_t sent = 0, got = 0;
  while (got < kBytes) {
    if (sent < kBytes)
      sent += size_t(std::max(0L, fifo_write_bounded(comm_fifo2(record[0]), kCommFifo2Capacity, data.data() + sent,
                                                     long(std::min<size_t>(kBytes - sent, 10000)))));
    const long n = fifo_read_bounded(comm_fifo1(record[1]), kCommFifo1Capacity, in.data(), long(in.size()));
    if (n > 0) got += size_t(n);
    else platform::sleep_ms(1);
  }
  const double blocks = mb_per_s(t0);
  for (int i = 0; i < 2; ++i) {
    comm_store(record[i]->flags, comm_load(record[i]->flags) | kCommStopRequest);
    waitpid(pid[i], nullptr, 0);
    LinkPair::free_memory("CBENCH" + std::to_string(getpid()) + char('A' + i));
  }
  relay.stop();
  std::printf("serial blocks over ptys at 115200 baud: %.2f MB/s of payload; raw writes and reads: %.2f MB/s\n",
              blocks, raw);
  return 0;
}
