// The start and end that the benches on a private server share: a session of
// its own, the client library around the run, the session ended after it.
#pragma once
#include <algorithm>
#include <cstdlib>

#include "library/core/modules.h"
#include "tools/demo/private_session.h"

namespace qe::bench {

// The count from argv[1] (at least `least`), else `fallback`.
inline int count_argument(int argc, char** argv, int least, int fallback) {
  return argc >= 2 ? std::max(least, std::atoi(argv[1])) : fallback;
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
