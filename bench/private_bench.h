// The start and end that the benches on a private server share: a session of
// its own, the client library around the run, the session ended after it.
#pragma once
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "library/connection/cmdline.h"
#include "library/connection/connect.h"
#include "library/core/modules.h"
#include "library/resources/resources.h"
#include "tools/demo/private_session.h"

namespace qe::bench {

// The count from argv[1] (at least `least`), else `fallback`.
inline int count_argument(int argc, char** argv, int least, int fallback) {
  return argc >= 2 ? std::max(least, std::atoi(argv[1])) : fallback;
}

// Starts the session's server, joins it and creates the resource `rsc`;
// false (with a line naming `bench`) when any step fails.
inline bool connect_private(qe::demo::PrivateSession& session, const char* bench, const char* rsc) {
  if (!session.start_server()) {
    std::fprintf(stderr, "%s: can't start Sarvint9 for display \"%s\"\n", bench, session.display().c_str());
    return false;
  }
  char* argv[QE_MAX_ARGS];
  const int argc = cmdToArgv("", argv);
  return qe_init_appl(argc, argv) >= 1 && qe_rs_creatA(rsc) >= 0;
}

// Runs run(session) on a private server's session.
template <typename Run>
int run_private(Run run) {
  qe::demo::PrivateSession& session = qe::demo::PrivateSession::begin("bench");
  std::atexit([] { DeinitAppl(); });
  InitAppl();
  const int rc = run(session);
  DeinitAppl();
  session.end();
  return rc;
}

}  // namespace qe::bench
