// Uploading a 512 KB image to the simulated tool over TCP through the frame
// layer, with acknowledged and with acknowledgement-free blocks, beside a
// plain socket that sends the same bytes (header and 1024-byte block records)
// to a reader that discards them, in the same run. Prints the median of each.
//
//   bench_toollink_upload [runs]
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "certificates/package/ovtfile.h"
#include "toollink/ovtswupdate.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kImage = 512 * 1024;

std::string bin_dir() {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n < 0) return ".";
  exe[n] = 0;
  std::string s(exe);
  return s.substr(0, s.rfind('/'));
}

pid_t start_simulator(std::vector<std::string> args, std::string* first) {
  const std::string exe = bin_dir() + "/tool_simulator";
  args.insert(args.begin(), {exe, "--tcp"});
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  pid_t pid = -1;
  if (posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  close(out[1]);
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') *first += c;
  close(out[0]);
  return pid;
}

std::vector<uint8_t> make_package() {
  std::vector<uint8_t> p(OVT_FILE_HDR_SIZE + kImage);
  OVT_FILE_HDR h = qe::package::new_header();
  h.ulDataLength = kImage;
  qe::package::encode_header(h, p.data());
  for (uint32_t i = 0; i < kImage; ++i) p[OVT_FILE_HDR_SIZE + i] = static_cast<uint8_t>(i * 13);
  return p;
}

double upload_ms(std::vector<uint8_t>& pkg, bool offer_ack_free) {
  std::string first;
  const pid_t sim = start_simulator({"upload-fast=1"}, &first);
  if (sim < 0 || first.rfind("PORT ", 0) != 0) return 0;
  const std::string uri = "tcp://127.0.0.1:" + first.substr(5);
  OVTCOMM h{};
  double ms = 0;
  if (ovtcomm_open(&h, uri.c_str(), "BENCH") == 1) {
    for (int i = 0; i < 300 && !(ovtcomm_portStatus(&h) & PORT_STATUS_CONNECTED); ++i) CptSleepDeep(10);
    ovtcomm_setRetryCnt(&h, 2);
    COMM_CONNECT_R reply{};
    reply.ver.ucProtocolLayer = offer_ack_free ? 12 : 7;
    FILE* in = fmemopen(pkg.data(), pkg.size(), "rb");
    FILE* quiet = freopen("/dev/null", "w", stdout);  // the progress text
    const auto t0 = Clock::now();
    const int rc = OvtSwUpdate(&h, in, &reply);
    ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    (void)quiet;
    std::fclose(in);
    if (rc != 1) std::fprintf(stderr, "upload failed\n");
    ovtcomm_close(&h);
  }
  kill(sim, SIGKILL);
  waitpid(sim, nullptr, 0);
  return ms;
}

double plain_socket_ms() {
  const int l = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(l, 1) != 0) return 0;
  getsockname(l, reinterpret_cast<sockaddr*>(&a), &len);
  const pid_t child = fork();
  if (child == 0) {
    const int c = accept(l, nullptr, nullptr);
    char buf[65536];
    while (read(c, buf, sizeof buf) > 0) {
    }
    _exit(0);
  }
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 0;
  std::vector<uint8_t> block(12 + 1024, 0x5A);
  const uint32_t blocks = (kImage + 1021) / 1022;
  const auto t0 = Clock::now();
  bool ok = write(s, block.data(), 12 + OVT_FILE_HDR_SIZE) > 0;
  for (uint32_t i = 0; ok && i < blocks; ++i) ok = write(s, block.data(), block.size()) == static_cast<ssize_t>(block.size());
  shutdown(s, SHUT_WR);
  waitpid(child, nullptr, 0);  // all bytes read
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  close(s);
  close(l);
  return ms;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  signal(SIGPIPE, SIG_IGN);
  const int out = dup(1);
  std::vector<uint8_t> pkg = make_package();
  std::vector<double> acked, free_, plain;
  for (int i = 0; i < runs; ++i) {
    acked.push_back(upload_ms(pkg, false));
    free_.push_back(upload_ms(pkg, true));
    plain.push_back(plain_socket_ms());
  }
  FILE* report = fdopen(out, "w");
  std::fprintf(report, "512 KB upload over TCP, median of %d runs:\n", runs);
  std::fprintf(report, "  acknowledged blocks       %8.1f ms\n", median(acked));
  std::fprintf(report, "  acknowledgement-free      %8.1f ms\n", median(free_));
  std::fprintf(report, "  plain socket, same bytes  %8.1f ms\n", median(plain));
  std::fclose(report);
  return 0;
}
