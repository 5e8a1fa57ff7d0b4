#include "exception_report.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "api_area_server.h"
#include "command_table.h"
#include "library/transport/commands.h"
#include "library/connection/crash_handler.h"
#include "library/trace/debug_channel.h"
#include "server.h"
#include "server_proto.h"
#include "server/objects/resources.h"
#include "standin_server.h"
#include "library/trace/trace.h"

namespace qe {
namespace {


// The protocol's last records, saved as "QeProto.api" in the user directory;
// the path, or "" when the save failed.
std::string save_protocol(const char* exception) {
  char line[600];
  std::snprintf(line, sizeof line, "%s\nVersion: %d, %s, %s", exception, kServerVersion, kBuildDate, kBuildTime);
  write_protocol_line(line);
  std::string dir = user_directory();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::string path = dir + "/QeProto.api";
  return qe_save_proto(path.c_str(), nullptr, 0) == 1 ? path : std::string();
}

void on_fault(int signo, siginfo_t* info, void* context) {
  qe_dll_printf("########  EXCEPTION  ########\n");
  std::string call = exception_call_lines();
  if (!call.empty()) qe_dll_printf("%s", call.c_str());

  CrashTexts t;
  describe_crash(signo, info ? info->si_code : 0, info ? info->si_addr : nullptr, fault_was_write(context), &t);
  qe_dll_printf("%s\n", t.exception);
  std::string saved;
  if (server_protocol_on()) saved = save_protocol(t.exception);

  long pid = static_cast<long>(getpid());
  qe_dll_printf("Server-Name: Sarvint9\n");
  qe_dll_printf("Server-Process-ID: %ld\n", pid);
  qe_dll_printf("Server-Version:%d, %s, %s\n", kServerVersion, kBuildDate, kBuildTime);

  // The message box's text; the box itself comes with the display layer.
  std::string box = "Sarvint9 - Error message\n";
  char head[600];
  std::snprintf(head, sizeof head, "%s\n\nServer-Name: Sarvint9\nServer-Process-ID: %ld\nServer-Version: %d, %s, %s\n",
                t.exception, pid, kServerVersion, kBuildDate, kBuildTime);
  box += head;
  if (!call.empty()) box += "\n" + call;
  if (!saved.empty())
    box += "\n\nProtocol: \"" + saved + "\"";
  else
    box += "\n\nStart Sarvint9 with the option \"-debug\" to get an extended API-protocol.";
  qe_dll_printf("%s\n", box.c_str());
  std::fflush(stdout);
  _exit(signo);
}

}  // namespace

std::string exception_call_lines() {
  const Call& call = current_call();
  if (call.command < 0) return {};
  std::string lines;
  char buf[300];
  ServerArea& a = server_area();
  if (task_entry* e = a.entry(call.task)) {
    char name[130];
    entry_name(*e, name, sizeof name);
    std::snprintf(buf, sizeof buf, "Task: %s\nTask-ID: %d\n", name, static_cast<int>(e->pid));
    lines += buf;
  }
  if (const rsc_rec* r = rsc_slot(call.resource); r && r->name) {
    std::snprintf(buf, sizeof buf, "Resource: %s\n", r->name);
    lines += buf;
  }
  char fname[QE_FUNCTION_NAME_SIZE];
  qe_get_function_name(call.command, fname);
  lines += "Function: ";
  lines += fname;
  lines += "(";
  int n = call.count < 0 ? 0 : (call.count > kHandlerArgs ? kHandlerArgs : call.count);
  for (int i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%d%c", static_cast<int>(call.arg[i]), i + 1 < n ? ',' : ')');
    lines += buf;
  }
  if (n == 0) lines += ")";
  lines += "\n";
  return lines;
}

void install_exception_report() { install_fault_handler(on_fault, {SIGSEGV, SIGILL, SIGFPE, SIGBUS, SIGABRT}); }

int32_t test_fault_command() {
  static const int32_t command = [] {
    const char* v = std::getenv("QE_TEST_FAULT");
    return v && *v ? static_cast<int32_t>(std::strtol(v, nullptr, 10)) : -1;
  }();
  return command;
}

// A write to read-only memory: a real access violation that no sanitizer
// reports before the signal does.
const char kReadOnly[16] = "read only";

void deliberate_fault() {
  *const_cast<volatile char*>(kReadOnly) = 1;
  std::abort();
}

}  // namespace qe
