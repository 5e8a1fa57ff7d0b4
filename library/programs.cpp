#include "programs.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include "api_area.h"
#include "debug_channel.h"
#include "platform/message_port.h"
#include "platform/process.h"
#include "platform/spawn.h"
#include "signals.h"

namespace qe {
namespace {

constexpr int kMaxArguments = 63;
constexpr int kRegistrationRounds = 50;
constexpr uint32_t k64ms = 0x80000010u;  // tsleep units of 4 ms

void (*g_wait_proc)() = nullptr;

bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The 8-bit form of a task name as the table holds it (16-bit units, low bytes).
std::string entry_name(const task_entry& e) {
  std::string name;
  for (qe_wchar u : e.name) {
    if (!u) break;
    name.push_back(static_cast<char>(u & 0xff));
  }
  return name;
}

// Waits for a live entry that was not there before and whose name occurs in
// the command line.
void wait_for_registration(const std::vector<int32_t>& before, const std::string& command) {
  task_entry* table = qe_get_task_table();
  int32_t tasks = qe_get_max_tasks();
  if (!table || tasks <= 0) return;
  std::string cmd = lower(command);
  for (int round = 0; round < kRegistrationRounds; ++round) {
    if (g_wait_proc) g_wait_proc();
    for (int32_t i = 1; i < tasks; ++i) {
      const task_entry& e = table[i];
      if (e.pid == -1 || e.pid == 0 || e.registration_tick == 0) continue;
      if (before[static_cast<size_t>(i)] == e.pid) continue;
      std::string name = lower(entry_name(e));
      if (!name.empty() && cmd.find(name) != std::string::npos && platform::process_alive(e.pid))
        return;
    }
    tsleep(k64ms);
  }
}

}  // namespace

std::vector<std::string> split_command_line(std::string_view line) {
  std::vector<std::string> args;
  size_t i = 0, n = line.size();
  while (i < n && static_cast<int>(args.size()) < kMaxArguments) {
    while (i < n && is_separator(line[i])) ++i;
    if (i >= n) break;
    std::string arg;
    bool opening = true;
    while (i < n && !is_separator(line[i])) {
      if (line[i] == '"') {
        bool keep = !opening;
        if (keep) arg.push_back('"');
        ++i;
        while (i < n && line[i] != '"') arg.push_back(line[i++]);
        if (i < n) {
          if (keep) arg.push_back('"');
          ++i;
        }
      } else {
        arg.push_back(line[i++]);
      }
      opening = false;
    }
    args.push_back(std::move(arg));
  }
  return args;
}

}  // namespace qe

extern "C" {

QE_API int qe_systemA(const char* command, int mode) {
  if (!command || !*command) return -1;
  mode &= ~0x00ff0000;
  // Trailing blanks and control characters go; the first character stays.
  std::string line(command);
  while (line.size() > 1 && static_cast<unsigned char>(line.back()) <= ' ') line.pop_back();
  std::vector<std::string> argv = qe::split_command_line(line);
  if (argv.empty()) return -1;

  const bool wait_end = mode == 0 || mode == 2;
  std::string parent = wait_end ? std::to_string(getpid()) : "-1";

  // Entries present before the start are not the new program.
  std::vector<int32_t> before;
  task_entry* table = qe_get_task_table();
  int32_t tasks = qe_get_max_tasks();
  if (!wait_end && table && tasks > 0)
    for (int32_t i = 0; i < tasks; ++i) before.push_back(table[i].pid);

  pid_t pid = qe::platform::spawn_program(argv, {{"QEPARENT", parent}});
  if (pid < 0) {
    int err = errno;
    qe_dll_printf("qe_system() = -1, (%d) %s\n", err, std::strerror(err));
    return -1;
  }
  if (wait_end) {
    while (!qe::platform::reap_program(pid)) tsleep(qe::k64ms);
    return 0;
  }
  if (!(mode & 2) && !before.empty()) qe::wait_for_registration(before, line);
  return static_cast<int>(pid);
}

QE_API int qe_dll_post_message(int32_t pid, uint32_t message, int32_t wparam, int32_t lparam) {
  qe::platform::Message m;
  m.message = message;
  m.wparam = wparam;
  m.lparam = lparam;
  return qe::platform::post_message(pid, m) ? 1 : 0;
}

QE_API void _qe_set_system_wait_proc(void (*proc)(void)) { qe::g_wait_proc = proc; }

}  // extern "C"
