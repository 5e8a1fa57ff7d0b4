// A real QeComm on a port's memory that the test prepared: the far end of a
// line, whose fifos the test reads and writes as its link program.
#pragma once

#include <sys/ioctl.h>
#include <termios.h>

#include <algorithm>
#include <string>
#include <utility>

#include "library/core/fifo.h"
#include "library/core/modules.h"
#include "link/serial/comm_memory.h"
#include "tests/link/serial/comm_pair.h"
#include "tests/server/server_support.h"

namespace qe::link::test {

class CommPeer {
 public:
  explicit CommPeer(std::string port) : port_(std::move(port)) {}
  ~CommPeer() {
    end();
    char name[QE_MODULE_NAME_MAX + 1];
    if (comm_memory_name(port_.c_str(), name, sizeof name)) qe_free_shared_memory(name);
  }
  CommPeer(const CommPeer&) = delete;
  CommPeer& operator=(const CommPeer&) = delete;

  // A fresh memory and QeComm on `line`, the pty whose slave the port names:
  // what the line still holds from an earlier QeComm goes first.
  bool start(const Pty& line, const std::string& log, CommSettings s = {}) {
    end();
    ::ioctl(line.keep, TIOCNXCL);  // a QeComm that was killed left its line exclusive
    ::tcflush(line.keep, TCIOFLUSH);
    s.port = port_.c_str();
    record_ = comm_memory_prepare(s);
    if (!record_) return false;
    pid_ = qe::test::start_process({QE_BINARY_DIR "/bin/QeComm", "-fifo=QeComm." + port_},
                                   {{"QE_SERIAL_PORTS", port_ + "=" + line.slave_path}}, log);
    return pid_ > 0;
  }
  void end() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    qe::test::wait_child(pid_, 5000);
    pid_ = -1;
  }
  // Its exit code once it ended by itself (-1 past the safety net).
  int ended() {
    const int code = qe::test::exit_code(qe::test::wait_child(pid_, 30000));
    pid_ = -1;
    return code;
  }
  bool connected() const { return record_ && (comm_load(record_->flags) & kCommConnected); }
  // Bytes to send over the line.
  bool says(const std::string& bytes) {
    return fifo_write_bounded(comm_fifo2(record_), kCommFifo2Capacity, bytes.data(), long(bytes.size())) ==
           long(bytes.size());
  }
  // What the line delivered so far, taken.
  std::string heard() {
    std::string out;
    char b[4096];
    for (long n; (n = fifo_read_bounded(comm_fifo1(record_), kCommFifo1Capacity, b, sizeof b)) > 0;)
      out.append(b, size_t(n));
    return out;
  }
  // The next `n` bytes the line delivers (fewer past the safety net); what
  // comes behind them stays for the next call.
  std::string hears(size_t n) {
    std::string out;
    wait_until([&] {
      char b[4096];
      const long k = fifo_read_bounded(comm_fifo1(record_), kCommFifo1Capacity, b, long(std::min(sizeof b, n - out.size())));
      if (k > 0) out.append(b, size_t(k));
      return out.size() >= n;
    });
    return out;
  }
  CommLinkRecord* record() const { return record_; }
  pid_t pid() const { return pid_; }

 private:
  std::string port_;
  CommLinkRecord* record_ = nullptr;
  pid_t pid_ = -1;
};

}  // namespace qe::link::test
