// Two serial engines in two processes over pseudo-terminals: each end runs
// on the slave of its own pty, and a relay thread in the test carries the
// bytes between the two masters, where a filter can drop, hold or alter them.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "library/core/fifo.h"
#include "library/core/modules.h"
#include "library/core/signals.h"
#include "library/files/serial.h"
#include "link/serial/comm_engine.h"
#include "platform/clock.h"
#include "tests/support/child.h"

extern "C" int _qe_path_add(const qe_wchar* path, int id, int handle);

namespace qe::link::test {

// A pty whose slave this process keeps open, so that the master never sees
// a hang-up while the end's process comes and goes.
struct Pty {
  Pty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
    slave_path = ::ptsname(master);
    keep = ::open(slave_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    ::tcgetattr(keep, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(keep, TCSANOW, &t);
  }
  ~Pty() {
    ::close(keep);
    ::close(master);
  }
  int master = -1, keep = -1;
  std::string slave_path;
};

// Carries bytes between end 0 and end 1. `filter` sees the bytes of one
// direction not yet passed on (it may change them) and returns how many to
// pass now; the rest waits for the next round.
class Relay {
 public:
  using Filter = std::function<size_t(int from, std::string& pending)>;
  Relay(int master0, int master1) : fd_{master0, master1} {}
  ~Relay() { stop(); }
  void start(Filter f = nullptr) {
    filter_ = std::move(f);
    thread_ = std::thread([this] { run(); });
  }
  void stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
  }
  // Everything end `from` has sent so far, before filtering.
  std::string seen(int from) {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_[from];
  }
  // Everything passed on to end `to`.
  std::string passed(int to) {
    std::lock_guard<std::mutex> lock(mutex_);
    return passed_[to];
  }
  void inject(int to, const std::string& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    write_all(fd_[to], bytes);
    passed_[to] += bytes;
  }

 private:
  static void write_all(int fd, const std::string& bytes) {
    for (size_t at = 0; at < bytes.size();) {
      const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
      if (n > 0) at += size_t(n);
      else if (errno != EINTR && errno != EAGAIN) return;
    }
  }
  void run() {
    char buffer[4096];
    while (running_) {
      pollfd p[2] = {{fd_[0], POLLIN, 0}, {fd_[1], POLLIN, 0}};
      ::poll(p, 2, 10);
      for (int from = 0; from < 2; ++from) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (p[from].revents & POLLIN) {
          const ssize_t n = ::read(fd_[from], buffer, sizeof buffer);
          if (n > 0) {
            seen_[from].append(buffer, size_t(n));
            pending_[from].append(buffer, size_t(n));
          }
        }
        if (pending_[from].empty()) continue;
        const size_t pass = filter_ ? std::min(filter_(from, pending_[from]), pending_[from].size())
                                    : pending_[from].size();
        const std::string out = pending_[from].substr(0, pass);
        pending_[from].erase(0, pass);
        write_all(fd_[1 - from], out);
        passed_[1 - from] += out;
      }
    }
  }

  int fd_[2];
  Filter filter_;
  std::atomic<bool> running_{true};
  std::thread thread_;
  std::mutex mutex_;
  std::string seen_[2], pending_[2], passed_[2];
};

template <typename Done>
bool wait_until(Done done, int limit_ms = 30000) {
  for (const uint32_t start = platform::ticks_ms(); !done();) {
    if (int(platform::ticks_ms() - start) > limit_ms) return false;  // safety net only
    platform::sleep_ms(5);
  }
  return true;
}

// A modem the test plays on the master side of a pty.
class Modem {
 public:
  explicit Modem(int fd) : fd_(fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }
  // Waits for `text` after what was matched so far.
  bool heard(const std::string& text) {
    return wait_until([&] {
      read();
      const size_t at = got_.find(text, from_);
      if (at == std::string::npos) return false;
      from_ = at + text.size();
      return true;
    });
  }
  void say(const std::string& text) { (void)!::write(fd_, text.data(), text.size()); }
  // Everything heard so far, with what has come since.
  const std::string& read() {
    char b[512];
    for (ssize_t n; (n = ::read(fd_, b, sizeof b)) > 0;) got_.append(b, size_t(n));
    return got_;
  }
  const std::string& all() const { return got_; }

 private:
  int fd_;
  std::string got_;
  size_t from_ = 0;
};

