// Starting programs: qe_systemA/W, the start underneath, and the start
// through the server (command 207 with the "create_process_%ld" block).
#include "library/core/programs.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "library/transport/api_area.h"
#include "library/transport/client_state.h"
#include "library/trace/debug_channel.h"
#include "library/connection/display_name.h"
#include "library/connection/last_error.h"
#include "library/core/modules.h"
#include "library/desktop/shell_objects.h"
#include "platform/clock.h"
#include "platform/message_port.h"
#include "platform/process.h"
#include "platform/spawn.h"
#include "library/core/signals.h"
#include "library/text/text.h"
#include "library/trace/trace.h"
#include "library/trace/trace_internal.h"
#include "library/transport/transport.h"

extern char** environ;

namespace qe {
namespace {

// A command whose first word is a readable ".qelnk" file runs that link.
bool desktop_link(const char* command) {
  const std::string line = command;
  const std::string first = line.substr(0, line.find(' '));
  return first.find(".qelnk") != std::string::npos && access(first.c_str(), R_OK) == 0;
}

constexpr int kMaxArguments = 63;
constexpr int kRegistrationRounds = 50;
constexpr uint32_t k64ms = 0x80000010u;  // tsleep units of 4 ms
constexpr size_t kMaxDirectory = 255;
constexpr int32_t kRemoteExec = 207;

void (*g_wait_proc)() = nullptr;

std::vector<int32_t>& detached() {
  static auto* pids = new std::vector<int32_t>;
  return *pids;
}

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

std::string to_utf8(const std::u16string& text) {
  std::string out(text.size() * 3 + 1, '\0');
  wcs_to_utf8(text.c_str(), out.data());
  out.resize(std::strlen(out.c_str()));
  return out;
}

std::u16string from_utf8(const std::string& text) {
  std::u16string out(text.size() + 1, u'\0');
  utf8_to_wcs(text.c_str(), out.data());
  out.resize(static_cast<size_t>(unicode_len(out.c_str())));
  return out;
}

std::u16string from_ansi(const char* text) {
  std::u16string out(std::strlen(text) + 1, u'\0');
  ansi_to_unicode(text, out.data());
  out.resize(static_cast<size_t>(unicode_len(out.c_str())));
  return out;
}

void trace_text(int kind, const std::string& text) {
  qe_write_proto_ctrl(kind, nullptr, text.c_str(), -1);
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
      if (static_cast<size_t>(i) < before.size() && before[static_cast<size_t>(i)] == e.pid) continue;
      std::string name = lower(entry_name(e));
      if (!name.empty() && cmd.find(name) != std::string::npos && platform::process_alive(e.pid))
        return;
    }
    tsleep(k64ms);
  }
}

// Removes a final "&" with every blank and "&" before it; true when there was one.
bool strip_detach_mark(std::u16string& command) {
  if (command.empty() || command.back() != u'&') return false;
  while (!command.empty() && (command.back() == u'&' || command.back() == u' ')) command.pop_back();
  return true;
}

// A start in this process from the command's argument vector; -1 (printed,
// errno kept) when it failed.
pid_t start_locally(const std::string& command) {
  pid_t pid = platform::spawn_program(split_command_line(command));
  if (pid < 0) {
    int error = errno;
    qe_dll_printf("CreateProcess(%s) failed, %s\n", command.c_str(), std::strerror(error));
    errno = error;
  }
  return pid;
}

// Waits for the end every 64 ms while messages are served.
int start_and_wait(const std::string& command) {
  pid_t pid = start_locally(command);
  if (pid < 0) return -1;
  while (!platform::reap_program(pid)) tsleep(k64ms);
  return static_cast<int>(pid);
}

int start_locally_detached(const std::string& command) {
  pid_t pid = start_locally(command);
  if (pid < 0) return -1;
  detached().push_back(pid);
  qe_dll_thread_id(pid, pid);
  return static_cast<int>(pid);
}

// The server starts the program with this process's directory and
// environment; they travel in the block "create_process_<own pid>".
int start_through_server(const std::u16string& command) {
  qe_flush();
  std::u16string directory;
  char cwd[4096];
  // A directory cut to the field's size would be another directory: a longer
  // one is sent empty (the server's own is used).
  if (getcwd(cwd, sizeof cwd)) {
    directory = from_utf8(cwd);
    if (directory.size() > kMaxDirectory) directory.clear();
  }
  std::u16string environment;
  for (char** e = environ; e && *e; ++e) {
    environment += from_utf8(*e);
    environment.push_back(u'\0');
  }
  const size_t size = (command.size() + directory.size() + environment.size()) * 2 + 8;
  const std::string name = "create_process_" + std::to_string(static_cast<long>(qe_dll_getpid()));
  auto* block = static_cast<qe_wchar*>(qe_create_shared_memory(name.c_str(), static_cast<long>(size), 0));
  if (!block) return -1;
  std::memset(block, 0, size);
  const size_t dir_at = command.size() + 1;
  const size_t env_at = command.size() + directory.size() + 2;
  std::memcpy(block, command.data(), command.size() * 2);
  std::memcpy(block + dir_at, directory.data(), directory.size() * 2);
  std::memcpy(block + env_at, environment.data(), environment.size() * 2);

  int32_t r = _qe_set_fkt(kRemoteExec, 3, static_cast<intptr_t>(_qe_server_data(0)),
                          static_cast<intptr_t>(dir_at), static_cast<intptr_t>(env_at));
  qe_shared_memory_close(name.c_str());
  qe_free_shared_memory(name.c_str());
  if (r == QE_FAILURE) return -1;
  if (r < -1) {
    qe_set_last_error(-r);
    errno = -r;
    return -1;
  }
  if (r == -1) return -1;
  return qe_dll_compress_pid(r);
}

