// Real servers and a raw client for the server's tests: the test process plays
// the client by writing the shared area directly, as the library would.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "library/connection/connect.h"
#include "library/transport/api_area.h"
#include "library/core/fifo.h"
#include "library/core/modules.h"
#include "platform/clock.h"
#include "platform/message_port.h"
#include "server/core/standin_server_library.h"
#include "library/core/signals.h"
#include "tests/support/child.h"

extern char** environ;

namespace qe::test {

inline std::string server_binary() { return QE_BINARY_DIR "/bin/Sarvint9"; }

inline bool file_exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Connects this process as the client `name`, as a program started under that name.
inline int connect_as(const char* name) {
  std::vector<char*> words{const_cast<char*>(name), nullptr};
  return qe_init_appl(1, words.data());
}

// A display name no other test uses.
inline std::string unique_display(const std::string& tag) {
  return tag + std::to_string(getpid());
}

struct Captured {
  int exit_code = -1;
  std::string output;  // standard output and standard error together
};

// Starts argv with `env` set over the own environment; output into `log` when given.
// A server started here shows its windows in memory unless `env` names an X DISPLAY.
inline pid_t start_process(const std::vector<std::string>& argv,
                           std::vector<std::pair<std::string, std::string>> env,
                           const std::string& log = "") {
  bool has_display = false;
  for (auto& [k, v] : env) has_display = has_display || k == "DISPLAY";
  if (!has_display) env.emplace_back("DISPLAY", "");
  std::vector<std::string> envs;
  for (char** e = environ; *e; ++e) {
    bool replaced = false;
    for (auto& [k, v] : env)
      if (std::strncmp(*e, (k + "=").c_str(), k.size() + 1) == 0) replaced = true;
    if (!replaced) envs.emplace_back(*e);
  }
  for (auto& [k, v] : env) envs.push_back(k + "=" + v);
  std::vector<char*> a, e;
  for (auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  for (auto& s : envs) e.push_back(s.data());
  e.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  std::string out = log.empty() ? "/dev/null" : log;
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  pid_t pid = -1;
  if (posix_spawn(&pid, a[0], &fa, nullptr, a.data(), e.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

inline std::string slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs a program to its end and returns its exit code and output.
inline Captured run_capture(const std::vector<std::string>& argv,
                            const std::vector<std::pair<std::string, std::string>>& env,
                            int timeout_ms = 10000) {
  std::string log = "/tmp/qe_capture_" + std::to_string(getpid()) + ".txt";
  Captured c;
  pid_t pid = start_process(argv, env, log);
  if (pid < 0) return c;
  c.exit_code = exit_code(wait_child(pid, timeout_ms));
  c.output = slurp(log);
  std::remove(log.c_str());
  return c;
}

// The test process's view of one display's "qeapi".
class AreaView {
 public:
  // Maps the area of `display` once the server has set it up (ready word set).
  // A view of an earlier server is dropped first: its words would pass for
  // the new server's, and ServerGuard may have unmapped it already.
  bool open(const std::string& display, int timeout_ms = 5000) {
    close();
    // The test's own message port comes first (see RawClient).
    platform::port_open();
    qe_set_displayname(display.c_str());
    char full[QE_MODULE_NAME_MAX + 1] = {};
    if (qe_make_modul_name("qeapi", full, nullptr) != 0) return false;
    for (int waited = 0; waited < timeout_ms; waited += 10) {
      if (!base_) {
        void* v = modlink(full, 0, &handle_);
        base_ = v == QE_MODULE_FAILED ? nullptr : static_cast<char*>(v);
      }
      if (base_ && header()->max_tasks > 0) {
        qe_calculate_api_communication_offsets(&ofs_, header()->max_tasks, header()->records,
                                               header()->event_size, header()->data_size);
        if (*word(QE_OFS_READY) != 0) return true;
      }
      platform::sleep_ms(10);
    }
    return false;
  }
  // Released by address: the display's name may stand for another area by now.
  void close() {
    if (base_) munlink(base_, handle_);
    base_ = nullptr;
    handle_ = 0;
  }
  ~AreaView() { close(); }

  char* base() const { return base_; }
  api_area* header() const { return reinterpret_cast<api_area*>(base_); }
  int32_t* word(int index) const { return reinterpret_cast<int32_t*>(base_ + ofs_.offset[index]); }
  int32_t tasks() const { return header()->max_tasks; }
  int32_t data_size() const { return header()->data_size; }
  task_entry* entry(int32_t i) const {
    return reinterpret_cast<task_entry*>(base_ + ofs_.offset[QE_OFS_TASK_TABLE]) + i;
  }
  char* module(int32_t i) const {
    return base_ + ofs_.offset[QE_OFS_TASK_MODULES] + static_cast<size_t>(i) * ofs_.offset[0];
  }
  char* args(int32_t i) const { return module(i) + sizeof(task_module) + header()->event_size; }
  uint8_t* busy() const { return reinterpret_cast<uint8_t*>(base_ + ofs_.offset[QE_OFS_BUSY_BYTES]); }
  void* request_fifo() const { return base_ + ofs_.offset[QE_OFS_REQUEST_FIFO]; }
  void* new_task_fifo() const { return base_ + ofs_.offset[QE_OFS_NEW_TASK_FIFO]; }
  int32_t pseudo(const void* p) const {
    return QE_PSEUDO_BASE + static_cast<int32_t>(static_cast<const char*>(p) - base_);
  }
  int32_t server_pid() const { return entry(0)->pid; }
  // Waits until `pid` holds a completed entry. The header's task count is no
  // sign of a client: while the server registers itself it counts its own entry.
  bool wait_for_task(pid_t pid, int timeout_ms = 10000) const {
    for (int waited = 0; waited < timeout_ms; waited += 10) {
      for (int32_t i = 1; i < tasks(); ++i)
        if (__atomic_load_n(&entry(i)->pid, __ATOMIC_ACQUIRE) == pid &&
            __atomic_load_n(&entry(i)->registration_tick, __ATOMIC_ACQUIRE) != 0)
          return true;
      platform::sleep_ms(10);
    }
    return false;
  }

 private:
  char* base_ = nullptr;
  intptr_t handle_ = 0;
  api_comm_offsets ofs_{};
};

// A server process of its own display; killed and its area removed at the end,
// whatever the test did.
class ServerGuard {
 public:
  explicit ServerGuard(const std::string& display, std::vector<std::string> args = {},
                       std::vector<std::pair<std::string, std::string>> env = {},
                       const std::string& binary = server_binary())
      : display_(display), log_("/tmp/qe_server_" + display + ".txt") {
    std::vector<std::string> argv{binary, "-noinfo"};
    argv.insert(argv.end(), args.begin(), args.end());
    env.emplace_back("QEDISPLAY", display);
    pid_ = start_process(argv, env, log_);
  }
  ~ServerGuard() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    qe_set_displayname(display_.c_str());
    qe_free_shared_memory("qeapi");
    std::remove(log_.c_str());
  }
  ServerGuard(const ServerGuard&) = delete;
  ServerGuard& operator=(const ServerGuard&) = delete;

  pid_t pid() const { return pid_; }
  bool running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
  std::string output() const { return slurp(log_); }
  const std::string& display() const { return display_; }

 private:
  std::string display_;
  std::string log_;
  pid_t pid_ = -1;
};

// One request of a raw transmission.
struct RawRequest {
  int32_t command = 0;
  std::vector<int32_t> args;
  int32_t count = -1;  // -1: the number of args
};

// The test process as a client: registers by writing its record and reads
// answers on its own message port.
class RawClient {
 public:
  // The own port first: the library then finds the name taken and leaves the
  // messages to the test; InitAppl enters the process where signals find it.
  explicit RawClient(AreaView& area) : area_(area) {
    platform::port_open();
    InitAppl();
  }

  // Writes a registration record and signals the server; the own index, or -1.
  int32_t register_record(const registration_record& rec, int timeout_ms = 5000) {
    if (qe_fifo_write(area_.new_task_fifo(), &rec, sizeof rec) != static_cast<long>(sizeof rec))
      return -1;
    wake_server();
    for (int waited = 0; waited < timeout_ms; waited += 10) {
      for (int32_t i = 1; i < area_.tasks(); ++i) {
        task_entry* e = area_.entry(i);
        if (e->pid == rec.pid && e->registration_tick != 0 && e->name[0]) return index_ = i;
      }
      platform::sleep_ms(10);
    }
    return -1;
  }

  int32_t register_as(const char* name) {
    registration_record rec{};
    std::strncpy(rec.name, name, sizeof rec.name - 1);
    rec.pid = getpid();
    rec.parent = -1;
    rec.answer_pid = getpid();
    return register_record(rec);
  }

  int32_t index() const { return index_; }

  void wake_server() {
    platform::Message m;
    m.message = 1025;
    m.wparam = getpid();
    m.lparam = 1;
    platform::post_message(area_.server_pid(), m);
  }

  // Lays the requests out as one transmission, as the library batches them.
  // Returns the addresses of each request's argument area.
  std::vector<char*> lay_out(const std::vector<RawRequest>& reqs) {
    std::vector<char*> where;
    char* header = area_.module(index_);
    char* args = area_.args(index_);
    auto* first = reinterpret_cast<request_header*>(header);
    for (size_t k = 0; k < reqs.size(); ++k) {
      auto* h = reinterpret_cast<request_header*>(header);
      h->task = index_;
      h->pid = getpid();
      h->status = 0;
      h->command = reqs[k].command;
      h->count = reqs[k].count >= 0 ? reqs[k].count : static_cast<int32_t>(reqs[k].args.size());
      h->args = area_.pseudo(args);
      std::memcpy(args, reqs[k].args.data(), reqs[k].args.size() * 4);
      where.push_back(args);
      // Every command used here has the fixed size of 968 bytes.
      header = args + 968;
      args = header + sizeof(request_header);
    }
    first->batch = static_cast<int32_t>(reqs.size());
    return where;
  }

  // Hands the transmission over; true when the answer message came in time.
  bool send(int timeout_ms = 2000) {
    int32_t i = index_;
    area_.busy()[i] = 1;
    qe_fifo_write(area_.request_fifo(), &i, sizeof i);
    wake_server();
    return wait_answer(timeout_ms);
  }

  bool wait_answer(int timeout_ms) {
    uint64_t end = platform::ticks_us() / 1000 + static_cast<uint64_t>(timeout_ms);
    for (;;) {
      uint64_t now = platform::ticks_us() / 1000;
      if (now >= end) return false;
      platform::Message m;
      if (platform::wait_message(&m, static_cast<int>(end - now)) != platform::Wait::Message) continue;
      if (m.message == 10000u + static_cast<uint32_t>(index_)) return true;
    }
  }

  request_header* header() const { return reinterpret_cast<request_header*>(area_.module(index_)); }
  // The server error record at slot 300 of task 0's argument area.
  const int32_t* error_record() const { return reinterpret_cast<int32_t*>(area_.args(0) + 1200); }

 private:
  AreaView& area_;
  int32_t index_ = -1;
};

}  // namespace qe::test
