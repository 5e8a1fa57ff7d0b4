// What an idle panel costs: a connected client waiting in qe_event and its
// server with nothing to do, each one's share of a processor over a span of
// seconds, read from /proc.
//
//   bench_idle_cpu [seconds]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "library/connection/cmdline.h"
#include "library/connection/connect.h"
#include "library/core/modules.h"
#include "library/events/events.h"
#include "library/transport/api_area.h"
#include "tools/demo/private_session.h"

namespace {

// User and system time of a process, in clock ticks.
long cpu_ticks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  size_t close = line.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int k = 3; k <= 15 && rest >> field; ++k) {
    if (k == 14) utime = std::atol(field.c_str());
    if (k == 15) stime = std::atol(field.c_str());
  }
  return utime + stime;
}

pid_t server_of_session() {
  task_entry* table = qe_get_task_table();
  return table ? table[0].pid : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--waiter") == 0) {
    char* args[QE_MAX_ARGS];
    int n = cmdToArgv("", args);
    if (qe_init_appl(n, args) < 1) return 1;
    for (;;) qe_event();
  }
  int seconds = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 10;
  qe::demo::PrivateSession& session = qe::demo::PrivateSession::begin("idle");
  std::atexit([] { DeinitAppl(); });
  InitAppl();
  if (!session.start_server()) {
    std::fprintf(stderr, "idle_cpu: can't start Sarvint9\n");
    return 1;
  }
  // This process stays connected too (as a session's first client does), so
  // that the server stays up whatever the waiter does.
  char* args[QE_MAX_ARGS];
  int n = cmdToArgv("", args);
  if (qe_init_appl(n, args) < 1) return 1;
  pid_t server = server_of_session();
  pid_t waiter = fork();
  if (waiter == 0) {
    execl("/proc/self/exe", "idle_cpu", "--waiter", static_cast<char*>(nullptr));
    _exit(127);
  }
  sleep(1);  // connected and waiting
  long s0 = cpu_ticks(server), w0 = cpu_ticks(waiter);
  sleep(static_cast<unsigned>(seconds));
  long s1 = cpu_ticks(server), w1 = cpu_ticks(waiter);
  double hz = static_cast<double>(sysconf(_SC_CLK_TCK)) * seconds;
  std::printf("idle_cpu: over %d s\n", seconds);
  std::printf("  server, no requests                   %5.2f %% of a processor (target under 1 %%)\n",
              100.0 * static_cast<double>(s1 - s0) / hz);
  std::printf("  client waiting in qe_event             %5.2f %% of a processor (target under 1 %%)\n",
              100.0 * static_cast<double>(w1 - w0) / hz);
  kill(waiter, SIGKILL);
  waitpid(waiter, nullptr, 0);
  qe_deinit_appl();
  DeinitAppl();
  session.end();
  return 0;
}