// One end as QeComm would run it, without modems: argv[0] the port whose
// memory the test prepared, argv[1] the pty slave. Ends with 0 on a stop
// request, 50 + the handshake's result when it does not connect, or through
// a link reset.
inline int run_comm_end(int argc, char** argv) {
  if (argc < 2 || InitAppl() != 1) return 2;
  CommLinkRecord* record = comm_memory_attach(argv[0]);
  if (!record) return 3;
  comm_store(record->comm_pid, qe_dll_getpid());
  comm_store(record->flags, comm_load(record->flags) & ~(kCommStopRequest | kCommConnected));
  const int handle = qec_open(argv[1]);
  if (handle < 0) return 4;
  const std::u16string path(argv[1], argv[1] + std::strlen(argv[1]));
  const int id = _qe_path_add(reinterpret_cast<const qe_wchar*>(path.c_str()), -1, handle);
  if (qe_interface_init(id, comm_load(record->baud_rate), 1, 0, 0, 8, 0) == -1) return 5;
  SerialCommPort port(id, handle, record);
  CommEngine e;
  comm_engine_init(e, &port, record);
  std::vector<unsigned char> buffer(kCommBlockBuffer), send(kCommMaxBlock);
  for (;;) {
    const int r = comm_wait_for_connection(e);
    if (r != kCommLinkUp) return 50 + r;
    comm_connected_phase(e);
    for (;;) {
      if (comm_stop_requested(e)) return 0;
      if (!comm_link_alive(e)) return 1;
      const int waiting = std::max(comm_pump(e), 0);
      if (waiting >= 3 || (waiting > 0 && e.awaiting_ready)) {
        if (comm_receive(e, buffer.data()) == kCommRestartHandshake) break;
        continue;
      }
      const long n = fifo_read_bounded(comm_fifo2(record), kCommFifo2Capacity, send.data(), kCommMaxBlock);
      if (n > 0) {
        if (comm_send_block(e, send.data(), n, true) < 0) return 0;
        continue;
      }
      if (comm_test_alive(e) < 0) return 0;
      port.sleep_ms(20);
    }
  }
}

// The two ends of a link: their memories, ptys, processes and the relay.
struct LinkPair {
  explicit LinkPair(int handshake = 0, int baud = 115200) : relay(pty[0].master, pty[1].master) {
    for (int i = 0; i < 2; ++i) {
      name[i] = "CPAIR" + std::to_string(::getpid()) + char('A' + i);
      CommSettings s;
      s.port = name[i].c_str();
      s.baud_rate = baud;
      s.handshake = handshake;
      record[i] = comm_memory_prepare(s);
    }
  }
  ~LinkPair() {
    relay.stop();
    for (pid_t p : pid)
      if (p > 0) {
        ::kill(p, SIGKILL);
        qe::test::wait_child(p, 5000);
      }
    for (const std::string& port : name) free_memory(port);
  }
  static void free_memory(const std::string& port) {
    char memory[QE_MODULE_NAME_MAX + 1];
    if (comm_memory_name(port.c_str(), memory, sizeof memory)) qe_free_shared_memory(memory);
  }
  bool ok() const { return record[0] && record[1] && !pty[0].slave_path.empty() && !pty[1].slave_path.empty(); }
  pid_t start(int i) {
    ::ioctl(pty[i].keep, TIOCNXCL);  // an end that was killed left its line exclusive
    pid[i] = qe::test::spawn_child("comm_end", {name[i], pty[i].slave_path});
    return pid[i];
  }
  bool connected(int i) const {
    return (comm_load(record[i]->flags) & kCommConnected) && comm_load(record[i]->comm_pid) == pid[i];
  }
  // The exit code of end i once it has ended (-1 after the safety limit).
  int ended(int i) {
    const int code = qe::test::exit_code(qe::test::wait_child(pid[i], 30000));
    pid[i] = -1;
    return code;
  }
  void stop(int i) { comm_store(record[i]->flags, comm_load(record[i]->flags) | kCommStopRequest); }
  // Puts bytes into end i's fifo 2, waiting for room.
  bool send(int i, const std::string& bytes) {
    size_t at = 0;
    return wait_until([&] {
      at += size_t(std::max(0L, fifo_write_bounded(comm_fifo2(record[i]), kCommFifo2Capacity, bytes.data() + at,
                                                   long(bytes.size() - at))));
      return at == bytes.size();
    });
  }
  // Takes what end i delivered.
  std::string received(int i) {
    std::string out;
    char buffer[4096];
    for (long n; (n = fifo_read_bounded(comm_fifo1(record[i]), kCommFifo1Capacity, buffer, sizeof buffer)) > 0;)
      out.append(buffer, size_t(n));
    return out;
  }
  // Collects end i's deliveries until `n` bytes have come.
  std::string receive(int i, size_t n) {
    std::string out;
    wait_until([&] {
      out += received(i);
      return out.size() >= n;
    });
    return out;
  }

  Pty pty[2];
  Relay relay;
  std::string name[2];
  CommLinkRecord* record[2] = {};
  pid_t pid[2] = {-1, -1};
};

}  // namespace qe::link::test
