// MB/s of a station program reading a 16 MB file in 60,000-byte Rread
// pieces through a real QeLinkS, the object server's side scripted on
// loopback and reading the file itself, beside a plain read() of the same
// file in the same run. Argument: the megabytes (default 16).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/private_bench.h"
#include "library/connection/connect.h"
#include "library/core/modules.h"
#include "library/core/signals.h"
#include "library/core/signals_internal.h"
#include "library/transport/api_area.h"
#include "link/station/links_station.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr int32_t kPiece = 60000;
constexpr size_t kChunkPiece = 30000;
constexpr int32_t kFile = 5;  // the remote file number the script answers for

void put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
uint32_t get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

bool take(int s, void* to, size_t n) { return n == 0 || ::recv(s, to, n, MSG_WAITALL) == ssize_t(n); }
void give(int s, const Bytes& b) { ::send(s, b.data(), b.size(), MSG_NOSIGNAL); }

Bytes frame(const Bytes& record) {
  Bytes body;
  put32(body, 0);
  body.insert(body.end(), record.begin(), record.end());
  char head[16] = {};
  std::snprintf(head, sizeof head, "%06zu", body.size() + 2);
  head[6] = head[7] = 0;  // the flags: a plain body
  Bytes f(head, head + 8);
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

// QeLinkC's side: answers every 248 with the file's next bytes as chunk
// frames, until the link closes.
void object_server(int s, int fd) {
  off_t at = 0;
  Bytes data;
  for (;;) {
    char head[8];
    if (!take(s, head, 8)) return;
    Bytes body(size_t(std::atol(std::string(head, 6).c_str())) - 2);
    if (!take(s, body.data(), body.size())) return;
    if (body.size() < 16 || get32(&body[4]) != 248) continue;
    const int32_t asked = int32_t(get32(&body[12]));
    data.resize(size_t(asked));
    const ssize_t got = ::pread(fd, data.data(), data.size(), at);
    const int32_t n = got > 0 ? int32_t(got) : 0;
    at += n;
    Bytes reply;
    put32(reply, 248);
    put32(reply, uint32_t(n));
    Bytes out = frame(reply);
    for (size_t from = 0; from < size_t(n); from += kChunkPiece) {
      const size_t piece = std::min(kChunkPiece, size_t(n) - from);
      Bytes chunk;
      put32(chunk, 216);
      put32(chunk, from + piece < size_t(n));
      chunk.insert(chunk.end(), data.begin() + long(from), data.begin() + long(from + piece));
      const Bytes f = frame(chunk);
      out.insert(out.end(), f.begin(), f.end());
    }
    give(s, out);
  }
}

int listener(uint16_t* port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  *port = ntohs(a.sin_port);
  ::listen(fd, 1);
  return fd;
}

pid_t start_station(uint16_t port, const std::string& dir) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (const int null = ::open("/dev/null", O_WRONLY); null >= 0) ::dup2(null, 1), ::dup2(null, 2);
  setenv("SARVINT9", dir.c_str(), 1);
  setenv("USER_PATH", dir.c_str(), 1);
  const std::string self = [] {
    char p[4096];
    const ssize_t n = readlink("/proc/self/exe", p, sizeof p - 1);
    return std::string(p, n > 0 ? size_t(n) : 0);
  }();
  const std::string exe = self.substr(0, self.rfind('/') + 1) + "QeLinkS";
  const std::string port_arg = "-port=" + std::to_string(port);
  execl(exe.c_str(), exe.c_str(), "-host=127.0.0.1", port_arg.c_str(), "-p", static_cast<char*>(nullptr));
  _exit(127);
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct Station {
  int32_t index = 0;
  int32_t own = 0;
  pid_t pid = 0;

  uint8_t* set_byte() {
    auto* m = reinterpret_cast<uint8_t*>(qe::api_task_module(index));
    return m + 108 + qe_sizeof_event() - (qe_get_max_tasks() / 8 + 1) + (own >> 3);
  }
  // One Rread as the library asks it; the bytes read.
  int32_t read(int32_t n) {
    task_module* m = qe::api_task_module(own);
    auto* args = reinterpret_cast<uint8_t*>(m) + sizeof(task_module) + qe_sizeof_event();
    std::memcpy(args + 4, &kFile, 4);
    std::memcpy(args + 12, &n, 4);
    m->header.command = 237;
    uint8_t* bit = set_byte();
    *bit |= uint8_t(1u << (own & 7));
    qe::post_signal(pid, QE_SIG_REQUEST);
    while (*reinterpret_cast<volatile uint8_t*>(bit) & (1u << (own & 7))) std::this_thread::yield();
    return m->header.count;
  }
};

bool find_station(Station& st) {
  for (int waited = 0; waited < 30000; waited += 10) {
    const task_entry* t = qe_get_task_table();
    for (int32_t i = 1; i < qe_get_max_tasks() && !st.index; ++i)
      if (t[i].pid == st.pid && t[i].registration_tick && qe::link::links_task_text(t[i]) == "connected") st.index = i;
    if (st.index) return true;
    usleep(10000);
  }
  return false;
}

int run(qe::demo::PrivateSession& session, long megabytes) {
  char dir_template[] = "/tmp/qe_remote_readXXXXXX";
  const std::string dir = mkdtemp(dir_template) ? dir_template : "/tmp";
  const std::string path = dir + "/file";
  const long total = megabytes << 20;
  {
    Bytes b(size_t(1) << 20);
    for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * 7);
    FILE* f = std::fopen(path.c_str(), "wb");
    for (long m = 0; f && m < megabytes; ++m) std::fwrite(b.data(), 1, b.size(), f);
    if (f) std::fclose(f);
  }
  uint16_t port = 0;
  const int lfd = listener(&port);
  Station st;
  st.pid = start_station(port, dir);
  session.adopt(st.pid);
  const int s = ::accept(lfd, nullptr, nullptr);
  uint8_t head[40];
  if (s < 0 || !take(s, head, 40)) return 1;
  for (int i = 0; i < 4; ++i) {
    Bytes skip(get32(&head[20 + 4 * i]));
    take(s, skip.data(), skip.size());
  }
  Bytes answer{'o', 'k'};
  put32(answer, 7406);
  put32(answer, 0x100 | 0x20000 | 0x10000000);
  give(s, answer);
  std::vector<char*> argv{const_cast<char*>("remote_read"), nullptr};
  st.own = qe_init_appl(1, argv.data());
  if (st.own <= 0 || !find_station(st)) {
    std::fprintf(stderr, "link_remote_read: no station in its session\n");
    return 1;
  }
  const int fd = ::open(path.c_str(), O_RDONLY);
  std::thread script(object_server, s, fd);

  const std::string bulk = "QeLink_" + std::to_string(getpid());
  Bytes sink(kPiece);
  auto t0 = std::chrono::steady_clock::now();
  long got = 0;
  for (int32_t n; got < total && (n = st.read(kPiece)) > 0; got += n) {
    if (auto* view = static_cast<uint8_t*>(qe_shared_memory_open(bulk.c_str()))) {
      std::memcpy(sink.data(), view + 8, size_t(n));
      std::memset(view + 4, 0, 4);
      qe_shared_memory_close(bulk.c_str());
    }
  }
  const double remote_s = seconds_since(t0);

  const int local = ::open(path.c_str(), O_RDONLY);
  t0 = std::chrono::steady_clock::now();
  long local_got = 0;
  for (ssize_t n; (n = ::read(local, sink.data(), sink.size())) > 0;) local_got += n;
  const double local_s = seconds_since(t0);
  ::close(local);

  const double mb = double(1 << 20);
  std::printf("link_remote_read: %ld MB in %d-byte Rread pieces\n", megabytes, kPiece);
  std::printf("  through QeLinkS on loopback: %8.1f MB/s (%ld bytes)\n", got / mb / remote_s, got);
  std::printf("  local read() of the file:    %8.1f MB/s (%ld bytes)\n", local_got / mb / local_s, local_got);

  qe_free_shared_memory(bulk.c_str());
  ::shutdown(s, SHUT_RDWR);
  script.join();
  ::close(s);
  ::close(lfd);
  ::close(fd);
  ::kill(st.pid, SIGKILL);
  waitpid(st.pid, nullptr, 0);
  std::remove(path.c_str());
  ::rmdir(dir.c_str());
  return got == total ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const long megabytes = qe::bench::count_argument(argc, argv, 1, 16);
  qe::demo::PrivateSession& session = qe::demo::PrivateSession::begin("rread");
  if (!session.start_server()) return 1;
  const int rc = run(session, megabytes);
  qe_deinit_appl();
  session.end();
  return rc;
}
