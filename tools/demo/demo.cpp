// Demonstration of the system's main road: a client joins a display of its own
// (or QEDISPLAY's), asks a few things, queues a few commands, sends them and
// leaves; the server it started ends with it. "-hold" stays connected until
// interrupted. Grown as the system grows.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Sarvint9.h"
#include "library/connection/cmdline.h"
#include "library/connection/connect.h"
#include "library/transport/transport.h"
#include "private_session.h"

namespace {

constexpr int32_t kGetScreenSize = 62;    // answers through two reply slots
constexpr int32_t kChangeLanguage = 153;  // queued; -1: the language in force
constexpr int kQueued = 3;
constexpr int kTimedCalls = 1000;

void say(const char* format, auto... args) {
  std::printf("qe_demo: ");
  std::printf(format, args...);
  std::printf("\n");
  std::fflush(stdout);  // the server writes to the same terminal
}

struct ScreenSize {
  int32_t width = 0, height = 0, depth = 0;
};

// Slots 0 and 1 carry their own server addresses: the server writes the
// width and the height there, and the depth is the answer.
ScreenSize get_screen_size() {
  ScreenSize s;
  s.depth = _qe_set_fkt(kGetScreenSize, 2, intptr_t{_qe_server_data(0)}, intptr_t{_qe_server_data(1)});
  s.width = _qe_get_return_data(0);
  s.height = _qe_get_return_data(1);
  return s;
}

bool has_argument(int argc, char** argv, const char* word) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], word) == 0) return true;
  return false;
}

int32_t change_language(int32_t language) { return _qe_set_fkt(kChangeLanguage, 1, intptr_t{language}); }

int demo_main(qe::demo::PrivateSession& session, int argc, char** argv) {
  if (!session.start_server()) {
    say("can't start the server of display \"%s\"", session.display().c_str());
    return 1;
  }
  int index = qe_init_appl(argc, argv);
  if (index < 1) {
    say("can't connect to the server of display \"%s\"", std::getenv("QEDISPLAY"));
    return 1;
  }
  char display[64];
  qe_get_displayname(display, sizeof display - 1);
  task_entry* table = qe_get_task_table();
  say("connected to display \"%s\" as task %d \"%s\" (of %d), server pid %d", display, index, argv[0],
      static_cast<int>(qe_get_max_tasks()), static_cast<int>(table[0].pid));
  say("server version %d", static_cast<int>(qe_get_server_version()));

  ScreenSize s = get_screen_size();
  say("screen %d x %d, %d bits per pixel", static_cast<int>(s.width), static_cast<int>(s.height),
      static_cast<int>(s.depth));

  int32_t results = 0;
  for (int k = 0; k < kQueued; ++k) results |= change_language(-1);
  say("%d commands queued (results %d), %d bytes waiting", kQueued, static_cast<int>(results),
      static_cast<int>(_qe_get_queue_cnt()));
  qe_flush();
  say("flushed, %d bytes waiting", static_cast<int>(_qe_get_queue_cnt()));

  for (int k = 0; k < kQueued; ++k) change_language(-1);
  s = get_screen_size();
  say("%d queued and 1 answered in one exchange: screen %d x %d", kQueued, static_cast<int>(s.width),
      static_cast<int>(s.height));

  auto t0 = std::chrono::steady_clock::now();
  for (int k = 0; k < kTimedCalls; ++k) get_screen_size();
  std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - t0;
  say("%d answered calls, %.1f us each", kTimedCalls, took.count() / kTimedCalls);

  if (has_argument(argc, argv, "-hold")) {
    // Other programs can join the display meanwhile; an interrupt ends the session.
    say("holding display \"%s\" until interrupted", display);
    for (;;) qe_tsleep(1000);
  }
  say("qe_deinit_appl: %d", qe_deinit_appl());
  return 0;
}

}  // namespace

// The start stub every program of the system has.
int main(int argc, char** argv) {
  qe::demo::PrivateSession& session = qe::demo::PrivateSession::begin("demo");
  std::atexit([] { DeinitAppl(); });
  InitAppl();
  std::string line;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    line += (i > 1 ? " " : "") + (a.find_first_of(" \t") != std::string::npos ? "\"" + a + "\"" : a);
  }
  char* args[QE_MAX_ARGS];
  int n = cmdToArgv(line.c_str(), args);
  int rc = demo_main(session, n, args);
  DeinitAppl();
  if (session.is_private()) {
    pid_t server = 0;
    int removed = session.end(&server);
    say("server %d stopped, %d shared objects removed", static_cast<int>(server), removed);
  }
  return rc;
}
