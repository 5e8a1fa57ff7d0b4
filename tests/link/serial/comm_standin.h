// A QeComm for the test installation: attaches "-fifo=", fills its words of
// the record and carries the fifo bytes over the port with the serial
// engine, or plays a script instead of a line.
//
// QE_TEST_COMM_LOG names a file that gets "start <pid>", "stop" (the stop
// request seen), "kill" (the kill marker taken from fifo 2) and "end".
// QE_TEST_COMM_SCRIPT holds one script per start, separated by '#' (the
// last one repeats); a script is steps separated by '|':
//   nopid       never write the pid (the process waits to be ended)
//   say:TEXT    TEXT and its zero byte into fifo 1
//   raw:TEXT    TEXT alone into fifo 1
//   hex:HEX     the bytes of HEX into fifo 1
//   drained     wait until fifo 1 is empty
//   connect     set the connected flag
//   request     wait for a connection request in fifo 2 and keep it
//   hold        keep what fifo 2 gets until the stop request or the link
//               program's end
//   idle        the same, leaving fifo 2 alone
// Whatever fifo 2 gave is appended to QE_TEST_COMM_LOG + ".fifo2".
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/core/fifo.h"
#include "library/core/modules.h"
#include "library/core/signals.h"
#include "library/files/serial.h"
#include "link/serial/comm_engine.h"
#include "platform/clock.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"

extern "C" int _qe_path_add(const qe_wchar* path, int id, int handle);

namespace qe::link::test {

inline constexpr char kKillMarker16[] = "KILLKILLKILLKILL";

class CommStandin {
 public:
  explicit CommStandin(CommLinkRecord* r) : r_(r) {
    if (const char* l = std::getenv("QE_TEST_COMM_LOG")) log_ = l;
  }
  void note(const std::string& line) {
    if (!log_.empty()) std::ofstream(log_, std::ios::app) << line << "\n";
  }
  // Takes what fifo 2 holds; true when it was exactly the kill marker.
  bool take_fifo2() {
    char b[kCommMaxBlock];
    const long n = fifo_read_bounded(comm_fifo2(r_), kCommFifo2Capacity, b, sizeof b);
    if (n <= 0) return false;
    if (!log_.empty()) std::ofstream(log_ + ".fifo2", std::ios::app | std::ios::binary).write(b, n);
    return n == 16 && std::memcmp(b, kKillMarker16, 16) == 0;
  }
  void put(const std::string& bytes) {
    for (size_t at = 0; at < bytes.size();) {
      const long k = fifo_write_bounded(comm_fifo1(r_), kCommFifo1Capacity, bytes.data() + at, long(bytes.size() - at));
      at += size_t(std::max(0L, k));
      if (k <= 0) platform::sleep_ms(5);
    }
  }
  bool link_program_gone() {
    const int32_t pid = comm_load(r_->link_pid);
    return pid != -1 && qe_kill(pid, 0) == -1;
  }
  bool stopped() { return comm_load(r_->flags) & kCommStopRequest; }
  template <typename Done>
  void until(Done done) {
    while (!done()) platform::sleep_ms(5);
  }
  int end() {
    comm_store(r_->comm_pid, -1);
    comm_store(r_->flags, comm_load(r_->flags) & ~(kCommStopRequest | kCommConnected));
    note("end");
    return 0;
  }

  int script(const std::string& steps) {
    std::stringstream in(steps);
    for (std::string step; std::getline(in, step, '|');) {
      if (step.rfind("say:", 0) == 0) put(step.substr(4) + std::string(1, '\0'));
      if (step.rfind("raw:", 0) == 0) put(step.substr(4));
      if (step.rfind("hex:", 0) == 0) {
        std::string bytes;
        for (size_t i = 4; i + 1 < step.size(); i += 2) bytes += char(std::stoi(step.substr(i, 2), nullptr, 16));
        put(bytes);
      }
      if (step == "drained") until([&] { return fifo_used_bounded(comm_fifo1(r_), kCommFifo1Capacity) == 0; });
      if (step == "connect") comm_store(r_->flags, comm_load(r_->flags) | kCommConnected);
      if (step == "request") {
        until([&] { return fifo_used_bounded(comm_fifo2(r_), kCommFifo2Capacity) >= 40 || link_program_gone(); });
        if (take_fifo2()) note("kill");
      }
      if (step == "idle") {
        until([&] { return stopped() || link_program_gone(); });
        if (stopped()) note("stop");
      }
      if (step == "hold") {
        for (;;) {
          if (take_fifo2()) note("kill");
          if (stopped()) {
            note("stop");
            break;
          }
          if (link_program_gone()) break;
          platform::sleep_ms(5);
        }
      }
    }
    return end();
  }