bool start_goes_through_server(const std::string& command) {
  ClientState& c = client();
  if (!c.connected || c.debug) return false;
  if (qe_get_task_table_id() == 0) return false;
  // No start title on this platform: the command decides.
  return command.rfind("QeLinkC", 0) != 0;
}

int dll_system(std::u16string command) {
  reap_started_programs();
  if (!strip_detach_mark(command)) return start_and_wait(to_utf8(command));
  std::string line = to_utf8(command);
  if (start_goes_through_server(line)) return start_through_server(command);
  return start_locally_detached(line);
}

// Trailing characters up to the blank go; the first character always stays.
void cut_trailing(std::u16string& command) {
  while (command.size() > 1 && command.back() <= u' ') command.pop_back();
}

int report_failure(int error) {
  char text[200];
  std::snprintf(text, sizeof text, "qe_system() = -1, (%d) %s", error, std::strerror(error));
  trace_text(kTraceDiagnostic, text);
  qe_dll_printf("%s\n", text);
  return -1;
}

struct Timed {
  int result;
  int error;
};

// Trace kind 2, the start, trace kind 1 with the elapsed milliseconds.
Timed timed_start(const std::u16string& command) {
  uint32_t ms = 0;
  trace_words(kTraceSleepStart, nullptr, reinterpret_cast<const int32_t*>(&ms), 1);
  uint32_t start = platform::ticks_ms();
  errno = 0;
  int r = dll_system(command);
  int error = errno ? errno : ENOENT;
  ms = platform::ticks_ms() - start;
  trace_words(kTraceSleepEnd, nullptr, reinterpret_cast<const int32_t*>(&ms), 1);
  return {r, error};
}

std::vector<int32_t> noted_pids() {
  std::vector<int32_t> pids;
  task_entry* table = qe_get_task_table();
  int32_t tasks = qe_get_max_tasks();
  if (table && tasks > 0)
    for (int32_t i = 0; i < tasks; ++i) pids.push_back(table[i].pid);
  return pids;
}

void set_parent(bool own) {
  std::string value = own ? std::to_string(static_cast<long>(qe_dll_getpid())) : "-1";
  setenv("QEPARENT", value.c_str(), 1);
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

int spawn_detached(const std::vector<std::string>& argv, const std::vector<std::string>& envp,
                   const std::string& directory) {
  pid_t pid = platform::spawn_program_with(argv, envp, directory);
  if (pid > 0) detached().push_back(pid);
  return pid;
}

void reap_started_programs() {
  auto& pids = detached();
  std::erase_if(pids, [](int32_t pid) { return platform::reap_program(pid); });
}

bool same_process(int32_t pid, uint64_t start_time) {
  return start_time != 0 && platform::process_alive(pid, start_time);
}

}  // namespace qe

using namespace qe;

extern "C" {

QE_API int qe_systemA(const char* command, int mode) {
  if (!command || !*command) return -1;
  if (desktop_link(command)) return qe_shell_obj_execA(command, mode);
  ClientState& c = client();
  if (c.connected) qe_flush();
  mode &= ~0x00ff0000;
  if (!std::getenv("QEDISPLAY") && !display_name().empty()) setenv("QEDISPLAY", display_name().c_str(), 1);
  char head[300];
  std::snprintf(head, sizeof head, "qe_system(\"%.250s\",%d)", command, mode);
  trace_text(kTraceDiagnostic, head);

  std::u16string line = from_ansi(command);
  cut_trailing(line);
  const bool wait_end = mode == 0 || mode == 2;
  set_parent(wait_end);
  if (!wait_end) line += u" &";

  std::vector<int32_t> before;
  if (mode != 0 && c.connected) before = noted_pids();
  Timed t = timed_start(line);
  if (t.result == -1) return report_failure(t.error);
  if (mode == 0 || !c.connected) {
    trace_text(kTraceDiagnostic, "qe_system() = 0");
    return 0;
  }
  if (!(mode & 2)) wait_for_registration(before, to_utf8(line));
  return t.result;
}

QE_API int qe_systemW(const qe_wchar* command, int mode) {
  if (!command || !*command) return -1;
  ClientState& c = client();
  if (c.connected) qe_flush();
  mode &= ~0x00ff0000;
  std::u16string line(command);
  cut_trailing(line);
  set_parent(mode == 0 || mode == 2);
  if (mode != 0) line += u" &";
  Timed t = timed_start(line);
  if (t.result == -1) return report_failure(t.error);
  return t.result;
}

QE_API int qe_dll_system(const char* command) {
  if (!command) return -1;
  return dll_system(from_ansi(command));
}

QE_API int qe_dll_systemW(const qe_wchar* command) {
  if (!command) return -1;
  return dll_system(command);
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
