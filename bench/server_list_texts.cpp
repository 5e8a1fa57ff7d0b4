// Reading a 10,000-line list from a real server: once as a text list by
// memory-list pages (qe_get_textlistW) and once as one list text
// (qe_get_ltextW kind 0, through the task's "qe_ltext%ld"), in turns in the
// same run; lines per second of each and their ratio. The server runs in a
// child process that fills the list in its own memory.
//
//   bench_server_list_texts [rounds]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "server/core/main_loop.h"
#include "server/core/server.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/objects/tree_ops.h"
#include "server/objects/trees.h"
// The client's API after the server's headers: its pool macros would rename their enumerators.
#include "library/connection/connect.h"
#include "library/core/modules.h"
#include "library/objects/lists.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kLines = 10000;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

int fill_list() {
  static bool built = false;
  if (built) return 0;
  built = true;
  using namespace qe;
  if (rs_creat("bench_lists", 0, 0) != 0) return 0;
  const int32_t t = obj_insert(-1, QE_FIRSTOBJECT, 0, -1, nullptr, -1, -1);
  obj_insert(t, QE_L_BOX, 0, 0, nullptr, -1, -1);
  list_rec& l = rsc().lists[find_obj(t, 0)->structur];
  l.lines = static_cast<char16_t**>(qe_alloc(long(kLines) * long(sizeof(char16_t*))));
  for (int i = 0; i < kLines; ++i) {
    const std::string s = "line " + std::to_string(i) + " of the list";
    std::u16string w(s.begin(), s.end());
    l.lines[i] = mem_wcsdup(w.c_str());
  }
  l.line_count = kLines;
  save_rsc_globals();
  return 0;
}

int measure(int rounds) {
  double pages_s = 0, text_s = 0;
  long page_lines = 0, text_lines = 0;
  std::vector<qe_wchar> buffer(size_t(kLines) * 32);
  for (int r = 0; r < rounds; ++r) {
    auto t0 = Clock::now();
    int count = 0;
    qe_wchar** list = qe_get_textlistW(0, 0, &count);
    pages_s += seconds_since(t0);
    page_lines += count;
    qe_free_list(list, count);
    t0 = Clock::now();
    const int n = qe_get_ltextW(0, 0, 0, buffer.data(), nullptr, 0, nullptr, nullptr);
    text_s += seconds_since(t0);
    if (count != kLines || n <= 0) {
      std::fprintf(stderr, "server_list_texts: %d lines, text of %d units\n", count, n);
      return 1;
    }
    text_lines += kLines;
  }
  const double pages = page_lines / pages_s, text = text_lines / text_s;
  std::printf("server_list_texts: %d rounds of a %d-line list each way\n", rounds, kLines);
  std::printf("  qe_get_textlistW (pages)        %12.0f lines per second\n", pages);
  std::printf("  qe_get_ltextW kind 0 (module)   %12.0f lines per second\n", text);
  std::printf("  ratio module / pages            %12.1f\n", pages > 0 ? text / pages : 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 20;
  const std::string display = "benchlists" + std::to_string(getpid());
  setenv("QEDISPLAY", display.c_str(), 1);
  const pid_t server = fork();
  if (server == 0) {
    InitAppl();
    qe::main_loop_hooks().poll_input = fill_list;
    static char name[] = "Sarvint9", noinfo[] = "-noinfo";
    static char* args[] = {name, noinfo, nullptr};
    qe::server_main(2, args);
    _exit(0);
  }
  InitAppl();
  qe_set_displayname(display.c_str());
  bool up = false;
  for (int k = 0; k < 500 && !up; ++k) {
    up = qe_shared_memory_open("qeapi") != nullptr;
    if (up) qe_shared_memory_close("qeapi");
    else usleep(10000);
  }
  usleep(200000);
  static char program[] = "benchlists";
  static char* cargv[] = {program, nullptr};
  int rc = 1;
  if (up && qe_init_appl(1, cargv) >= 1) {
    for (int k = 0; k < 200 && qe__rs_change(0) != 0; ++k) usleep(10000);
    rc = qe__rs_change(0) == 0 ? measure(rounds) : 1;
    qe_deinit_appl();
  } else {
    std::fprintf(stderr, "server_list_texts: no server for display \"%s\"\n", display.c_str());
  }
  int status = 0;
  if (waitpid(server, &status, WNOHANG) == 0) {
    usleep(500000);
    if (waitpid(server, &status, WNOHANG) == 0) {
      kill(server, SIGTERM);
      waitpid(server, &status, 0);
    }
  }
  qe_free_shared_memory("qeapi");
  DeinitAppl();
  return rc;
}