  // The line: the engine on the record's port, relaying both fifos.
  int line() {
    const int handle = qec_open(r_->port_name);
    if (handle < 0) {
      comm_store(r_->last_error, errno);
      put(std::string(kCommOpenError, sizeof kCommOpenError));
      return end();
    }
    const std::u16string path(r_->port_name, r_->port_name + std::strlen(r_->port_name));
    const int id = _qe_path_add(reinterpret_cast<const qe_wchar*>(path.c_str()), -1, handle);
    if (qe_interface_init(id, comm_load(r_->baud_rate), 1, 0, 0, 8, 0) == -1) {
      put(std::string(kCommInitFailed, sizeof kCommInitFailed));
      return end();
    }
    SerialCommPort port(id, handle, r_);
    CommEngine e;
    comm_engine_init(e, &port, r_);
    std::vector<unsigned char> buffer(kCommBlockBuffer), send(kCommMaxBlock);
    for (;;) {
      if (comm_wait_for_connection(e) != kCommLinkUp) return end();
      comm_connected_phase(e);
      for (;;) {
        if (comm_stop_requested(e)) note("stop");
        if (comm_stop_requested(e) || !comm_link_alive(e)) {
          comm_write_bytes(e, kCommKillString, long(std::strlen(kCommKillString)));
          comm_set_state(e, kCommDirectEnded);
          return end();
        }
        const int waiting = std::max(comm_pump(e), 0);
        if (waiting >= 3 || (waiting > 0 && e.awaiting_ready)) {
          if (comm_receive(e, buffer.data()) == kCommRestartHandshake) break;
          continue;
        }
        const long n = fifo_read_bounded(comm_fifo2(r_), kCommFifo2Capacity, send.data(), kCommMaxBlock);
        if (n == 16 && std::memcmp(send.data(), kKillMarker16, 16) == 0) {
          note("kill");
          comm_write_bytes(e, kCommKillString, long(std::strlen(kCommKillString)));
          comm_set_state(e, kCommDirectEnded);
          return end();
        }
        if (n > 0) {
          if (comm_send_block(e, send.data(), n, true) < 0) return end();
          continue;
        }
        if (comm_test_alive(e) < 0) return end();
        port.sleep_ms(10);
      }
    }
  }

 private:
  CommLinkRecord* r_;
  std::string log_;
};

inline int count_lines(const std::string& path, const std::string& word) {
  std::ifstream in(path);
  int n = 0;
  for (std::string l; std::getline(in, l);) n += l.rfind(word, 0) == 0;
  return n;
}

// The program's body: argv holds QeComm's arguments.
inline int run_comm_standin(int argc, char** argv) {
  if (InitAppl() != 1) return 2;
  std::string memory;
  for (int i = 0; i < argc; ++i)
    if (std::strncmp(argv[i], "-fifo=", 6) == 0) memory = argv[i] + 6;
  auto* r = static_cast<CommLinkRecord*>(memory.empty() ? nullptr : qe_shared_memory_open(memory.c_str()));
  if (!r) {
    std::printf("QeComm: can't open datamodul %s\n", memory.c_str());
    return 0;
  }
  CommStandin comm(r);
  std::string script;
  if (const char* s = std::getenv("QE_TEST_COMM_SCRIPT")) {
    std::vector<std::string> scripts;
    std::stringstream in(s);
    for (std::string one; std::getline(in, one, '#');) scripts.push_back(one);
    const char* log = std::getenv("QE_TEST_COMM_LOG");
    const size_t started = log ? size_t(count_lines(log, "start")) : 0;
    if (!scripts.empty()) script = scripts[std::min(started, scripts.size() - 1)];
  }
  comm.note("start " + std::to_string(::getpid()));
  if (script.rfind("nopid", 0) == 0) {
    for (int i = 0; i < 6000; ++i) platform::sleep_ms(10);  // ended from outside
    return 0;
  }
  comm_store(r->version, kCommVersion);
  comm_store(r->comm_pid, qe_dll_getpid());
  comm_store(r->connection_start, int32_t(qe_get_ticks()));
  comm_store(r->flags, comm_load(r->flags) & ~(kCommStopRequest | kCommConnected));
  return script.empty() ? comm.line() : comm.script(script);
}

// Puts the stand-in into `bin` as "QeComm": this test program run as child
// "qecomm".
inline bool install_comm_standin(const std::string& bin) {
  ::mkdir(bin.c_str(), 0700);
  const std::string file = bin + "/QeComm";
  if (!qe::test::write_file(file, "#!/bin/sh\nexec '" + qe::test::self_exe() + "' --qe-child=qecomm \"$@\"\n"))
    return false;
  return ::chmod(file.c_str(), 0700) == 0;
}

}  // namespace qe::link::test
