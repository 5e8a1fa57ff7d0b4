// A real server whose object model a test builds on the server's first pass,
// and the error records a client in the test collects through its callback.
#pragma once
#include <vector>

#include "library/connection/error_report.h"
#include "server/core/main_loop.h"
#include "server/core/server.h"

namespace qe::test {

// Runs the server (never returns); `build` makes the fixture once, on its first pass.
inline void run_fixture_server(void (*build)()) {
  static void (*fixture)() = nullptr;
  fixture = build;
  qe::main_loop_hooks().poll_input = [] {
    static bool built = false;
    if (!built) {
      built = true;
      fixture();
    }
    return 0;
  };
  static char name[] = "Sarvint9", noinfo[] = "-noinfo";
  static char* args[] = {name, noinfo, nullptr};
  qe::server_main(2, args);
}

inline std::vector<qe_error_record>& errors() {
  static std::vector<qe_error_record> list;
  return list;
}

// The error callback: keeps each record for the test to look at.
inline int note_error(qe_error_record* r) {
  errors().push_back(*r);
  return 0;
}

}  // namespace qe::test
