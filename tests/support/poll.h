// Waits for a state another process reaches, by polling: the bound is only a
// safety net for a loaded machine, never a timing the test relies on.
#pragma once
#include <unistd.h>

#include <chrono>

namespace qe::test {

// One step of a poll: a loop that waits for another process's events or
// state between its checks (the pause is no timing the test relies on).
inline void poll_pause() { usleep(5000); }

// True as soon as ready() is; false when it still is not after `bound`.
template <typename Ready>
bool poll_for(Ready ready, std::chrono::seconds bound = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!ready()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    poll_pause();
  }
  return true;
}

}  // namespace qe::test
